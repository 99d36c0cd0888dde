/*
 * Checks UniqueQueue, an ordered queue backed by a set that refuses duplicates and serves from the
 * front or the back depending on a constructor flag. Additions go to the end in both modes, and
 * the list and the set must change together, which the tests check by adding an item again after
 * it was taken out or cleared.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "numbers/UniqueQueue.h"

namespace bz {

using Strings = std::vector<std::string>;

UniqueQueue<std::string> Abc(bool fifo) {
    UniqueQueue<std::string> q(fifo);
    q.Add("A");
    q.Add("B");
    q.Enqueue("C");
    return q;
}

TEST(UniqueQueue, AddingTwiceKeepsOneCopy) {
    UniqueQueue<std::string> q;
    EXPECT_TRUE(q.Add("A"));
    EXPECT_FALSE(q.Add("A"));
    EXPECT_FALSE(q.Enqueue("A"));
    EXPECT_EQ(q.Count(), 1u);
}

TEST(UniqueQueue, LifoServesFromTheBack) {
    auto q = Abc(false);
    // PeekX takes the items that would be served next but leaves them in insertion order, while
    // ToList gives the serving order, last one first.
    EXPECT_EQ(q.PeekX(2), (Strings{"B", "C"}));
    EXPECT_EQ(q.PeekX(10), (Strings{"A", "B", "C"}));
    EXPECT_EQ(q.ToList(), (Strings{"C", "B", "A"}));
    EXPECT_EQ(q.Peek(), "C");
    EXPECT_EQ(q.Dequeue(), "C");
    EXPECT_EQ(q.Dequeue(), "B");
    EXPECT_FALSE(q.Contains("B"));
    EXPECT_TRUE(q.Add("B"));  // gone from the set too, so it can come back
}

TEST(UniqueQueue, FifoServesFromTheFront) {
    auto q = Abc(true);
    EXPECT_EQ(q.PeekX(2), (Strings{"A", "B"}));
    EXPECT_EQ(q.ToArray(), (Strings{"A", "B", "C"}));
    EXPECT_EQ(q.Dequeue(), "A");
    EXPECT_EQ(q.ToArray(), (Strings{"B", "C"}));
}

TEST(UniqueQueue, EmptyPeekAndDequeueThrow) {
    UniqueQueue<int> q;
    EXPECT_THROW(q.Peek(), std::out_of_range);
    EXPECT_THROW(q.Dequeue(), std::out_of_range);
    EXPECT_TRUE(q.PeekX(3).empty());
}

TEST(UniqueQueue, UnionWithIsAllOrNothing) {
    UniqueQueue<std::string> q;
    q.Add("A");
    q.Add("B");
    // B is already queued, so the whole batch is refused and D must not slip in.
    EXPECT_FALSE(q.UnionWith(Strings{"B", "D"}));
    EXPECT_EQ(q.ToList(), (Strings{"A", "B"}));
    EXPECT_FALSE(q.Contains("D"));

    // A repeat inside the batch is no conflict; D is simply added once.
    EXPECT_TRUE(q.UnionWith(Strings{"D", "E", "D"}));
    EXPECT_EQ(q.ToList(), (Strings{"A", "B", "D", "E"}));
    q.Remove("D");
    EXPECT_FALSE(q.Contains("D"));
    EXPECT_EQ(q.ToList(), (Strings{"A", "B", "E"}));
}

TEST(UniqueQueue, IndexedAccessAndRemoval) {
    auto q = Abc(true);
    EXPECT_EQ(q.GetAt(1), "B");
    EXPECT_EQ(q.GetAt(3), std::nullopt);
    // An index past the end is ignored, just as GetAt answers it with nullopt.
    q.RemoveAt(7);
    EXPECT_EQ(q.Count(), 3u);
    q.RemoveAt(0);
    EXPECT_FALSE(q.Contains("A"));
    EXPECT_EQ(q.ToList(), (Strings{"B", "C"}));
    EXPECT_FALSE(q.Remove("A"));
    EXPECT_TRUE(q.Remove("C"));
    q.Clear();
    EXPECT_TRUE(q.Empty());
    // B was still queued when Clear ran, so this succeeds only if the set was emptied too.
    EXPECT_TRUE(q.Add("B"));
}

}  // namespace bz

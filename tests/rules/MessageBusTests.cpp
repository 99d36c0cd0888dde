/*
 * Pins down the delivery rules of MessageBus: which handlers run, in what order, and what they
 * receive. Handlers append to a shared list or set local variables, and the tests compare the
 * result after Publish returns, which works because delivery is synchronous. Several tests change
 * the set of receivers from inside a handler, since that is where iteration over receivers is
 * easiest to break. The last one follows a BusSubscription through scope exit, move, reset and the
 * end of the bus.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/MessageBus.h"
#include "rules/Messages.h"
#include "support/TestSupport.h"

namespace bz {
namespace {

// Each test gets its own bus so that no receiver leaks from one test into the next.
class MessageBusTest : public test::ProcessTest {
protected:
    MessageBus& bus() { return MessageBus::Instance(); }
    std::vector<std::string> calls;
    // Declared after calls, so the handles are destroyed first and no handler stays subscribed
    // once the list it writes to is gone.
    BusSubscription a, a2, b, c;
};

TEST_F(MessageBusTest, PublishWithoutSubscribersDoesNothing) {
    bus().Publish<Messages::NewAnimal>(Messages::NewAnimal{7});
    bus().Publish<Messages::CurrencyChange>();
    EXPECT_EQ(bus().ReceiverCount<Messages::NewAnimal>(), 0u);
}

TEST_F(MessageBusTest, DeliversContentAndNullForContentFreeMessages) {
    int index = -1;
    bool gotNull = false;
    std::string sender = "x";
    a = bus().Subscribe<Messages::AnimalDrop>(
        [&](const Messages::AnimalDrop* m, const std::string& s) {
            // The pointer can be used unchecked here because this message is published with a
            // record; the handler below gets null since its message has none.
            index = m->Index;
            sender = s;
        });
    a2 = bus().Subscribe<Messages::CurrencyChange>(
        [&](const Messages::CurrencyChange* m, const std::string&) { gotNull = m == nullptr; });
    bus().Publish(Messages::AnimalDrop{5});
    bus().Publish<Messages::CurrencyChange>();
    EXPECT_EQ(index, 5);
    EXPECT_EQ(sender, "");
    EXPECT_TRUE(gotNull);
}

TEST_F(MessageBusTest, HandlerFormsByReferenceAndWithoutArguments) {
    int index = -1;
    int count = 0;
    a = bus().Subscribe<Messages::AnimalMerge>(
        [&](const Messages::AnimalMerge& m) { index = m.Index; });
    b = bus().Subscribe<Messages::AnimalMerge>([&] { ++count; });
    bus().Publish(Messages::AnimalMerge{3});
    EXPECT_EQ(index, 3);
    EXPECT_EQ(count, 1);
    // A reference handler of a message sent without object sees a default record.
    bus().Publish<Messages::AnimalMerge>();
    // The index was 3 after the first message, so 0 shows that the handler ran again with a
    // default record and not with the previous one.
    EXPECT_EQ(index, 0);
}

TEST_F(MessageBusTest, TypesAreSeparate) {
    a = bus().Subscribe<Messages::PlayerLvChange>([&] { calls.push_back("lv"); });
    a2 = bus().Subscribe<Messages::PlayerExpChange>([&] { calls.push_back("exp"); });
    a2.Reset();
    bus().Publish<Messages::PlayerExpChange>();
    bus().Publish<Messages::PlayerLvChange>();
    EXPECT_EQ(calls, (std::vector<std::string>{"lv"}));
}

TEST_F(MessageBusTest, SelfUnsubscribeDoesNotStopOthers) {
    a = bus().Subscribe<Messages::BuffLvChange>([&] {
        calls.push_back("a");
        // The handler drops its own subscription while it is running. The bus must still reach the
        // second handler in this pass, and the next pass calls that one alone.
        a.Reset();
    });
    b = bus().Subscribe<Messages::BuffLvChange>([&] { calls.push_back("b"); });
    bus().Publish<Messages::BuffLvChange>();
    bus().Publish<Messages::BuffLvChange>();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "b"}));
}

TEST_F(MessageBusTest, RemovedDuringDeliveryIsSkippedAddedIsNotCalled) {
    a = bus().Subscribe<Messages::AnimalLevelChange>([&] {
        calls.push_back("a");
        // The second handler is removed before its turn and must not run. The third is added in
        // the same pass and has to wait for the next message.
        b.Reset();
        // Without this check the second message would replace the subscription during delivery,
        // and the new receiver would again be too late to be called.
        if (!c.Active()) {
            c = bus().Subscribe<Messages::AnimalLevelChange>([&] { calls.push_back("c"); });
        }
    });
    b = bus().Subscribe<Messages::AnimalLevelChange>([&] { calls.push_back("b"); });
    bus().Publish<Messages::AnimalLevelChange>();
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    calls.clear();
    bus().Publish<Messages::AnimalLevelChange>();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "c"}));
}

TEST_F(MessageBusTest, UnsubscribeAllDuringDeliverySkipsTheRest) {
    a = bus().Subscribe<Messages::ShiftGuideStep>([&] {
        calls.push_back("a");
        // The other handle still exists, but its receiver is gone from the bus, so it is skipped
        // within the current pass.
        bus().UnsubscribeAll<Messages::ShiftGuideStep>();
    });
    b = bus().Subscribe<Messages::ShiftGuideStep>([&] { calls.push_back("b"); });
    bus().Publish<Messages::ShiftGuideStep>();
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    EXPECT_EQ(bus().ReceiverCount<Messages::ShiftGuideStep>(), 0u);
}

TEST_F(MessageBusTest, NestedPublishingDeliversInnerMessagesFirst) {
    a = bus().Subscribe<Messages::AnimalMerge>([&] {
        calls.push_back("merge-a");
        // The inner Publish finishes before this handler returns, so "exp" lands between the two
        // merge entries.
        bus().Publish<Messages::PlayerExpChange>();
    });
    b = bus().Subscribe<Messages::AnimalMerge>([&] { calls.push_back("merge-b"); });
    a2 = bus().Subscribe<Messages::PlayerExpChange>([&] { calls.push_back("exp"); });
    bus().Publish(Messages::AnimalMerge{1});
    EXPECT_EQ(calls, (std::vector<std::string>{"merge-a", "exp", "merge-b"}));
}

TEST_F(MessageBusTest, AHandleDeliversWhileItLivesAndOutlivingTheBusIsHarmless) {
    int got = 0;
    {
        BusSubscription sub = bus().Subscribe<Messages::AnimalDrop>([&] { ++got; });
        EXPECT_TRUE(sub.Active());
        bus().Publish(Messages::AnimalDrop{1});
        // The move hands over the subscription without a second registration: message 2 arrives
        // once and the count stays 1. Leaving the block ends it, so message 3 is not received.
        BusSubscription moved = std::move(sub);
        bus().Publish(Messages::AnimalDrop{2});
        EXPECT_EQ(bus().ReceiverCount<Messages::AnimalDrop>(), 1u);
    }
    bus().Publish(Messages::AnimalDrop{3});
    EXPECT_EQ(got, 2);
    EXPECT_EQ(bus().ReceiverCount<Messages::AnimalDrop>(), 0u);

    BusSubscription reset = bus().Subscribe<Messages::AnimalDrop>([&] { ++got; });
    reset.Reset();
    EXPECT_FALSE(reset.Active());
    bus().Publish(Messages::AnimalDrop{4});
    EXPECT_EQ(got, 2);

    BusSubscription late = bus().Subscribe<Messages::AnimalDrop>([&] { ++got; });
    MessageBus::DestroyInstance();
    // A handle notices that its bus was destroyed. The Instance() call below then creates a new
    // bus, which starts with no receivers.
    EXPECT_FALSE(late.Active());
    late.Reset();  // the bus is gone: nothing to do, and no new bus either
    EXPECT_EQ(MessageBus::Instance().ReceiverCount<Messages::AnimalDrop>(), 0u);
}

}  // namespace
}  // namespace bz

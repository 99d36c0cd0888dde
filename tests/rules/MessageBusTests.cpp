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
    int a = 0, b = 0, c = 0;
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
    bus().Subscribe<Messages::AnimalDrop>(&a,
                                        [&](const Messages::AnimalDrop* m, const std::string& s) {
                                            index = m->Index;
                                            sender = s;
                                        });
    bus().Subscribe<Messages::CurrencyChange>(
        &a, [&](const Messages::CurrencyChange* m, const std::string&) { gotNull = m == nullptr; });
    bus().Publish(Messages::AnimalDrop{5});
    bus().Publish<Messages::CurrencyChange>();
    EXPECT_EQ(index, 5);
    EXPECT_EQ(sender, "");
    EXPECT_TRUE(gotNull);
}

TEST_F(MessageBusTest, HandlerFormsByReferenceAndWithoutArguments) {
    int index = -1;
    int count = 0;
    bus().Subscribe<Messages::AnimalMerge>(&a,
                                         [&](const Messages::AnimalMerge& m) { index = m.Index; });
    bus().Subscribe<Messages::AnimalMerge>(&b, [&] { ++count; });
    bus().Publish(Messages::AnimalMerge{3});
    EXPECT_EQ(index, 3);
    EXPECT_EQ(count, 1);
    // A reference handler of a message sent without object sees a default record.
    bus().Publish<Messages::AnimalMerge>();
    EXPECT_EQ(index, 0);
}

TEST_F(MessageBusTest, SecondSubscriptionReplacesTheFirstAndKeepsItsPlace) {
    bus().Subscribe<Messages::PlayerLvChange>(&a, [&] { calls.push_back("a1"); });
    bus().Subscribe<Messages::PlayerLvChange>(&b, [&] { calls.push_back("b"); });
    bus().Subscribe<Messages::PlayerLvChange>(&a, [&] { calls.push_back("a2"); });
    bus().Publish<Messages::PlayerLvChange>();
    EXPECT_EQ(calls, (std::vector<std::string>{"a2", "b"}));
    EXPECT_EQ(bus().ReceiverCount<Messages::PlayerLvChange>(), 2u);
}

TEST_F(MessageBusTest, TypesAreSeparate) {
    bus().Subscribe<Messages::PlayerLvChange>(&a, [&] { calls.push_back("lv"); });
    bus().Subscribe<Messages::PlayerExpChange>(&a, [&] { calls.push_back("exp"); });
    bus().Unsubscribe<Messages::PlayerExpChange>(&a);
    bus().Publish<Messages::PlayerExpChange>();
    bus().Publish<Messages::PlayerLvChange>();
    EXPECT_EQ(calls, (std::vector<std::string>{"lv"}));
}

TEST_F(MessageBusTest, SelfUnsubscribeDoesNotStopOthers) {
    bus().Subscribe<Messages::BuffLvChange>(&a, [&] {
        calls.push_back("a");
        bus().Unsubscribe<Messages::BuffLvChange>(&a);
    });
    bus().Subscribe<Messages::BuffLvChange>(&b, [&] { calls.push_back("b"); });
    bus().Publish<Messages::BuffLvChange>();
    bus().Publish<Messages::BuffLvChange>();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "b"}));
}

TEST_F(MessageBusTest, RemovedDuringDeliveryIsSkippedAddedIsNotCalled) {
    bus().Subscribe<Messages::AnimalLevelChange>(&a, [&] {
        calls.push_back("a");
        bus().Unsubscribe<Messages::AnimalLevelChange>(&b);
        bus().Subscribe<Messages::AnimalLevelChange>(&c, [&] { calls.push_back("c"); });
    });
    bus().Subscribe<Messages::AnimalLevelChange>(&b, [&] { calls.push_back("b"); });
    bus().Publish<Messages::AnimalLevelChange>();
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    calls.clear();
    bus().Publish<Messages::AnimalLevelChange>();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "c"}));
}

TEST_F(MessageBusTest, UnsubscribeAllDuringDeliverySkipsTheRest) {
    bus().Subscribe<Messages::ShiftGuideStep>(&a, [&] {
        calls.push_back("a");
        bus().UnsubscribeAll<Messages::ShiftGuideStep>();
    });
    bus().Subscribe<Messages::ShiftGuideStep>(&b, [&] { calls.push_back("b"); });
    bus().Publish<Messages::ShiftGuideStep>();
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    EXPECT_EQ(bus().ReceiverCount<Messages::ShiftGuideStep>(), 0u);
}

TEST_F(MessageBusTest, NestedPublishingDeliversInnerMessagesFirst) {
    bus().Subscribe<Messages::AnimalMerge>(&a, [&] {
        calls.push_back("merge-a");
        bus().Publish<Messages::PlayerExpChange>();
    });
    bus().Subscribe<Messages::AnimalMerge>(&b, [&] { calls.push_back("merge-b"); });
    bus().Subscribe<Messages::PlayerExpChange>(&a, [&] { calls.push_back("exp"); });
    bus().Publish(Messages::AnimalMerge{1});
    EXPECT_EQ(calls, (std::vector<std::string>{"merge-a", "exp", "merge-b"}));
}

TEST_F(MessageBusTest, HandlerReplacedDuringDeliveryRunsTheNewOne) {
    bus().Subscribe<Messages::CurrencyChange>(&a, [&] {
        calls.push_back("a");
        bus().Subscribe<Messages::CurrencyChange>(&b, [&] { calls.push_back("b2"); });
    });
    bus().Subscribe<Messages::CurrencyChange>(&b, [&] { calls.push_back("b1"); });
    bus().Publish<Messages::CurrencyChange>();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b2"}));
}

TEST_F(MessageBusTest, AHandleDeliversWhileItLivesAndOutlivingTheBusIsHarmless) {
    int got = 0;
    {
        BusSubscription sub = bus().Subscribe<Messages::AnimalDrop>([&] { ++got; });
        EXPECT_TRUE(sub.Active());
        bus().Publish(Messages::AnimalDrop{1});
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
    EXPECT_FALSE(late.Active());
    late.Reset();  // the bus is gone: nothing to do, and no new bus either
    EXPECT_EQ(MessageBus::Instance().ReceiverCount<Messages::AnimalDrop>(), 0u);
}

}  // namespace
}  // namespace bz

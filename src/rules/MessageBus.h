// The event bus: rules publish typed messages, open screens receive them in the same call.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "numbers/Singleton.h"

namespace bz {

// A handler gets the message, or nullptr when the publisher passed none (content-free
// messages are always published that way), and the sender text, which is always empty.
template <typename T>
using IBusMessageHandler = std::function<void(const T* msg, const std::string& sender)>;

class MessageBus;

// One subscription to the bus: the handler is delivered to while the handle lives (or until
// Reset). Movable, not copyable; outliving the bus is harmless.
class [[nodiscard]] BusSubscription final {
public:
    BusSubscription() = default;
    ~BusSubscription() { Reset(); }
    BusSubscription(BusSubscription&& other) noexcept = default;
    BusSubscription& operator=(BusSubscription&& other) noexcept {
        if (this != &other) {
            Reset();
            bus_ = other.bus_;
            alive_ = std::move(other.alive_);
            type_ = other.type_;
            key_ = std::move(other.key_);
        }
        return *this;
    }
    BusSubscription(const BusSubscription&) = delete;
    BusSubscription& operator=(const BusSubscription&) = delete;

    // Stops the deliveries now.
    void Reset();
    bool Active() const { return key_ && !alive_.expired(); }

private:
    friend class MessageBus;
    BusSubscription(MessageBus* bus, std::weak_ptr<char> alive, std::type_index type)
        : bus_(bus), alive_(std::move(alive)), type_(type), key_(std::make_unique<char>()) {}

    MessageBus* bus_ = nullptr;
    std::weak_ptr<char> alive_;
    std::optional<std::type_index> type_;
    // Its address is the receiver key: unique while the handle lives.
    std::unique_ptr<char> key_;
};

// The process-wide bus (Instance), created on first use.
class MessageBus final : public Singleton<MessageBus> {
public:
    // Delivers msg to every receiver subscribed to T when the delivery starts.
    template <typename T>
    void Publish(const T& msg, const std::string& sender = {}) {
        Deliver(typeid(T), &msg, sender);
    }
    // The form for messages without content: handlers receive nullptr.
    template <typename T>
    void Publish() {
        Deliver(typeid(T), nullptr, std::string{});
    }

    // Subscribes a handler to T for as long as the returned handle lives. The handler may take
    // (const T*, const std::string&), (const T&) or nothing; a (const T&) handler is
    // given a default T when the message came without an object.
    template <typename T, typename F>
    BusSubscription Subscribe(F&& handler) {
        BusSubscription subscription(this, alive_, typeid(T));
        Insert(typeid(T), subscription.key_.get(), Erase<T>(std::forward<F>(handler)));
        return subscription;
    }

    template <typename T>
    void UnsubscribeAll() {
        Clear(typeid(T));
    }

    // How many receivers T has now (for tests and the window checks).
    template <typename T>
    size_t ReceiverCount() const {
        return Count(typeid(T));
    }

private:
    using ErasedHandler = std::function<void(const void*, const std::string&)>;
    // Shared so that a handler that unsubscribes itself stays alive until it returns.
    using HandlerPtr = std::shared_ptr<const ErasedHandler>;
    // Insertion order is the delivery order; a replaced handler keeps its place.
    using ReceiverList = std::vector<std::pair<const void*, HandlerPtr>>;

    template <typename T, typename F>
    static HandlerPtr Erase(F&& handler) {
        using Fn = std::decay_t<F>;
        Fn fn(std::forward<F>(handler));
        if constexpr (std::is_invocable_v<Fn&, const T*, const std::string&>) {
            return std::make_shared<const ErasedHandler>(
                [fn = std::move(fn)](const void* msg, const std::string& sender) mutable {
                    fn(static_cast<const T*>(msg), sender);
                });
        } else if constexpr (std::is_invocable_v<Fn&, const T&>) {
            return std::make_shared<const ErasedHandler>(
                [fn = std::move(fn)](const void* msg, const std::string&) mutable {
                    static const T empty{};
                    fn(msg ? *static_cast<const T*>(msg) : empty);
                });
        } else {
            static_assert(std::is_invocable_v<Fn&>,
                          "handler must take (const T*, sender), "
                          "(const T&) or nothing");
            return std::make_shared<const ErasedHandler>(
                [fn = std::move(fn)](const void*, const std::string&) mutable { fn(); });
        }
    }

    void Deliver(std::type_index type, const void* msg, const std::string& sender);
    void Insert(std::type_index type, const void* receiver, HandlerPtr handler);
    void Remove(std::type_index type, const void* receiver);
    void Clear(std::type_index type);
    size_t Count(std::type_index type) const;

    friend class Singleton<MessageBus>;
    friend class BusSubscription;
    MessageBus() = default;

    // Expires with the bus, so handles that outlive it do nothing.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    std::unordered_map<std::type_index, ReceiverList> messageDict;
};

}  // namespace bz

// Small multicast event with RAII subscriptions, safe against changes while it fires.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace bz {

// Disconnects on destruction or Reset(). Move-only; safe to outlive the signal.
class Subscription final {
public:
    Subscription() = default;
    explicit Subscription(std::weak_ptr<bool> connected) : connected_(std::move(connected)) {}
    ~Subscription() { Reset(); }
    Subscription(Subscription&&) noexcept = default;
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            Reset();
            connected_ = std::move(other.connected_);
        }
        return *this;
    }
    void Reset() {
        if (auto c = connected_.lock()) {
            *c = false;
        }
        connected_.reset();
    }
    bool Connected() const {
        auto c = connected_.lock();
        return c && *c;
    }

private:
    std::weak_ptr<bool> connected_;
};

template <class... Args>
class Signal final {
public:
    using Handler = std::function<void(Args...)>;

    // Keep the subscription for as long as the handler should run.
    [[nodiscard]] Subscription Connect(Handler handler) {
        auto slot = std::make_shared<Slot>();
        slot->handler = std::move(handler);
        slot->connected = std::make_shared<bool>(true);
        slots_.push_back(slot);
        return Subscription(slot->connected);
    }

    // Handlers connected while firing run from the next Emit; disconnected ones stop at once.
    void Emit(Args... args) {
        if (slots_.empty()) {
            return;
        }
        auto snapshot = slots_;
        for (auto& slot : snapshot) {
            if (*slot->connected) {
                slot->handler(args...);
            }
        }
        std::erase_if(slots_, [](const auto& s) { return !*s->connected; });
    }

    size_t Count() const {
        size_t n = 0;
        for (const auto& s : slots_) {
            n += *s->connected ? 1 : 0;
        }
        return n;
    }

private:
    struct Slot {
        Handler handler;
        std::shared_ptr<bool> connected;
    };
    std::vector<std::shared_ptr<Slot>> slots_;
};

}  // namespace bz

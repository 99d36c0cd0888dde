/*
 * Delivers each published message to the handlers subscribed to its type, one after another within
 * the publishing call. Entries are found by the address of the subscription's key, so a handle
 * takes out only its own. Handlers may alter the lists while a delivery runs, so no iterator is
 * reused after a handler call.
 */
#include "rules/MessageBus.h"

#include <algorithm>

namespace bz {
namespace {

template <typename List>
auto FindReceiver(List& list, const void* receiver) {
    return std::find_if(list.begin(), list.end(),
                        [receiver](const auto& entry) { return entry.first == receiver; });
}

}  // namespace

void BusSubscription::Reset() {
    // The expiry check comes before bus_ is used, since that pointer dangles once the bus is gone.
    // The key is freed after the removal, because its address could otherwise be given to a new
    // subscription.
    if (key_ && type_ && !alive_.expired()) {
        bus_->Remove(*type_, key_.get());
    }
    key_.reset();
    alive_.reset();
}

void MessageBus::Deliver(std::type_index type, const void* msg, const std::string& sender) {
    auto found = messageDict.find(type);
    if (found == messageDict.end() || found->second.empty()) {
        return;
    }
    // Snapshot of the receivers: ones added during delivery wait for the next message,
    // ones removed before their turn are skipped.
    std::vector<const void*> snapshot;
    snapshot.reserve(found->second.size());
    for (const auto& entry : found->second) {
        snapshot.push_back(entry.first);
    }
    for (const void* receiver : snapshot) {
        // Looked up afresh each time: handlers may subscribe, unsubscribe or publish.
        auto list = messageDict.find(type);
        if (list == messageDict.end()) {
            return;
        }
        auto entry = FindReceiver(list->second, receiver);
        if (entry == list->second.end()) {
            continue;
        }
        // A subscription made by the handler may regrow the list and invalidate entry, so the call
        // goes through this copy.
        HandlerPtr handler = entry->second;
        (*handler)(msg, sender);
    }
}

void MessageBus::Insert(std::type_index type, const void* receiver, HandlerPtr handler) {
    auto& list = messageDict[type];
    auto entry = FindReceiver(list, receiver);
    if (entry != list.end()) {
        entry->second = std::move(handler);
    } else {
        list.emplace_back(receiver, std::move(handler));
    }
}

void MessageBus::Remove(std::type_index type, const void* receiver) {
    auto found = messageDict.find(type);
    if (found == messageDict.end()) {
        return;
    }
    auto entry = FindReceiver(found->second, receiver);
    if (entry != found->second.end()) {
        found->second.erase(entry);
    }
}

// Handles still report Active afterwards, though they receive nothing; their later Reset finds no
// entry to remove.
void MessageBus::Clear(std::type_index type) {
    auto found = messageDict.find(type);
    if (found != messageDict.end()) {
        found->second.clear();
    }
}

size_t MessageBus::Count(std::type_index type) const {
    auto found = messageDict.find(type);
    return found == messageDict.end() ? 0 : found->second.size();
}

}  // namespace bz

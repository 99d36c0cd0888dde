// Process-wide state that tests and tools start afresh: every singleton, service slot and
// static holder says here how to forget itself, and one call forgets it all.
#pragma once

#include <functional>

namespace bz {

// Remembers how to forget one piece of process state. `key` names it: adding the same key
// again (a singleton built anew) replaces the earlier entry and makes it the newest.
void AddProcessReset(const void* key, std::function<void()> reset);

// Forgets every registered piece, newest first: singletons (managers, collections, the
// message bus, the persistence manager), service slots (stand-ins back) and the clock.
// For tests, the simulator and tools only; references taken earlier dangle afterwards.
void ResetProcessState();

}  // namespace bz

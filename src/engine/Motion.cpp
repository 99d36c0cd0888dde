/*
 * Keeps one process-wide flag in an atomic, so threads may read and set it.
 */
#include "engine/Motion.h"

#include <atomic>

namespace bz {
namespace {
std::atomic<bool> gReduced{false};
}  // namespace

bool Motion::Reduced() {
    return gReduced.load();
}

void Motion::SetReduced(bool reduced) {
    gReduced.store(reduced);
}

}  // namespace bz

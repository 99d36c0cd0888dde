/*
 * Allocates the liveness cell on the first Life() call, so unwatched objects have none to clear.
 */
#include "engine/Object.h"

namespace bz {

Object::~Object() {
    if (life_) {
        life_->alive = false;
    }
}

const std::shared_ptr<LifeCell>& Object::Life() const {
    if (!life_) {
        life_ = std::make_shared<LifeCell>();
    }
    return life_;
}

}  // namespace bz

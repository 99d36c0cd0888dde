// Base of nodes and components: a liveness cell that weak references (Ref) watch.
#pragma once

#include <memory>

namespace bz {

// Shared between an object and every Ref to it; the object clears `alive` when it goes.
struct LifeCell final {
    bool alive = true;
};

class Object {
public:
    Object() = default;
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // True from Destroy() until the object is freed at the end of the frame.
    bool IsDestroying() const { return destroying_; }

    const std::shared_ptr<LifeCell>& Life() const;

protected:
    void MarkDestroying() { destroying_ = true; }

private:
    mutable std::shared_ptr<LifeCell> life_;
    bool destroying_ = false;
};

// A weak reference to a node or component. Get() is null once the object is freed;
// Valid() is false as soon as it is marked for destruction.
template <class T>
class Ref final {
public:
    Ref() = default;
    Ref(T* object) : ptr_(object) {  // NOLINT: implicit on purpose, like a pointer
        if (object) {
            cell_ = object->Life();
        }
    }
    Ref(T& object) : Ref(&object) {}  // NOLINT

    T* Get() const { return cell_ && cell_->alive ? ptr_ : nullptr; }
    bool Valid() const {
        T* p = Get();
        return p && !p->IsDestroying();
    }
    explicit operator bool() const { return Valid(); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    void Reset() {
        cell_.reset();
        ptr_ = nullptr;
    }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }

private:
    std::shared_ptr<LifeCell> cell_;
    T* ptr_ = nullptr;
};

}  // namespace bz

// Copies of nodes made in code (pooled pop-ups, collectables): the node, its layout, its UI
// components and its children.
#pragma once

#include <functional>
#include <typeindex>

#include "engine/Node.h"

namespace bz {

class Component;
class Node;

// Copies the source's name, tag, active flag, transform and rect, the components that have a
// copier (the engine's UI components and those registered here) and, recursively, its children.
// The copy goes under parent as its last child; components without a copier are left out.
Node& CopyNode(const Node& source, Node& parent);

// A copier adds to `target` a copy of `source` (of the registered type).
using ComponentCopier = std::function<void(const Component& source, Node& target)>;
void RegisterComponentCopier(std::type_index type, ComponentCopier copier);

template <class T>
void RegisterCopyable() {
    RegisterComponentCopier(typeid(T), [](const Component& source, Node& target) {
        target.AddComponent<T>().CopyFrom(static_cast<const T&>(source));
    });
}

}  // namespace bz

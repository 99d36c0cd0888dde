// The engine's one way to copy a node (pooled pop-ups, collectables): the node, its layout, its
// components and its children.
#pragma once

#include <functional>
#include <typeindex>

#include "engine/Node.h"

namespace bz {

class Component;
class Node;

// A node made from a template is built again from it by the engine (TemplateLoader::Clone):
// every component, with fields that pointed inside the original pointing inside the copy.
// A node built in code gets its name, tag, active flag, transform and rect, the components that
// have a copier (the engine's UI components and those registered with RegisterCopyable) and,
// recursively, its children; components without a copier are left out. The copy goes under parent
// as its last child either way.
Node& CloneNode(const Node& source, Node& parent);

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

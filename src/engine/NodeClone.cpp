/*
 * Duplicates a node subtree, either by rebuilding it from its template or by copying it field by
 * field. CloneNode tries the template route first and falls back to CopyInto, which recurses
 * through the children and looks up each component's copier by runtime type in one shared table.
 * That table starts with the UI types listed here and grows through RegisterComponentCopier, so a
 * type must be registered before the first clone that needs it.
 */
#include "engine/NodeClone.h"

#include <spdlog/spdlog.h>

#include <unordered_map>

#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/Ui.h"

namespace bz {
namespace {

void CopyGraphic(const Graphic& from, Graphic& to) {
    to.color = from.color;
    to.raycastTarget = from.raycastTarget;
}

// Filled on the first call, so a registration that runs during static initialisation still finds
// the built-in copiers in place.
std::unordered_map<std::type_index, ComponentCopier>& Copiers() {
    static std::unordered_map<std::type_index, ComponentCopier> copiers = [] {
        std::unordered_map<std::type_index, ComponentCopier> m;
        m[typeid(Image)] = [](const Component& c, Node& target) {
            const auto& from = static_cast<const Image&>(c);
            Image& to = target.AddComponent<Image>();
            CopyGraphic(from, to);
            to.sprite = from.sprite;
            to.type = from.type;
            to.fillMethod = from.fillMethod;
            to.fillOrigin = from.fillOrigin;
            to.fillAmount = from.fillAmount;
            to.fillClockwise = from.fillClockwise;
            to.preserveAspect = from.preserveAspect;
        };
        m[typeid(Text)] = [](const Component& c, Node& target) {
            const auto& from = static_cast<const Text&>(c);
            Text& to = target.AddComponent<Text>();
            CopyGraphic(from, to);
            to.text = from.text;
            to.font = from.font;
            to.fontSize = from.fontSize;
            to.fontStyle = from.fontStyle;
            to.alignment = from.alignment;
            to.wrap = from.wrap;
            to.bestFit = from.bestFit;
            to.minSize = from.minSize;
            to.lineSpacing = from.lineSpacing;
            to.richText = from.richText;
            to.outline = from.outline;
            to.shadow = from.shadow;
        };
        m[typeid(CanvasGroup)] = [](const Component& c, Node& target) {
            const auto& from = static_cast<const CanvasGroup&>(c);
            CanvasGroup& to = target.AddComponent<CanvasGroup>();
            to.alpha = from.alpha;
            to.interactable = from.interactable;
            to.blocksRaycasts = from.blocksRaycasts;
            to.ignoreParentGroups = from.ignoreParentGroups;
        };
        m[typeid(RectMask)] = [](const Component&, Node& target) {
            target.AddComponent<RectMask>();
        };
        return m;
    }();
    return copiers;
}

// Expects the top copy to be inactive already, so restoring a child's own active flag wakes
// nothing until CloneNode sets the top one. Source() is not consulted here: a child with its own
// template is copied field by field too.
void CopyInto(const Node& source, Node& copy) {
    copy.SetTag(source.Tag());
    if (const RectTransform* rect = source.GetRect()) {
        copy.SetRect(*rect);
    }
    copy.SetLocalPosition(source.LocalPosition());
    copy.SetLocalRotation(source.LocalRotation());
    copy.SetLocalScale(source.LocalScale());
    for (const auto& component : source.Components()) {
        if (component->IsDestroying()) {
            continue;
        }
        const Component& held = *component;
        // The lookup uses the component's dynamic type and matches it exactly: a class derived
        // from Image is left out unless it has its own copier.
        auto it = Copiers().find(typeid(held));
        if (it != Copiers().end()) {
            it->second(*component, copy);
            // A copier must leave its new component last in the list, since the enabled flag goes
            // to whatever back() returns.
            copy.Components().back()->SetEnabled(component->Enabled());
        }
    }
    for (const auto& child : source.Children()) {
        if (!child->IsDestroying()) {
            Node& childCopy = copy.CreateChild(child->Name());
            CopyInto(*child, childCopy);
            childCopy.SetActive(child->ActiveSelf());
        }
    }
}

}  // namespace

void RegisterComponentCopier(std::type_index type, ComponentCopier copier) {
    // Assignment replaces an existing entry, so registering Image here overrides its built-in
    // copier.
    Copiers()[type] = std::move(copier);
}

Node& CloneNode(const Node& source, Node& parent) {
    if (source.Source()) {
        // Made from a template: the engine builds it again, every component and binding with it.
        if (InstantiateResult result = TemplateLoader::Instance().Clone(source, &parent)) {
            return *result.node;
        } else {
            spdlog::warn("CloneNode: {}; copying it field by field", result.error);
        }
    }
    Node& copy = parent.CreateChild(source.Name());
    // Built inactive so the components wake together, with every field set.
    copy.SetActive(false);
    CopyInto(source, copy);
    copy.SetActive(source.ActiveSelf());
    return copy;
}

}  // namespace bz

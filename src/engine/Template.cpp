/*
 * Turns JSON templates into node trees, and copies a node by building its JSON object a second
 * time. Load gives a parsed, cached document; BuildTemplate has BuildTree create the nodes and
 * components, then resolves the field paths the components asked for, and sets the root's active
 * flag last. An entry that names another template goes back through BuildTemplate, so its paths
 * resolve inside that instance. Nodes keep a TemplateSource with their document and JSON object,
 * which is what Clone works from.
 */
#include "engine/Template.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_map>

#include "engine/Assets.h"
#include "engine/Component.h"
#include "engine/World.h"
#include "numbers/JsonLimits.h"

namespace bz {

using nlohmann::json;

// Defined here because the header sees json only as a forward declaration. The documents are
// shared, so nodes that hold one keep it after ClearCache.
struct TemplateLoader::Cache {
    std::unordered_map<std::string, std::shared_ptr<const json>> parsed;
};

TemplateLoader& TemplateLoader::Instance() {
    static TemplateLoader loader;
    return loader;
}

TemplateLoader::TemplateLoader() : cache_(std::make_unique<Cache>()) {}
// Defaulted here, where Cache is a complete type, as unique_ptr needs it to delete the cache.
TemplateLoader::~TemplateLoader() = default;

void TemplateLoader::ClearCache() {
    cache_->parsed.clear();
}

// Looks in the cache first and fills error only when it returns null. Failures are not cached, so
// a later call reads the file again.
std::shared_ptr<const json> TemplateLoader::Load(std::string_view path, std::string& error) {
    const std::string key(path);
    if (auto it = cache_->parsed.find(key); it != cache_->parsed.end()) {
        return it->second;
    }
    auto text = Assets::ReadText(path, ".json");
    if (!text) {
        error = "template not found: " + key;
        return nullptr;
    }
    json tree;
    try {
        tree = ParseJsonLimited(*text, kTemplateJsonDepth, kTemplateJsonBytes);
    } catch (const JsonLimitError& e) {
        error = "template " + key + ": " + e.what();
        return nullptr;
    }
    if (!tree.is_object()) {
        error = "template " + key + ": not a JSON object";
        return nullptr;
    }
    auto stored = std::make_shared<const json>(std::move(tree));
    cache_->parsed[key] = stored;
    return stored;
}

bool TemplateLoader::Exists(std::string_view path) {
    std::string error;
    return Load(path, error) != nullptr;
}

namespace {

// Counts templates inside templates, not child levels, and ends a template that contains itself.
// The top one builds at depth 0, so an entry in a template at depth 15 still loads and one at
// depth 16 is refused.
constexpr int kMaxNesting = 16;

// State shared by one build. load is a callback because TemplateLoader::Load is private; readers
// hold the unresolved field paths until the template they belong to is complete.
struct Builder {
    World& world;
    std::function<std::shared_ptr<const json>(std::string_view, std::string&)> load;
    std::vector<std::string>& warnings;
    std::vector<std::unique_ptr<TemplateReader>> readers;
};

// Where a tree being built sits: its document, the path of the node within its template, and
// that template's root instance (the clone's original root when cloning).
struct Place {
    std::shared_ptr<const json> doc;
    std::string path;
    Ref<Node> root;
};

std::string ChildPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

void ReadTransform(Node& node, TemplateReader& r) {
    // Starting from the current value lets [x, y] keep the node's z.
    glm::vec3 v = node.LocalPosition();
    r.Read("position", v);
    node.SetLocalPosition(v);
    if (r.Has("rotation")) {
        // Starts from zero, unlike position and scale, so a two-element rotation gets z = 0.
        v = glm::vec3(0.0f);
        r.Read("rotation", v);
        node.SetLocalEulerAngles(v);
    }
    if (r.Has("scale")) {
        v = node.LocalScale();
        if (const json* s = r.Raw("scale"); s && s->is_number()) {
            v = glm::vec3(s->get<float>());
        } else {
            r.Read("scale", v);
        }
        node.SetLocalScale(v);
    }
    if (const json* rect = r.Raw("rect")) {
        if (!rect->is_object()) {
            r.Error("rect: expected an object");
            return;
        }
        // Starts from the rect the node has, so an entry that overrides a nested template changes
        // just the properties it names.
        RectTransform rt = node.GetRect() ? *node.GetRect() : RectTransform{};
        TemplateReader rr(*rect, node, r.TemplateRoot(), r.Errors());
        rr.Read("size", rt.sizeDelta);
        rr.Read("sizeDelta", rt.sizeDelta);
        rr.Read("pivot", rt.pivot);
        rr.Read("anchorMin", rt.anchorMin);
        rr.Read("anchorMax", rt.anchorMax);
        // Read last, so it wins over anchorMin and anchorMax. One point for both, say [0, 1],
        // makes the size equal sizeDelta.
        if (rr.Has("anchor")) {
            glm::vec2 anchor = rt.anchorMin;
            rr.Read("anchor", anchor);
            rt.anchorMin = rt.anchorMax = anchor;
        }
        node.SetRect(rt);
    }
}

Node* BuildTree(const json& j, Node* parent, Node* templateRoot, Builder& b, int depth,
                const Place& place, std::string& error);

// Builds one template as a unit: its fields bind inside it and it wakes when done. `find`
// resolves a field path against the new root (a clone maps paths of its original).
Node* BuildTemplate(const json& tree, Node* parent, Builder& b, int depth, Place place,
                    const std::function<Node*(Node& root, const std::string&)>& find,
                    std::optional<bool> activeOverride, std::string& error) {
    // Readers below this index belong to templates still being built around this one. If 3 are
    // waiting and this template adds 2, entries 3 and 4 are resolved and the list is cut back to
    // 3.
    const size_t firstReader = b.readers.size();
    Node* root = BuildTree(tree, parent, nullptr, b, depth, place, error);
    if (!root) {
        return nullptr;
    }
    for (size_t i = firstReader; i < b.readers.size(); ++i) {
        b.readers[i]->ResolveBindings(
            [&find, root](const std::string& path) { return find(*root, path); });
    }
    b.readers.resize(firstReader);
    // The file's flag, true when absent. A clone passes the original's own flag as the override,
    // which wins over this one.
    bool active = true;
    if (auto it = tree.find("active"); it != tree.end() && it->is_boolean()) {
        active = it->get<bool>();
    }
    root->SetActive(activeOverride.value_or(active));  // Awake and OnEnable, fields bound
    return root;
}

Node* FindInRoot(Node& root, const std::string& path) {
    return root.Find(path);
}

Node* BuildTree(const json& j, Node* parent, Node* templateRoot, Builder& b, int depth,
                const Place& place, std::string& error) {
    if (!j.is_object()) {
        error = "node: expected an object";
        return nullptr;
    }
    Node* node = nullptr;
    if (auto t = j.find("template"); t != j.end()) {
        // A nested template instance; the entry's own members override its root.
        if (!t->is_string()) {
            error = "template: expected a path";
            return nullptr;
        }
        if (depth >= kMaxNesting) {
            error = "templates nested too deep at " + t->get<std::string>();
            return nullptr;
        }
        auto nested = b.load(t->get<std::string>(), error);
        if (!nested) {
            return nullptr;
        }
        node = BuildTemplate(*nested, parent, b, depth + 1, Place{nested, "", {}}, FindInRoot,
                             std::nullopt, error);
        if (!node) {
            return nullptr;
        }
        // Of the entry's members, name, the transform and active are applied to the nested root;
        // tag, components and children come from the nested template.
        TemplateReader r(j, *node, templateRoot ? *templateRoot : *node, b.warnings);
        std::string name = node->Name();
        r.Read("name", name);
        node->SetName(name);
        ReadTransform(*node, r);
        // Without a templateRoot this entry is itself the top of a template, and BuildTemplate
        // applies its flag.
        if (auto a = j.find("active"); a != j.end() && a->is_boolean() && templateRoot) {
            node->SetActive(a->get<bool>());
        }
        // Cloning this node repeats the entry, overrides included.
        std::string path = place.path;
        // The path was made from the file name, but the node has the name its template gave it.
        // "Panel/Button" becomes "Panel/OkButton" when the nested root is called OkButton, so
        // Clone can match binding paths against real names.
        if (!j.contains("name") && !path.empty()) {
            const size_t slash = path.rfind('/');
            path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                   node->Name();
        }
        // Replaces the source set by the nested build. The raw pointer to j stays valid because
        // doc owns the document.
        node->SetSource(std::make_shared<TemplateSource>(TemplateSource{
            place.doc, &j, std::move(path), place.root.Get() ? place.root : Ref<Node>(node)}));
        return node;
    }

    std::string name = "Node";
    if (auto n = j.find("name"); n != j.end() && n->is_string()) {
        name = n->get<std::string>();
    }
    node = parent ? &parent->CreateChild(name) : &b.world.CreateNode(name);
    if (!templateRoot) {
        node->SetActive(false);  // wakes once the whole template is built and bound
    }
    Node& root = templateRoot ? *templateRoot : *node;
    // When an inner node is cloned, place.root is the original template's root and is kept, so
    // paths that lead outside the copy can still be found if the copy is cloned in turn.
    const Ref<Node> rootRef = place.root.Get() ? place.root : Ref<Node>(&root);
    node->SetSource(
        std::make_shared<TemplateSource>(TemplateSource{place.doc, &j, place.path, rootRef}));
    TemplateReader r(j, *node, root, b.warnings);
    std::string tag;
    r.Read("tag", tag);
    node->SetTag(tag);
    if (templateRoot) {
        bool active = true;
        r.Read("active", active);
        node->SetActive(active);
    }
    ReadTransform(*node, r);

    if (auto comps = j.find("components"); comps != j.end()) {
        if (!comps->is_array()) {
            r.Error("components: expected a list");
        } else {
            for (const auto& cj : *comps) {
                if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
                    r.Error("component without a type");
                    continue;
                }
                const std::string type = cj["type"].get<std::string>();
                auto component = ComponentRegistry::Instance().Create(type);
                if (!component) {
                    r.Error("unknown component type " + type);
                    continue;
                }
                Component& c = node->AddComponent(std::move(component));
                if (auto e = cj.find("enabled"); e != cj.end() && e->is_boolean()) {
                    c.SetEnabled(e->get<bool>());
                }
                auto reader = std::make_unique<TemplateReader>(cj, *node, root, b.warnings);
                // Children are built after this, so Load can't look up nodes below this one yet.
                // Paths wait in the reader, which is kept for ResolveBindings.
                c.Load(*reader);
                b.readers.push_back(std::move(reader));
            }
        }
    }
    if (auto children = j.find("children"); children != j.end()) {
        if (!children->is_array()) {
            r.Error("children: expected a list");
        } else {
            for (const auto& cj : *children) {
                // Works out the name the child is expected to get, since its path is needed before
                // it exists. For "Prefabs/UI/Button" the part after the last slash is Button;
                // without a slash npos + 1 is 0 and the whole text is used.
                std::string childName = "Node";
                if (cj.is_object()) {
                    if (auto n = cj.find("name"); n != cj.end() && n->is_string()) {
                        childName = n->get<std::string>();
                    } else if (auto t = cj.find("template"); t != cj.end() && t->is_string()) {
                        const std::string tp = t->get<std::string>();
                        childName = tp.substr(tp.rfind('/') + 1);
                    }
                }
                const Place childPlace{place.doc, ChildPath(place.path, childName), rootRef};
                std::string childError;
                if (!BuildTree(cj, node, &root, b, depth, childPlace, childError)) {
                    // A broken child is reported; the rest of the template still loads.
                    r.Error(childError);
                }
            }
        }
    }
    return node;
}

}  // namespace

InstantiateResult TemplateLoader::Instantiate(std::string_view path, Node* parent, World& world) {
    InstantiateResult result;
    auto tree = Load(path, result.error);
    if (!tree) {
        return result;
    }
    return InstantiateTree(std::move(tree), parent, world);
}

InstantiateResult TemplateLoader::InstantiateTree(const json& tree, Node* parent, World& world) {
    // The copy gives the nodes a document to share, so their sources do not depend on the caller's
    // tree.
    return InstantiateTree(std::make_shared<const json>(tree), parent, world);
}

InstantiateResult TemplateLoader::InstantiateTree(std::shared_ptr<const json> tree, Node* parent,
                                                  World& world) {
    InstantiateResult result;
    Builder b{world,
              [this](std::string_view p, std::string& e) { return Load(p, e); },
              result.warnings,
              {}};
    // Taken before tree is moved into the Place, which then keeps the document alive.
    const json& root = *tree;
    result.node = BuildTemplate(root, parent, b, 0, Place{std::move(tree), "", {}}, FindInRoot,
                                std::nullopt, result.error);
    for (const auto& w : result.warnings) {
        spdlog::warn("template: {}", w);
    }
    return result;
}

InstantiateResult TemplateLoader::Clone(const Node& original, Node* parent) {
    InstantiateResult result;
    const TemplateSource* src = original.Source();
    if (!src || !src->doc || !src->object) {
        result.error = "clone: " + original.Path() + " was not made from a template";
        return result;
    }
    // Paths inside the original subtree map into the clone; others keep pointing at the
    // original template's nodes.
    const std::string prefix = src->path;
    const Ref<Node> originalRoot = src->root;
    // With prefix "Panel/Ok", "Panel/Ok/Label" becomes "Label" in the clone, while "Panel/OkOld"
    // and "Title" are looked up from the original root. The slash test is what keeps OkOld out.
    auto find = [prefix, originalRoot](Node& clone, const std::string& path) -> Node* {
        const std::string p = path == "." ? std::string() : path;
        if (prefix.empty()) {
            return clone.Find(p);
        }
        if (p == prefix) {
            return &clone;
        }
        if (p.size() > prefix.size() && p.compare(0, prefix.size(), prefix) == 0 &&
            p[prefix.size()] == '/') {
            return clone.Find(std::string_view(p).substr(prefix.size() + 1));
        }
        Node* root = originalRoot.Get();
        return root ? root->Find(p) : nullptr;
    };
    Builder b{original.GetWorld(),
              [this](std::string_view p, std::string& e) { return Load(p, e); },
              result.warnings,
              {}};
    // An empty root Ref makes the clone of a whole template its own root; a clone of an inner node
    // keeps the original's path and root.
    result.node =
        BuildTemplate(*src->object, parent, b, 0,
                      Place{src->doc, src->path, prefix.empty() ? Ref<Node>() : originalRoot}, find,
                      original.ActiveSelf(), result.error);
    if (result.node) {
        // A copy of the node as it is now, not as the file first made it.
        Node& n = *result.node;
        // These live values go to the top node alone; the nodes below it are built as the template
        // describes them.
        n.SetName(original.Name());
        if (const RectTransform* rect = original.GetRect()) {
            n.SetRect(*rect);
        }
        n.SetLocalPosition(original.LocalPosition());
        n.SetLocalRotation(original.LocalRotation());
        n.SetLocalScale(original.LocalScale());
    }
    for (const auto& w : result.warnings) {
        spdlog::warn("clone: {}", w);
    }
    return result;
}

InstantiateResult Instantiate(std::string_view path, Node& parent) {
    return TemplateLoader::Instance().Instantiate(path, &parent, parent.GetWorld());
}

InstantiateResult Clone(const Node& original, Node& parent) {
    return TemplateLoader::Instance().Clone(original, &parent);
}

}  // namespace bz

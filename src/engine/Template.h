// Node templates: JSON node trees under assets/Prefabs/..., built into nodes and copied again
// from the same tree. The component registry and the reader have their own headers. Format:
// docs/templates.md.
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ComponentRegistry.h"
#include "engine/Node.h"
#include "engine/TemplateReader.h"

namespace bz {

// The result of an instantiation: the node, or null with the reason.
struct InstantiateResult final {
    Node* node = nullptr;
    std::string error;                  // empty on success
    std::vector<std::string> warnings;  // bad properties, unknown components, unbound fields
    explicit operator bool() const { return node != nullptr; }
};

class TemplateLoader final {
public:
    // Parsed templates are cached by path for the whole run.
    static TemplateLoader& Instance();

    // Instantiates "Prefabs/..." (no extension) under parent (null: a scene root) as its last
    // child. A missing or malformed template returns no node and the error.
    InstantiateResult Instantiate(std::string_view path, Node* parent, World& world);
    // From a parsed tree (tests, tools); the first form copies the tree.
    InstantiateResult InstantiateTree(const nlohmann::json& tree, Node* parent, World& world);
    InstantiateResult InstantiateTree(std::shared_ptr<const nlohmann::json> tree, Node* parent,
                                      World& world);
    // A copy of a node made from a template, as the last child of parent: its subtree is built
    // again from the template, then takes the original's name, active flag and local layout.
    // Fields that pointed inside the original point inside the copy; others stay as they were.
    // Nodes built in code cannot be copied (error).
    InstantiateResult Clone(const Node& original, Node* parent);
    bool Exists(std::string_view path);
    void ClearCache();

private:
    TemplateLoader();
    ~TemplateLoader();
    std::shared_ptr<const nlohmann::json> Load(std::string_view path, std::string& error);
    struct Cache;
    std::unique_ptr<Cache> cache_;
};

// Shorthand for TemplateLoader::Instance().Instantiate(path, &parent, parent.GetWorld()).
InstantiateResult Instantiate(std::string_view path, Node& parent);
// Shorthand for TemplateLoader::Instance().Clone(original, &parent).
InstantiateResult Clone(const Node& original, Node& parent);

// Where a node built from a template came from (kept so it can be copied).
struct TemplateSource final {
    std::shared_ptr<const nlohmann::json> doc;
    const nlohmann::json* object = nullptr;
    std::string path;  // within its template, "" for the root
    Ref<Node> root;    // that template's root instance
};

}  // namespace bz

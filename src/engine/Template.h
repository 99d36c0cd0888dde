// Node templates: JSON node trees under assets/Prefabs/..., a registry that makes components
// by type name, and field binding by name path. Format: docs/templates.md.
#pragma once

#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Component.h"
#include "engine/Node.h"
#include "engine/Ui.h"
#include "numbers/Color.h"

namespace bz {

// Makes components by the type names templates use. The engine's own types are registered
// from the start; game code registers its own (RegisterComponent<MenuView>()).
class ComponentRegistry final {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    static ComponentRegistry& Instance();
    void Register(std::string name, Factory factory);
    bool Has(std::string_view name) const;
    std::unique_ptr<Component> Create(std::string_view name) const;
    std::vector<std::string> Names() const;

private:
    ComponentRegistry();
    std::map<std::string, Factory, std::less<>> factories_;
};

template <class T>
void RegisterComponent(std::string name) {
    ComponentRegistry::Instance().Register(std::move(name), [] { return std::make_unique<T>(); });
}
// Under its class name, the one TypeName() and MonoSingleton use.
template <class T>
void RegisterComponent() {
    RegisterComponent<T>(TypeNameOf<T>());
}

// Given to Component::Load: typed reads of the component's JSON members and references bound
// by path. A missing member leaves the value as it is; a wrongly typed one is reported.
class TemplateReader final {
public:
    TemplateReader(const nlohmann::json& object, Node& node, Node& templateRoot,
                   std::vector<std::string>& errors);

    bool Has(std::string_view key) const;
    void Read(std::string_view key, bool& out);
    void Read(std::string_view key, int& out);
    void Read(std::string_view key, float& out);
    void Read(std::string_view key, double& out);
    void Read(std::string_view key, std::string& out);
    void Read(std::string_view key, glm::vec2& out);
    void Read(std::string_view key, glm::vec3& out);
    void Read(std::string_view key, Color& out);
    void Read(std::string_view key, SpriteRef& out);
    void Read(std::string_view key, std::vector<float>& out);
    void Read(std::string_view key, std::vector<int>& out);
    void Read(std::string_view key, std::vector<std::string>& out);
    void Read(std::string_view key, std::vector<MethodCall>& out);
    template <class E>
    requires std::is_enum_v<E>
    void ReadEnum(std::string_view key, E& out, std::initializer_list<std::string_view> names) {
        int index = static_cast<int>(out);
        if (ReadEnumIndex(key, index, names)) {
            out = static_cast<E>(index);
        }
    }
    // Raw member for custom formats (null json when missing).
    const nlohmann::json* Raw(std::string_view key) const;

    // Field bound by path relative to the template root ("Panel/BtnClose", "." = root).
    // The target is resolved after the whole template is built; the field is left as it is
    // (and an error recorded) when the path or the component is missing.
    void Bind(std::string_view key, Node*& field);
    template <class T>
    void Bind(std::string_view key, T*& field) {
        BindWith(key, [&field](Node& n) {
            field = n.GetComponent<T>();
            return field != nullptr;
        });
    }
    // Array of paths.
    void Bind(std::string_view key, std::vector<Node*>& field);
    template <class T>
    void Bind(std::string_view key, std::vector<T*>& field) {
        BindListWith(
            key,
            [&field](Node& n) {
                T* t = n.GetComponent<T>();
                if (t) {
                    field.push_back(t);
                }
                return t != nullptr;
            },
            [&field] { field.clear(); });
    }

    Node& GetNode() const { return node_; }
    Node& TemplateRoot() const { return root_; }
    std::vector<std::string>& Errors() const { return errors_; }
    void Error(std::string message);
    // The loader's last step: binds the fields and method targets read so far.
    void ResolveBindings(const std::function<Node*(const std::string& path)>& find);

private:
    bool ReadEnumIndex(std::string_view key, int& index,
                       std::initializer_list<std::string_view> names);
    void BindWith(std::string_view key, std::function<bool(Node&)> assign);
    void BindListWith(std::string_view key, std::function<bool(Node&)> assign,
                      std::function<void()> clear);

    struct Pending {
        std::string key;
        std::vector<std::string> paths;
        bool list = false;
        std::function<bool(Node&)> assign;
        std::function<void()> clear;
    };
    const nlohmann::json& object_;
    Node& node_;
    Node& root_;
    std::vector<std::string>& errors_;
    std::vector<Pending> pending_;
    std::vector<std::vector<MethodCall>*> calls_;
};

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

// What a component's Load sees of its template object: typed reads and fields bound by path.
#pragma once

#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Node.h"
#include "engine/Ui.h"
#include "numbers/Color.h"

namespace bz {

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

}  // namespace bz

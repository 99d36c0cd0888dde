/*
 * Walks a slash-separated path from an open window down to one node. ResolveWindowPath finds the
 * window or scene object named by the first part, then resolves each later part as a template
 * field or, failing that, as a child. Field values come from the template's JSON, where a node is
 * stored as its path from that template's root. The error text is written only on failure, so test
 * the returned pointer, not the text.
 */
#include "shell/windows/NodePath.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "engine/Node.h"
#include "engine/Template.h"
#include "shell/windows/UIManager.h"

namespace bz {
namespace {

bool ParseIndex(std::string_view text, size_t& out) {
    // The whole text must be a number: "3a" stops early and fails, as do "" and "-1".
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}

// The template tree a node is the root of, or null.
const nlohmann::json* TemplateTreeOf(const Node& node) {
    const TemplateSource* source = node.Source();
    if (!source || !source->doc || !source->path.empty() || source->root.Get() != &node) {
        return nullptr;
    }
    return source->object ? source->object : source->doc.get();
}

}  // namespace

std::vector<std::string> SplitNodePath(std::string_view path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        if (end > start) {
            parts.emplace_back(path.substr(start, end - start));
        }
        // When no slash was left, end is path.size(), so start moves past it and the loop ends.
        start = end + 1;
    }
    return parts;
}

const nlohmann::json* FindTemplateField(const nlohmann::json& node, std::string_view name) {
    if (!node.is_object() || node.contains("template")) {
        return nullptr;
    }
    // A node's own components are searched before its children, so a field here wins over one of
    // the same name deeper down.
    if (auto comps = node.find("components"); comps != node.end() && comps->is_array()) {
        for (const auto& c : *comps) {
            if (auto it = c.find(name); c.is_object() && it != c.end()) {
                return &*it;
            }
        }
    }
    if (auto children = node.find("children"); children != node.end() && children->is_array()) {
        for (const auto& child : *children) {
            if (const nlohmann::json* found = FindTemplateField(child, name)) {
                return found;
            }
        }
    }
    return nullptr;
}

Node* ResolveWindowPath(std::string_view path, std::string& error) {
    const std::vector<std::string> parts = SplitNodePath(path);
    if (parts.empty()) {
        error = "empty path";
        return nullptr;
    }
    if (!UIManager::HasInstance()) {
        error = "no window manager";
        return nullptr;
    }
    UIManager& ui = UIManager::Instance();
    Node* node = ui.GetOpenedWindow(parts[0]);
    if (!node) {
        node = ui.GetSceneObject(parts[0]);
    }
    if (!node) {
        error = parts[0] + " is not open";
        return nullptr;
    }
    // root and tree must change together: a field's stored path is resolved from root, not from
    // the node the walk has reached.
    Node* root = node;
    const nlohmann::json* tree = TemplateTreeOf(*node);
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        // The search covers the current template from its root, so a field wins over a child of
        // the same name.
        if (const nlohmann::json* field = tree ? FindTemplateField(*tree, part) : nullptr) {
            const nlohmann::json* target = field;
            if (field->is_array()) {
                size_t index = 0;
                if (i + 1 >= parts.size() || !ParseIndex(parts[i + 1], index)) {
                    error = part + " is a list: give an index after it";
                    return nullptr;
                }
                if (index >= field->size()) {
                    error = part + " has no item " + parts[i + 1];
                    return nullptr;
                }
                target = &(*field)[index];
                // The index part is used up here; the loop would otherwise go on to look it up as
                // a field or child.
                ++i;
            }
            if (!target->is_string()) {
                error = part + " is not a node field";
                return nullptr;
            }
            node = root->Find(target->get<std::string>());
            if (!node) {
                error = part + " points at nothing";
                return nullptr;
            }
        } else {
            Node* child = node->Find(part);
            size_t index = 0;
            // A child really named "0" wins over the child at index 0.
            if (!child && ParseIndex(part, index)) {
                child = node->Child(index);
            }
            if (!child) {
                error = "no " + part + " under " + node->Path();
                return nullptr;
            }
            node = child;
        }
        // Stepping onto the root of another template moves later field lookups into it.
        if (const nlohmann::json* own = TemplateTreeOf(*node)) {
            root = node;
            tree = own;
        }
    }
    return node;
}

}  // namespace bz

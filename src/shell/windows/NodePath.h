// Finding a node of an open window by a readable path: the window id, then bound template fields
// ("_BtnClose"), list indices and child names, as in "MergeView/_PitsTranform/0".
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace bz {

class Node;

// "A/B/C" split at the slashes; empty parts are dropped.
std::vector<std::string> SplitNodePath(std::string_view path);

// The value of the field `name` of a component in a template tree, searched through the
// template's own nodes (not into nested templates, whose fields bind inside them).
const nlohmann::json* FindTemplateField(const nlohmann::json& node, std::string_view name);

// The node at `path` under an open window or shown scene object; null with the reason in error.
// After the window id each part is a bound field of the nearest template the walk is in (a
// list field takes an index next), else a child name, else a child index. Rows made from an
// item template bind their own fields: "AnimalSelectView/_Container/0/_BtnAction".
Node* ResolveWindowPath(std::string_view path, std::string& error);

}  // namespace bz

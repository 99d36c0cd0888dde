/*
 * Copies typed values from one JSON object into the caller's fields, checking the type first. A
 * missing key leaves the field silently as it was; a value of the wrong kind leaves it too and
 * adds a message with the node's path. Node paths and method targets take two stages: the Bind
 * methods and the MethodCall Read store them, and ResolveBindings looks them up once the nodes
 * exist. What is stored refers to the caller's fields, so these must stay where they are until
 * then.
 */
#include "engine/TemplateReader.h"

#include <nlohmann/json.hpp>

#include "engine/Node.h"
#include "numbers/NodeExt.h"

namespace bz {

using nlohmann::json;

TemplateReader::TemplateReader(const json& object, Node& node, Node& templateRoot,
                               std::vector<std::string>& errors)
    : object_(object), node_(node), root_(templateRoot), errors_(errors) {}

// Gives a pointer into the document, or null when the key is absent. A key with a JSON null counts
// as present, so Has() is true for it and the number and text Reads report it.
const json* TemplateReader::Raw(std::string_view key) const {
    if (!object_.is_object()) {
        return nullptr;
    }
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
}

bool TemplateReader::Has(std::string_view key) const {
    return Raw(key) != nullptr;
}

void TemplateReader::Error(std::string message) {
    errors_.push_back(node_.Path() + ": " + std::move(message));
}

namespace {
std::string Key(std::string_view key) {
    return std::string(key);
}
}  // namespace

void TemplateReader::Read(std::string_view key, bool& out) {
    if (const json* v = Raw(key)) {
        if (v->is_boolean()) {
            out = v->get<bool>();
        } else {
            Error(Key(key) + ": expected true or false");
        }
    }
}

void TemplateReader::Read(std::string_view key, int& out) {
    if (const json* v = Raw(key)) {
        // A number written as 2.0 is parsed as floating point and is refused here.
        if (v->is_number_integer()) {
            out = v->get<int>();
        } else {
            Error(Key(key) + ": expected an integer");
        }
    }
}

void TemplateReader::Read(std::string_view key, float& out) {
    if (const json* v = Raw(key)) {
        if (v->is_number()) {
            out = v->get<float>();
        } else {
            Error(Key(key) + ": expected a number");
        }
    }
}

void TemplateReader::Read(std::string_view key, double& out) {
    if (const json* v = Raw(key)) {
        if (v->is_number()) {
            out = v->get<double>();
        } else {
            Error(Key(key) + ": expected a number");
        }
    }
}

void TemplateReader::Read(std::string_view key, std::string& out) {
    if (const json* v = Raw(key)) {
        if (v->is_string()) {
            out = v->get<std::string>();
        } else {
            Error(Key(key) + ": expected a text");
        }
    }
}

namespace {
// Accepts an array of min to max numbers. The elements are all checked before the first write, so
// out is untouched on failure.
bool ReadFloats(const json& v, float* out, size_t min, size_t max) {
    if (!v.is_array() || v.size() < min || v.size() > max) {
        return false;
    }
    for (const auto& x : v) {
        if (!x.is_number()) {
            return false;
        }
    }
    for (size_t i = 0; i < v.size(); ++i) {
        out[i] = v[i].get<float>();
    }
    return true;
}
}  // namespace

void TemplateReader::Read(std::string_view key, glm::vec2& out) {
    if (const json* v = Raw(key)) {
        float f[2] = {out.x, out.y};
        if (ReadFloats(*v, f, 2, 2)) {
            out = {f[0], f[1]};
        } else {
            Error(Key(key) + ": expected [x, y]");
        }
    }
}

void TemplateReader::Read(std::string_view key, glm::vec3& out) {
    if (const json* v = Raw(key)) {
        // A two-element array keeps the present z: [5, 6] read into (1, 2, 7) gives (5, 6, 7). The
        // 0 in f[2] is not used then.
        float f[3] = {out.x, out.y, 0.0f};
        if (ReadFloats(*v, f, 2, 3)) {
            out = {f[0], f[1], v->size() == 3 ? f[2] : out.z};
        } else {
            Error(Key(key) + ": expected [x, y, z]");
        }
    }
}

void TemplateReader::Read(std::string_view key, Color& out) {
    const json* v = Raw(key);
    if (!v) {
        return;
    }
    if (v->is_string()) {
        // ToColor reports a bad text by throwing; catching it here turns it into a message like
        // other bad values, and the rest of the load goes on.
        try {
            out = NodeExt::ToColor(v->get<std::string>());
        } catch (const std::exception& e) {
            Error(Key(key) + ": " + e.what());
        }
        return;
    }
    float f[4] = {out.r, out.g, out.b, 1.0f};
    if (ReadFloats(*v, f, 3, 4)) {
        // Unlike z in a vec3, a missing alpha becomes 1 rather than keeping the old one.
        out = Color{f[0], f[1], f[2], v->size() == 4 ? f[3] : 1.0f};
    } else {
        Error(Key(key) + ": expected \"#RRGGBB[AA]\" or [r, g, b, a]");
    }
}

void TemplateReader::Read(std::string_view key, SpriteRef& out) {
    const json* v = Raw(key);
    if (!v) {
        return;
    }
    if (v->is_string()) {
        out = SpriteRef::Parse(v->get<std::string>());
    } else if (v->is_object() && v->contains("name") && (*v)["name"].is_string()) {
        out.name = (*v)["name"].get<std::string>();
        // An object without an atlas clears the old atlas, so the new name is not paired with it.
        out.atlas = v->contains("atlas") && (*v)["atlas"].is_string()
                        ? (*v)["atlas"].get<std::string>()
                        : std::string();
    } else if (v->is_null()) {
        // Here null is a valid value and empties the reference.
        out = SpriteRef{};
    } else {
        Error(Key(key) + ": expected \"Atlas/Name:sprite\" or {\"atlas\", \"name\"}");
    }
}

namespace {
// Collects into a local vector, so one bad element refuses the whole list and leaves out as it
// was. An empty array is valid and empties it.
template <class T, class Check>
void ReadList(TemplateReader& r, const json* v, std::string_view key, std::vector<T>& out,
              Check check, const char* what) {
    if (!v) {
        return;
    }
    if (!v->is_array()) {
        r.Error(std::string(key) + ": expected a list of " + what);
        return;
    }
    std::vector<T> values;
    for (const auto& x : *v) {
        if (!check(x)) {
            r.Error(std::string(key) + ": expected a list of " + what);
            return;
        }
        values.push_back(x.template get<T>());
    }
    out = std::move(values);
}
}  // namespace

void TemplateReader::Read(std::string_view key, std::vector<float>& out) {
    ReadList(
        *this, Raw(key), key, out, [](const json& x) { return x.is_number(); }, "numbers");
}

void TemplateReader::Read(std::string_view key, std::vector<int>& out) {
    ReadList(
        *this, Raw(key), key, out, [](const json& x) { return x.is_number_integer(); }, "integers");
}

void TemplateReader::Read(std::string_view key, std::vector<std::string>& out) {
    ReadList(
        *this, Raw(key), key, out, [](const json& x) { return x.is_string(); }, "texts");
}

void TemplateReader::Read(std::string_view key, std::vector<MethodCall>& out) {
    const json* v = Raw(key);
    if (!v) {
        return;
    }
    if (!v->is_array()) {
        Error(Key(key) + ": expected a list of {\"target\", \"method\"}");
        return;
    }
    std::vector<MethodCall> calls;
    for (const auto& x : *v) {
        if (!x.is_object() || !x.contains("method") || !x["method"].is_string()) {
            Error(Key(key) + ": expected a list of {\"target\", \"method\"}");
            return;
        }
        MethodCall call;
        call.method = x["method"].get<std::string>();
        // Without a target text the call gets the path ".", looked up later like the others.
        call.target = x.contains("target") && x["target"].is_string()
                          ? x["target"].get<std::string>()
                          : std::string(".");
        calls.push_back(std::move(call));
    }
    out = std::move(calls);
    // ResolveBindings fills in the nodes through this pointer, so the vector object must not move
    // or be destroyed before then.
    calls_.push_back(&out);
}

// Takes a position in names or one of the names spelled exactly. With {"Left", "Center", "Right"},
// 2 and "Right" both give 2, while 3 falls through to the error. It returns true only when index
// was set; a missing key gives false without a message.
bool TemplateReader::ReadEnumIndex(std::string_view key, int& index,
                                   std::initializer_list<std::string_view> names) {
    const json* v = Raw(key);
    if (!v) {
        return false;
    }
    if (v->is_number_integer()) {
        const int i = v->get<int>();
        if (i >= 0 && i < static_cast<int>(names.size())) {
            index = i;
            return true;
        }
    } else if (v->is_string()) {
        int i = 0;
        for (auto name : names) {
            if (name == v->get<std::string>()) {
                index = i;
                return true;
            }
            ++i;
        }
    }
    std::string list;
    for (auto name : names) {
        list += (list.empty() ? "" : ", ") + std::string(name);
    }
    Error(Key(key) + ": expected one of " + list);
    return false;
}

void TemplateReader::Bind(std::string_view key, Node*& field) {
    // The lambda runs in ResolveBindings and writes through the reference, so this call itself
    // leaves the field unchanged.
    BindWith(key, [&field](Node& n) {
        field = &n;
        return true;
    });
}

void TemplateReader::Bind(std::string_view key, std::vector<Node*>& field) {
    // The clear function runs just before the paths are looked up, so the result replaces what the
    // list held. A path without a node is skipped: three paths with one missing give two pointers.
    BindListWith(
        key,
        [&field](Node& n) {
            field.push_back(&n);
            return true;
        },
        [&field] { field.clear(); });
}

void TemplateReader::ResolveBindings(const std::function<Node*(const std::string&)>& find) {
    for (auto& p : pending_) {
        if (p.list && p.clear) {
            p.clear();
        }
        for (const auto& path : p.paths) {
            Node* target = find(path);
            // A bad path is reported and the others still resolve; a single Node field keeps the
            // value it had.
            if (!target) {
                Error(p.key + ": no node at \"" + path + "\"");
            } else if (!p.assign(*target)) {
                Error(p.key + ": \"" + path + "\" lacks the component");
            }
        }
    }
    pending_.clear();
    for (auto* calls : calls_) {
        for (auto& call : *calls) {
            // Assigned even when nothing is found, so a failed lookup leaves null and not an old
            // node.
            call.node = find(call.target);
            if (!call.node) {
                Error("method " + call.method + ": no node at \"" + call.target + "\"");
            }
        }
    }
    calls_.clear();
}

void TemplateReader::BindWith(std::string_view key, std::function<bool(Node&)> assign) {
    const json* v = Raw(key);
    // A null counts as no node and gives no message; a list takes [] for that.
    if (!v || v->is_null()) {
        return;
    }
    if (!v->is_string()) {
        Error(Key(key) + ": expected a node path");
        return;
    }
    pending_.push_back(Pending{Key(key), {v->get<std::string>()}, false, std::move(assign), {}});
}

void TemplateReader::BindListWith(std::string_view key, std::function<bool(Node&)> assign,
                                  std::function<void()> clear) {
    const json* v = Raw(key);
    if (!v) {
        return;
    }
    std::vector<std::string> paths;
    if (!v->is_array()) {
        Error(Key(key) + ": expected a list of node paths");
        return;
    }
    // The paths are all checked before anything is stored, so one bad entry leaves the list
    // unbound and uncleared.
    for (const auto& x : *v) {
        if (!x.is_string()) {
            Error(Key(key) + ": expected a list of node paths");
            return;
        }
        paths.push_back(x.get<std::string>());
    }
    pending_.push_back(
        Pending{Key(key), std::move(paths), true, std::move(assign), std::move(clear)});
}

}  // namespace bz

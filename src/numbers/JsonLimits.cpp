/*
 * Parses JSON into a tree under size and depth limits. The size is checked first, then nlohmann's
 * SAX parser feeds events to a builder that keeps its open containers on an explicit stack.
 * Finished values go into the container on top, or become the root when the stack is empty. A
 * callback that returns false stops the parse, and the stored message is then thrown as
 * JsonLimitError.
 */
#include "numbers/JsonLimits.h"

#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bz {
namespace {

// Builds the tree itself: nlohmann's own builder finds each new member of an ordered object
// by a linear search, and nothing there stops a hostile depth.
template <class Json>
class LimitedBuilder final {
public:
    using number_integer_t = typename Json::number_integer_t;
    using number_unsigned_t = typename Json::number_unsigned_t;
    using number_float_t = typename Json::number_float_t;
    using string_t = typename Json::string_t;
    using binary_t = typename Json::binary_t;

    explicit LimitedBuilder(int maxDepth) : maxDepth_(maxDepth) {}

    bool null() { return Put(Json(nullptr)); }
    bool boolean(bool v) { return Put(Json(v)); }
    bool number_integer(number_integer_t v) { return Put(Json(v)); }
    bool number_unsigned(number_unsigned_t v) { return Put(Json(v)); }
    bool number_float(number_float_t v, const string_t&) { return Put(Json(v)); }
    bool string(string_t& v) { return Put(Json(std::move(v))); }
    bool binary(binary_t& v) { return Put(Json::binary(std::move(v))); }

    bool start_object(std::size_t) { return Open(Json::object()); }
    bool key(string_t& k) {
        key_ = std::move(k);
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(Json::array()); }
    bool end_array() { return Close(); }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
        error_ = "not valid JSON (at byte " + std::to_string(position) + ")";
        return false;
    }

    Json Take() { return std::move(root_); }
    const std::string& Error() const { return error_; }

private:
    // An array or object still being filled. The index is used just for ordered objects, whose
    // members sit in a vector.
    struct Frame {
        Json value;
        std::unordered_map<std::string, size_t> index;  // member name -> position
    };

    bool Open(Json container) {
        // Checked before the push, so maxDepth containers may be open at once: with a limit of 2,
        // "[[" is accepted and a third "[" is refused.
        if (static_cast<int>(stack_.size()) >= maxDepth_) {
            error_ = "JSON nests deeper than " + std::to_string(maxDepth_) + " levels";
            return false;
        }
        // Keys inside the new container overwrite key_, so the name this container will have in
        // its parent is set aside until Close. An array element or the root stores a key as well,
        // which keeps both stacks the same height.
        pendingKey_.push_back(std::move(key_));
        stack_.push_back(Frame{std::move(container), {}});
        return true;
    }
    bool Close() {
        // The frame must leave the stack before Put, so that the finished container lands in its
        // parent and not in itself.
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        key_ = std::move(pendingKey_.back());
        pendingKey_.pop_back();
        return Put(std::move(frame.value));
    }
    bool Put(Json value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return true;
        }
        Frame& top = stack_.back();
        if (top.value.is_array()) {
            top.value.template get_ref<typename Json::array_t&>().push_back(std::move(value));
            return true;
        }
        auto& members = top.value.template get_ref<typename Json::object_t&>();
        if constexpr (std::is_same_v<Json, nlohmann::ordered_json>) {
            // The index copies the name, which leaves key_ intact for the move below. For
            // {"a":1,"b":2,"a":3} the second "a" finds position 0 and replaces 1 with 3, so the
            // order stays a, b.
            auto [it, added] = top.index.try_emplace(key_, members.size());
            if (added) {
                // The underlying vector: no search for a name already known to be new.
                static_cast<typename Json::object_t::Container&>(members).emplace_back(
                    std::move(key_), std::move(value));
            } else {
                (members.begin() + static_cast<std::ptrdiff_t>(it->second))->second =
                    std::move(value);
            }
        } else {
            // The other JSON type looks members up in its own map, and assigning through the
            // subscript lets the last duplicate win.
            members[std::move(key_)] = std::move(value);
        }
        return true;
    }

    int maxDepth_;
    Json root_;
    std::vector<Frame> stack_;
    std::vector<std::string> pendingKey_;
    std::string key_;
    std::string error_;
};

template <class Json>
Json Parse(std::string_view text, int maxDepth, size_t maxBytes) {
    // Refused before parsing, so an oversized text costs no tree building.
    if (text.size() > maxBytes) {
        throw JsonLimitError("JSON text of " + std::to_string(text.size()) +
                             " bytes is larger than the limit of " + std::to_string(maxBytes));
    }
    LimitedBuilder<Json> builder(maxDepth);
    // The two flags make the parser strict: anything but white space after the document is an
    // error, and comments are not accepted.
    const bool ok = Json::sax_parse(text.begin(), text.end(), &builder,
                                    nlohmann::detail::input_format_t::json, true, false);
    if (!ok) {
        // A depth stop leaves its own message here, because the parser calls parse_error for its
        // own errors and not when a callback returns false.
        throw JsonLimitError(builder.Error().empty() ? "not valid JSON" : builder.Error());
    }
    return builder.Take();
}

}  // namespace

nlohmann::json ParseJsonLimited(std::string_view text, int maxDepth, size_t maxBytes) {
    return Parse<nlohmann::json>(text, maxDepth, maxBytes);
}

nlohmann::ordered_json ParseOrderedJsonLimited(std::string_view text, int maxDepth,
                                               size_t maxBytes) {
    return Parse<nlohmann::ordered_json>(text, maxDepth, maxBytes);
}

}  // namespace bz

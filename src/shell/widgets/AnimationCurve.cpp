/*
 * Reads a value off a list of keys by finding the two keys around a time and blending between
 * them. The constructor and Read both pass through SetKeys, which sorts by time, and Evaluate
 * depends on that order for its binary search.
 */
#include "shell/widgets/AnimationCurve.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/Template.h"

namespace bz {

AnimationCurve::AnimationCurve(std::initializer_list<Key> list) {
    SetKeys(list);
}

void AnimationCurve::SetKeys(std::vector<Key> newKeys) {
    keys = std::move(newKeys);
    // Stable, so of several keys at one time the last given stays last, and a jump can be written
    // as two keys at the same time.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Key& a, const Key& b) { return a.time < b.time; });
}

float AnimationCurve::Evaluate(float time) const {
    if (keys.empty()) {
        return 0.0f;
    }
    if (time <= keys.front().time) {
        return keys.front().value;
    }
    if (time >= keys.back().time) {
        return keys.back().value;
    }
    // The end checks leave a time between the first and last key, so next has a key before it.
    // Keys (0, 0) and (2, 10) at 0.5 give 0 + 10 * 0.25 = 2.5.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const Key& k) { return t < k.time; });
    const Key& b = *next;
    const Key& a = *(next - 1);
    const float span = b.time - a.time;
    if (span <= 0.0f) {
        return b.value;
    }
    return a.value + (b.value - a.value) * ((time - a.time) / span);
}

void AnimationCurve::Read(TemplateReader& reader, std::string_view key) {
    const nlohmann::json* raw = reader.Raw(key);
    if (!raw) {
        return;
    }
    // Filled apart from the live keys, so a bad entry halfway changes nothing. An empty array is
    // valid and clears the curve.
    std::vector<Key> read;
    bool ok = raw->is_array();
    if (ok) {
        for (const auto& k : *raw) {
            if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !k[1].is_number()) {
                ok = false;
                break;
            }
            read.push_back({k[0].get<float>(), k[1].get<float>()});
        }
    }
    if (!ok) {
        reader.Error(std::string(key) + ": expected [[time, value], ...]");
        return;
    }
    SetKeys(std::move(read));
}

}  // namespace bz

// A curve of keys (time, value) read linearly between keys and held flat beyond the ends.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

namespace bz {

class TemplateReader;

class AnimationCurve final {
public:
    struct Key {
        float time = 0.0f;
        float value = 0.0f;
    };

    AnimationCurve() = default;
    AnimationCurve(std::initializer_list<Key> keys);
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
        return AnimationCurve{{timeStart, valueStart}, {timeEnd, valueEnd}};
    }

    // 0 for a curve without keys.
    float Evaluate(float time) const;
    const std::vector<Key>& Keys() const { return keys; }
    void SetKeys(std::vector<Key> newKeys);

    // Template form: [[time, value], ...]. A bad value is reported and the curve kept.
    void Read(TemplateReader& reader, std::string_view key);

private:
    std::vector<Key> keys;
};

}  // namespace bz

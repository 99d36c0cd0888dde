/*
 * Plays named states on a node, as a run of sprites, as movement relative to the node's rest pose,
 * or both at once. Load or AddState fills the list, Start or Play picks a state, and Update moves
 * time_ on through Advance, which ends in Apply. The current state is remembered by name and
 * looked up on each call, so the list may change during play. The rest pose is captured once, at
 * the first successful Play.
 */
#include "engine/fx/Animator.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/World.h"
#include "engine/render/WorldRenderers.h"

namespace bz {

// Keys decide the length when there are any, even beside frames; 12 frames at 8 per second alone
// last 1.5 s. Relies on the key order that AddState sets up.
float AnimationState::Length() const {
    if (!keys.empty()) {
        return keys.back().time;
    }
    if (!frames.empty() && frameRate > 0.0f) {
        return static_cast<float>(frames.size()) / frameRate;
    }
    return 0.0f;
}

void Animator::AddState(AnimationState state) {
    std::sort(state.keys.begin(), state.keys.end(),
              [](const TransformKey& a, const TransformKey& b) { return a.time < b.time; });
    for (auto& s : states_) {
        if (s.name == state.name) {
            s = std::move(state);
            return;
        }
    }
    states_.push_back(std::move(state));
}

bool Animator::HasState(std::string_view name) const {
    return Find(name) != nullptr;
}

// The pointer leads into states_ and goes stale when AddState grows the vector, so it must not be
// kept.
const AnimationState* Animator::Find(std::string_view name) const {
    for (const auto& s : states_) {
        if (s.name == name) {
            return &s;
        }
    }
    return nullptr;
}

void Animator::CaptureRest() {
    // A second capture would take an animated pose for the rest pose, and the offsets would pile
    // up.
    if (restCaptured_) {
        return;
    }
    const Node& n = GetNode();
    restPosition_ = n.LocalPosition();
    restEuler_ = n.LocalEulerAngles();
    restScale_ = n.LocalScale();
    restCaptured_ = true;
}

bool Animator::Play(std::string_view name, float normalizedTime) {
    const AnimationState* state = Find(name);
    if (!state) {
        return false;
    }
    CaptureRest();
    current_ = state->name;
    time_ = std::clamp(normalizedTime, 0.0f, 1.0f) * state->Length();
    Apply(*state);
    return true;
}

float Animator::NormalizedTime() const {
    const AnimationState* state = Find(current_);
    const float len = state ? state->Length() : 0.0f;
    return len > 0.0f ? time_ / len : 0.0f;
}

void Animator::Start() {
    if (current_.empty() && !defaultState.empty()) {
        Play(defaultState);
    }
}

void Animator::Update() {
    Advance(GetWorld().GetTime().deltaTime);
}

void Animator::Advance(float dt) {
    const AnimationState* state = Find(current_);
    if (!state) {
        return;
    }
    const float len = state->Length();
    const float before = time_;
    time_ += dt * speed * state->speed;
    if (len > 0.0f && time_ >= len) {
        if (state->loop) {
            // Copied because a listener may call Play, which overwrites current_ while the signal
            // is still passing the name on.
            const std::string name = current_;
            // Keeps the overshoot: at length 2, a time of 2.15 goes on at 0.15. A step across
            // several loops still signals once.
            time_ = std::fmod(time_, len);
            Apply(*state);
            onStateEnd.Emit(name);
            return;
        }
        time_ = len;
        // Signals only in the step that reaches the end; later steps hold the last pose. Applying
        // comes before the signal so that it cannot overwrite a pose set by a listener's Play.
        if (before < len) {
            Apply(*state);
            onStateEnd.Emit(current_);
            return;
        }
    }
    Apply(*state);
}

void Animator::Apply(const AnimationState& state) {
    Node& n = GetNode();
    if (!state.frames.empty()) {
        const int count = static_cast<int>(state.frames.size());
        int frame = static_cast<int>(time_ * state.frameRate);
        // For 12 frames at 8 per second, the end at 1.5 s gives index 12, which a non-looping
        // state holds at 11.
        frame = state.loop ? frame % count : std::min(frame, count - 1);
        const SpriteRef& sprite = state.frames[static_cast<size_t>(std::max(frame, 0))];
        if (auto* image = n.GetComponent<Image>()) {
            image->sprite = sprite;
        }
        if (auto* renderer = n.GetComponent<SpriteRenderer>()) {
            renderer->sprite = sprite;
        }
    }
    if (state.keys.empty()) {
        return;
    }
    // Interpolate between the two keys around the time.
    const TransformKey* a = &state.keys.front();
    const TransformKey* b = a;
    // With keys at 0, 1 and 3 and a time of 2, a is the key at 1, b the one at 3, and t is 0.5.
    // Past the last key both are that key, so the span is 0 and its pose is held.
    for (size_t i = 1; i < state.keys.size(); ++i) {
        b = &state.keys[i];
        if (b->time >= time_) {
            break;
        }
        a = b;
    }
    const float span = b->time - a->time;
    const float t = span > 0.0f ? std::clamp((time_ - a->time) / span, 0.0f, 1.0f) : 0.0f;
    const glm::vec3 position = a->position + (b->position - a->position) * t;
    const glm::vec3 euler = a->euler + (b->euler - a->euler) * t;
    const glm::vec3 scale = a->scale + (b->scale - a->scale) * t;
    n.SetLocalPosition(restPosition_ + position);
    n.SetLocalEulerAngles(restEuler_ + euler);
    n.SetLocalScale(restScale_ * scale);
}

void Animator::Load(TemplateReader& reader) {
    reader.Read("speed", speed);
    reader.Read("defaultState", defaultState);
    const auto* raw = reader.Raw("states");
    if (!raw || !raw->is_array()) {
        return;
    }
    auto vec3 = [](const nlohmann::json& j, const char* key, glm::vec3 fallback) {
        auto it = j.find(key);
        if (it == j.end() || !it->is_array() || it->size() != 3) {
            return fallback;
        }
        return glm::vec3((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>());
    };
    try {
        for (const auto& s : *raw) {
            AnimationState state;
            state.name = s.at("name").get<std::string>();
            state.speed = s.value("speed", 1.0f);
            state.loop = s.value("loop", true);
            state.frameRate = s.value("frameRate", 8.0f);
            for (const auto& f : s.value("frames", nlohmann::json::array())) {
                state.frames.push_back(SpriteRef::Parse(f.get<std::string>()));
            }
            for (const auto& k : s.value("keys", nlohmann::json::array())) {
                TransformKey key;
                key.time = k.value("time", 0.0f);
                key.position = vec3(k, "position", glm::vec3(0.0f));
                key.euler = vec3(k, "euler", glm::vec3(0.0f));
                key.scale = vec3(k, "scale", glm::vec3(1.0f));
                state.keys.push_back(key);
            }
            AddState(std::move(state));
        }
    } catch (const nlohmann::json::exception& e) {
        // States read before the faulty entry stay added; the rest of the list is not read.
        reader.Error(std::string("Animator states: ") + e.what());
    }
}

}  // namespace bz

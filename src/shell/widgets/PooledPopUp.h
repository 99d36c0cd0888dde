// Pooled pop-up effects: touch marks and floating texts, copies of a template element that
// live for a while, are hidden and reused.
#pragma once

#include <spdlog/spdlog.h>

#include <glm/vec3.hpp>
#include <map>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/World.h"
#include "numbers/UniqueQueue.h"
#include "shell/widgets/AnimationCurve.h"
#include "engine/NodeClone.h"

namespace bz {

// TElement is the pooled component (a CanvasGroup or a Text) on each copy.
template <class TElement>
class PooledPopUp : public Component {
public:
    TElement* _Template = nullptr;
    Node* _Container = nullptr;
    bool _HideTemplateAtInitialization = true;
    float _LifeTime = 1.0f;
    int _MaxParticles = 10;
    AnimationCurve _AlphaCurve = AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.5f);
    float _RandomX = 0.0f;
    float _RandomY = 0.0f;
    float _RandomnessX = 0.0f;
    float _RandomnessY = 0.0f;

    // False (with its warning) when the template is missing or sits on the widget itself.
    bool CheckAvailable() {
        if (!_Template) {
            spdlog::warn("{}: Template component is not allowed to be null!", WidgetName());
            return false;
        }
        if (&_Template->GetNode() == &GetNode()) {
            spdlog::warn("{}: Attaching {} component of its own as a template is not allowed!",
                         WidgetName(), ElementName());
            return false;
        }
        return true;
    }

    // The first idle element made visible, or a new copy of the template under the container.
    TElement* GetAvailableInstance() {
        while (!recyclePool.Empty()) {
            const int id = recyclePool.Dequeue();
            if (TElement* element = Element(id)) {
                element->GetNode().SetActive(true);
                lastId = id;
                return element;
            }
        }
        if (_HideTemplateAtInitialization) {
            _Template->GetNode().SetActive(false);
        }
        Node& parent = _Container ? *_Container : GetNode();
        Node& copy = CloneNode(_Template->GetNode(), parent);
        copy.SetActive(true);
        TElement* element = copy.GetComponent<TElement>();
        if (!element) {
            element = &copy.AddComponent<TElement>();
        }
        lastId = static_cast<int>(elements.size());
        elements.emplace_back(element);
        return element;
    }

    size_t ActiveCount() const { return activePool.size(); }
    size_t IdleCount() const { return recyclePool.Count(); }
    size_t MadeCount() const { return elements.size(); }
    bool PassedChecks() const { return passedChecks; }
    // Active elements with their ages, by id.
    const std::map<int, TElement*>& ActivePool() const { return activePool; }

    void Awake() override { passedChecks = CheckAvailable(); }

    void Update() override {
        const float dt = GetWorld().GetTime().deltaTime;
        for (auto& [id, element] : activePool) {
            float& age = activeCounter[id];
            age += dt;
            if (element && Element(id)) {
                Step(*element, age, dt);
            }
            if (age >= _LifeTime) {
                stagingPool.push_back(id);
            }
        }
    }

    void LateUpdate() override {
        for (int id : stagingPool) {
            if (TElement* element = Element(id)) {
                element->GetNode().SetActive(false);
            }
            recyclePool.Add(id);
            activePool.erase(id);
            activeCounter.erase(id);
        }
        stagingPool.clear();
    }

    void Load(TemplateReader& reader) override {
        reader.Bind("_Template", _Template);
        reader.Bind("_Container", _Container);
        reader.Read("_HideTemplateAtInitialization", _HideTemplateAtInitialization);
        reader.Read("_LifeTime", _LifeTime);
        reader.Read("_MaxParticles", _MaxParticles);
        _AlphaCurve.Read(reader, "_AlphaCurve");
        reader.Read("_RandomX", _RandomX);
        reader.Read("_RandomY", _RandomY);
        reader.Read("_RandomnessX", _RandomnessX);
        reader.Read("_RandomnessY", _RandomnessY);
    }

protected:
    virtual const char* WidgetName() const = 0;
    virtual const char* ElementName() const = 0;
    // Uniform in [-amplitude, amplitude] from the widget's random source.
    virtual float Jitter(float amplitude) = 0;
    // One frame of an active element of that age.
    virtual void Step(TElement& element, float age, float dt) = 0;

    // The common part of PopUp: null when disabled or full.
    TElement* Pop(glm::vec3 originPos, bool isLocal) {
        if (!passedChecks || static_cast<int>(activePool.size()) >= _MaxParticles) {
            return nullptr;
        }
        TElement* element = GetAvailableInstance();
        activePool[lastId] = element;
        activeCounter[lastId] = 0.0f;
        if (_RandomnessX > 0.0f) {
            originPos.x += Jitter(_RandomX);
        }
        if (_RandomnessY > 0.0f) {
            originPos.y += Jitter(_RandomY);
        }
        Node& node = element->GetNode();
        if (isLocal) {
            node.SetLocalPosition(originPos);
        } else {
            node.SetPosition(originPos);
        }
        return element;
    }

private:
    TElement* Element(int id) const {
        if (id < 0 || id >= static_cast<int>(elements.size())) {
            return nullptr;
        }
        return elements[id].Valid() ? elements[id].Get() : nullptr;
    }

    std::vector<Ref<TElement>> elements;  // every copy made, by id
    std::map<int, TElement*> activePool;
    std::map<int, float> activeCounter;
    UniqueQueue<int> recyclePool{true};
    std::vector<int> stagingPool;
    int lastId = 0;
    bool passedChecks = true;
};

}  // namespace bz

#pragma once
// Clickable controls. A click is a press and a release on the same control.
// Listeners come in two kinds: those written in scene data (kept across
// RemoveAllListeners) and those added by code.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Object.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// A listener from scene data: a GameObject's SetActive, or a registered
// component method ("Class.Method") on the target object.
struct PersistentCall {
    Ref<GameObject> target;
    std::string method;  // "SetActive" or a registered "Class.Method"
    bool boolArgument = false;

    void Fields(FieldVisitor& v) {
        v.Field("target", target);
        v.Field("method", method);
        v.Field("boolArgument", boolArgument);
    }
    void Invoke() const;
};

// Methods scene data may call, by "Class.Method".
class UiMethods {
public:
    using Fn = std::function<void(GameObject&, const PersistentCall&)>;
    static void Register(const std::string& name, Fn fn);
    static const Fn* Find(const std::string& name);
};

class ClickEvent {
public:
    std::vector<PersistentCall> persistent;

    int AddListener(std::function<void()> fn);
    void RemoveListener(int id);
    // Removes the listeners added by code; the scene's own stay.
    void RemoveAllListeners() { runtime_.clear(); }
    size_t ListenerCount() const { return runtime_.size(); }
    void Invoke();

private:
    std::vector<std::pair<int, std::function<void()>>> runtime_;
    int nextId_ = 1;
};

// What receives pointer events: found on the pressed graphic or its parents.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown(Vector2 canvasPoint) {}
    virtual void OnPointerUp(Vector2 canvasPoint) {}
    virtual void OnPointerClick() {}
    virtual bool AcceptsPointer() const { return true; }
};

class Button : public Component, public PointerHandler {
public:
    bool interactable = true;
    ClickEvent onClick;
    // Tint multiplied into the target graphic while not interactable.
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    void OnPointerClick() override;
    bool AcceptsPointer() const override;
    bool IsInteractable() const;

    // Hears every accepted click of every button before its own listeners (a
    // click sound, for one). One listener per process; empty clears it.
    static void SetAnyClickListener(std::function<void(Button&)> listener);

    const char* TypeName() const override { return "Button"; }
    void Fields(FieldVisitor& v) override {
        v.Field("interactable", interactable);
        v.Field("onClick", onClick.persistent);
        v.Field("disabledColor", disabledColor);
    }
};

// A bar from minValue to maxValue; the fill rectangle's right anchor follows the value.
class Slider : public Component {
public:
    float minValue = 0;
    float maxValue = 1;
    Ref<RectTransform> fillRect;

    float Value() const { return value_; }
    void SetValue(float v);
    float NormalizedValue() const;

    const char* TypeName() const override { return "Slider"; }
    void Awake() override { SetValue(value_); }
    void Fields(FieldVisitor& v) override {
        v.Field("minValue", minValue);
        v.Field("maxValue", maxValue);
        v.Field("value", value_);
        v.Field("fillRect", fillRect);
    }

private:
    float value_ = 0;
};

}  // namespace engine

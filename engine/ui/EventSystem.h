#pragma once
// Routes the pointer to the UI: the topmost raycast target under the pointer
// takes the press, and the nearest handler on it or its parents gets the
// events. Blocking panels (an image with raycastTarget) swallow presses.
// Runs in the frame's input phase, so clicks land before any Update.
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Canvas;

// One shown UI object as the canvas draws it, with the alpha and raycast
// blocking of the canvas groups above it.
struct UiVisit {
    GameObject* object = nullptr;
    float alpha = 1;
    bool blocksRaycasts = true;
};

class EventSystem {
public:
    // Hooks the event system and the UI draw pass into the runtime.
    static void Install(Runtime& runtime);
    static EventSystem* Current();

    // The topmost graphic that would take a press at this screen point.
    Graphic* Raycast(Vector2 screenPixels) const;
    bool IsPointerOverUI() const;
    // Whether the current press started on the UI (steering should ignore it).
    bool PressStartedOnUI() const { return pressOnUi_; }

    void Process();
    static void ArrangeLayouts();

    // Whether `go` really shows something: active, on an enabled canvas, with
    // at least one visible graphic of some size in its subtree. A panel whose
    // contents are missing from the scene data reads as not shown.
    static bool Shows(const GameObject& go);

    // The shown objects of one canvas in the order they are drawn: layers by
    // their sortingOrder, hierarchy order inside a layer. Hit tests use the same
    // order, the last target under the pointer on top.
    static void DrawOrder(Canvas& canvas, std::vector<UiVisit>& out);
    // Every canvas's, lowest canvas first.
    static void DrawOrder(std::vector<UiVisit>& out);

private:
    Ref<Component> pressed_;
    bool pressOnUi_ = false;
};

}  // namespace engine

#pragma once
// The root of a screen overlay: scales the 1080 x 1920 reference layout to the
// real screen, matching width and height by `matchWidthOrHeight` (0 width, 1 height),
// or with `expand` by the smaller ratio, so the whole reference layout fits any
// aspect and the spare room goes to the longer side (taller phones, tablets).
#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"
#include "engine/render/RenderList.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Canvas : public Component {
public:
    Vector2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0.5f;
    bool expand = false;
    int sortingOrder = 0;

    // Canvas units to screen pixels.
    float ScaleFactor() const;
    // The whole canvas in canvas units.
    Rect CanvasRectangle() const;
    Vector2 ScreenToCanvas(Vector2 pixels) const { return pixels / ScaleFactor(); }
    Vector2 CanvasToScreen(Vector2 units) const { return units * ScaleFactor(); }

    void OnEnable() override { RenderList<Canvas>::Add(this, renderSlot_); }
    void OnDisable() override { RenderList<Canvas>::Remove(renderSlot_); }
    const char* TypeName() const override { return "Canvas"; }
    void Fields(FieldVisitor& v) override {
        v.Field("referenceResolution", referenceResolution);
        v.Field("matchWidthOrHeight", matchWidthOrHeight);
        v.Field("expand", expand);
        v.Field("sortingOrder", sortingOrder);
    }
    int32_t renderSlot_ = -1;
};

// Takes its subtree out of the hierarchy's order: a canvas draws and hit-tests
// its layers by sortingOrder, compared across the whole canvas; the canvas's
// own content comes first among order 0, equal layers in hierarchy order. A
// panel that opens over others carries a higher order, wherever it stands.
class UiLayer : public Component {
public:
    int sortingOrder = 0;

    const char* TypeName() const override { return "UiLayer"; }
    void Fields(FieldVisitor& v) override { v.Field("sortingOrder", sortingOrder); }
};

// Alpha, interactability and raycast blocking for a whole subtree.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;

    const char* TypeName() const override { return "CanvasGroup"; }
    void Fields(FieldVisitor& v) override {
        v.Field("alpha", alpha);
        v.Field("interactable", interactable);
        v.Field("blocksRaycasts", blocksRaycasts);
    }
};

}  // namespace engine

#pragma once
// A UI element's rectangle relative to its parent's: anchors, pivot, anchored
// position and size delta, in canvas units (the 1080 x 1920 reference space,
// origin at the bottom left). The object's Transform scale applies around the
// pivot, so punch and scale tweens work on UI as on anything else.
// With `anchorToCanvas` the anchors measure the whole canvas (the screen)
// instead of the parent: a panel's backdrop reaches past the safe area its
// controls stay in.
#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Math.h"

namespace engine {

class Canvas;

struct Rect {
    Vector2 min{0, 0}, max{0, 0};
    Vector2 Size() const { return max - min; }
    Vector2 Center() const { return (min + max) * 0.5f; }
    bool Contains(Vector2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
};

class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};
    bool anchorToCanvas = false;

    // The rectangle in canvas units before any scale.
    Rect CanvasRect() const;
    // Where the pivot stands in canvas units.
    Vector2 PivotPosition() const;
    // A point of this element's unscaled canvas rect, through every scale above.
    Vector2 ToScaledCanvas(Vector2 canvasPoint) const;
    // The four corners after scale, as min/max (scale is never rotated).
    Rect ScaledCanvasRect() const;
    Vector2 Size() const { return CanvasRect().Size(); }

    Canvas* GetCanvas() const;
    RectTransform* ParentRect() const;

    // Screen pixels of the pivot (bottom-left origin), and the reverse.
    Vector2 ScreenPosition() const;
    void SetScreenPosition(Vector2 pixels);

    const char* TypeName() const override { return "RectTransform"; }
    void Fields(FieldVisitor& v) override {
        v.Field("anchorMin", anchorMin);
        v.Field("anchorMax", anchorMax);
        v.Field("pivot", pivot);
        v.Field("anchoredPosition", anchoredPosition);
        v.Field("sizeDelta", sizeDelta);
        v.Field("anchorToCanvas", anchorToCanvas);
    }
};

}  // namespace engine

#pragma once
// Things drawn on a canvas: images and text labels. A graphic with
// `raycastTarget` catches the pointer for itself and its parents' handlers.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"
#include "engine/data/Sprite.h"

namespace engine {

class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    void Fields(FieldVisitor& v) override {
        v.Field("color", color);
        v.Field("raycastTarget", raycastTarget);
    }
};

enum class ImageType { Simple = 0, Filled = 1 };
enum class FillMethod { Horizontal = 0, Vertical = 1 };

class Image : public Graphic {
public:
    std::shared_ptr<Sprite> sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;  // 0 left/bottom, 1 right/top
    bool preserveAspect = false;

    float FillAmount() const { return fillAmount_; }
    void SetFillAmount(float f) { fillAmount_ = f < 0 ? 0 : (f > 1 ? 1 : f); }

    const char* TypeName() const override { return "Image"; }
    void Fields(FieldVisitor& v) override {
        Graphic::Fields(v);
        v.Field("sprite", sprite);
        v.Field("type", type);
        v.Field("fillMethod", fillMethod);
        v.Field("fillOrigin", fillOrigin);
        v.Field("fillAmount", fillAmount_);
        v.Field("preserveAspect", preserveAspect);
        SetFillAmount(fillAmount_);
    }

private:
    float fillAmount_ = 1.0f;
};

// 0 = upper left ... 8 = lower right, row by row.
enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text : public Graphic {
public:
    std::string text;
    float fontSize = 48;  // canvas units per line
    TextAnchor alignment = TextAnchor::MiddleCenter;
    Color outline{0, 0, 0, 0};

    Text() { raycastTarget = false; }  // labels on buttons let the press through to the button

    // The line height it is drawn at, in canvas units: its size and scale,
    // shrunk when a word is wider than its box.
    float DrawnFontSize() const;

    const char* TypeName() const override { return "Text"; }
    void Fields(FieldVisitor& v) override {
        Graphic::Fields(v);
        v.Field("text", text);
        v.Field("fontSize", fontSize);
        v.Field("alignment", alignment);
        v.Field("outline", outline);
    }
};

}  // namespace engine

#pragma once
// Lay out the active children of an element: a grid of fixed cells filled
// row by row from the top left, or a column from the top down.
#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class LayoutGroup : public Component {
public:
    float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
    virtual void Arrange() = 0;
    void Fields(FieldVisitor& v) override {
        v.Field("paddingLeft", paddingLeft);
        v.Field("paddingRight", paddingRight);
        v.Field("paddingTop", paddingTop);
        v.Field("paddingBottom", paddingBottom);
    }
};

class GridLayoutGroup : public LayoutGroup {
public:
    Vector2 cellSize{100, 100};
    Vector2 spacing{0, 0};
    int constraintCount = 0;  // columns; 0 fits as many as the width allows

    void Arrange() override;
    const char* TypeName() const override { return "GridLayoutGroup"; }
    void Fields(FieldVisitor& v) override {
        LayoutGroup::Fields(v);
        v.Field("cellSize", cellSize);
        v.Field("spacing", spacing);
        v.Field("constraintCount", constraintCount);
    }
};

class VerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    bool childForceExpandWidth = true;

    void Arrange() override;
    const char* TypeName() const override { return "VerticalLayoutGroup"; }
    void Fields(FieldVisitor& v) override {
        LayoutGroup::Fields(v);
        v.Field("spacing", spacing);
        v.Field("childForceExpandWidth", childForceExpandWidth);
    }
};

}  // namespace engine

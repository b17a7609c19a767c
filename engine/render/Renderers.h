#pragma once
// What an object shows. These are plain data: the GLES3 renderer draws them,
// headless runs keep them as they are. Each has a per-object colour (the
// material instance), so fading one wall never fades the others.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/RenderList.h"

namespace engine {

// A lit mesh: one of the built-in shapes ("cube", "cylinder", "sphere",
// "cone", "disc", "quad", "ramp", "blade", "road") or a mesh asset name.
class MeshRenderer : public Component {
public:
    std::string mesh = "cube";
    std::shared_ptr<Material> sharedMaterial;
    Color color = Color::White();  // this object's own material colour
    bool unlit = false;            // its colour as it is, without light (signs, panels)

    void OnEnable() override { RenderList<MeshRenderer>::Add(this, renderSlot_); }
    void OnDisable() override { RenderList<MeshRenderer>::Remove(renderSlot_); }
    const char* TypeName() const override { return "MeshRenderer"; }
    void Fields(FieldVisitor& v) override {
        v.Field("mesh", mesh);
        v.Field("sharedMaterial", sharedMaterial);
        v.Field("color", color);
        v.Field("unlit", unlit);
    }

    int32_t renderSlot_ = -1;  // place in its RenderList
};

// Text drawn in the world, facing the camera (gate captions, counters, wall numbers).
class TextMesh : public Component {
public:
    std::string text;
    float fontSize = 1.0f;  // world units per line
    Color color = Color::White();
    Color outline{0, 0, 0, 0.8f};

    void OnEnable() override { RenderList<TextMesh>::Add(this, renderSlot_); }
    void OnDisable() override { RenderList<TextMesh>::Remove(renderSlot_); }
    const char* TypeName() const override { return "TextMesh"; }
    void Fields(FieldVisitor& v) override {
        v.Field("text", text);
        v.Field("fontSize", fontSize);
        v.Field("color", color);
        v.Field("outline", outline);
    }

    int32_t renderSlot_ = -1;
};

// A one-shot burst of particles. Play() restarts it; the renderer animates it.
class ParticleSystem : public Component {
public:
    Color color{1, 0.9f, 0.3f, 1};
    int count = 24;
    float duration = 0.8f;
    float speed = 4.0f;
    float size = 0.25f;

    void Play();
    void Stop() { playing_ = false; }
    bool IsPlaying() const;
    // Seconds since the last Play() (unscaled), or a negative number before any.
    float Age() const;
    int PlayCount() const { return playCount_; }

    void OnEnable() override { RenderList<ParticleSystem>::Add(this, renderSlot_); }
    void OnDisable() override { RenderList<ParticleSystem>::Remove(renderSlot_); }
    const char* TypeName() const override { return "ParticleSystem"; }
    void Fields(FieldVisitor& v) override {
        v.Field("color", color);
        v.Field("count", count);
        v.Field("duration", duration);
        v.Field("speed", speed);
        v.Field("size", size);
    }

    int32_t renderSlot_ = -1;

private:
    bool playing_ = false;
    double startedAt_ = -1;
    int playCount_ = 0;
};

// The view into the world, looking along its +z with +x to the right of the
// screen (left-handed, like the world: x across the road, z to the finish).
// The renderer uses the first enabled camera.
class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    // Below this width-to-height ratio the vertical field of view widens so the
    // horizontal one stays what it is at this ratio: a taller phone sees more
    // above and below, never less at the sides. 0 keeps the vertical one fixed.
    float fitWidthBelowAspect = 0.0f;
    // Of the height a taller screen gains, the share shown above the view's
    // centre (0.5 even; 1 all of it above, keeping the bottom edge in place).
    float extraHeightAbove = 0.5f;
    float nearClip = 0.3f;
    float farClip = 500.0f;
    Color backgroundColor{0.5f, 0.75f, 1.0f, 1};

    // World point to screen pixels (origin bottom left); z is the distance in front.
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Matrix4 ViewMatrix() const;
    Matrix4 ProjectionMatrix(float aspect) const;
    // The vertical field of view used at that aspect, degrees.
    float VerticalFieldOfView(float aspect) const;
    static Camera* Main();

    void OnEnable() override { RenderList<Camera>::Add(this, renderSlot_); }
    void OnDisable() override { RenderList<Camera>::Remove(renderSlot_); }
    const char* TypeName() const override { return "Camera"; }
    void Fields(FieldVisitor& v) override {
        v.Field("fieldOfView", fieldOfView);
        v.Field("fitWidthBelowAspect", fitWidthBelowAspect);
        v.Field("extraHeightAbove", extraHeightAbove);
        v.Field("nearClip", nearClip);
        v.Field("farClip", farClip);
        v.Field("backgroundColor", backgroundColor);
    }

    int32_t renderSlot_ = -1;
};

// Scene-wide look: the skybox material (its fog too) and the height of the
// ground that sprite shadows lie on.
class RenderSettings {
public:
    static std::shared_ptr<Material> skybox;
    static float groundHeight;
};

}  // namespace engine

#pragma once
// Small component classes that exercise every kind of field.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/JsonAsset.h"
#include "engine/data/Sprite.h"

namespace datatest {

enum class Kind { Walker = 0, Runner = 1, Flyer = 2 };

struct Range {
    float min = 0, max = 1;
    void Fields(engine::FieldVisitor& v) {
        v.Field("min", min);
        v.Field("max", max);
    }
};

class Mover;

// One field of each kind the visitor knows.
class Mover : public engine::Component {
public:
    STAMPEDE_COMPONENT(Mover)
    float Speed = 1;
    int lane = 0;
    bool loop = false;
    std::string label;
    engine::Vector2 size{1, 1};
    engine::Vector3 offset{0, 0, 0};
    engine::Quaternion spin{1, 0, 0, 0};
    engine::Color tint;
    Kind kind = Kind::Walker;
    Range range;
    std::vector<int> prices;
    std::vector<engine::Ref<engine::Transform>> points;
    engine::Ref<engine::Transform> target;
    engine::Ref<engine::GameObject> other;
    engine::Ref<Mover> buddy;
    std::shared_ptr<engine::Sprite> icon;
    std::shared_ptr<engine::JsonAsset> table;
    int notListed = 0;  // not in the field list: copies start from the constructor's value

    void Fields(engine::FieldVisitor& v) override {
        v.Field("Speed", Speed);
        v.Field("lane", lane);
        v.Field("loop", loop);
        v.Field("label", label);
        v.Field("size", size);
        v.Field("offset", offset);
        v.Field("spin", spin);
        v.Field("tint", tint);
        v.Field("kind", kind);
        v.Field("range", range);
        v.Field("prices", prices);
        v.Field("points", points);
        v.Field("target", target);
        v.Field("other", other);
        v.Field("buddy", buddy);
        v.Field("icon", icon);
        v.Field("table", table);
    }
};

// Writes what it sees at Awake into a shared journal.
class Witness : public engine::Component {
public:
    STAMPEDE_COMPONENT(Witness)
    engine::Ref<engine::Transform> partner;
    void Fields(engine::FieldVisitor& v) override { v.Field("partner", partner); }
    void Awake() override;
    static std::vector<std::string>& Journal();
};

// Never registered: copies must go without it.
class Unlisted : public engine::Component {};

}  // namespace datatest

#pragma once
// Shared helpers: a runtime with a physics world, boxes made in one line,
// and a component that writes every trigger callback to one log.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

namespace physics_test {

using namespace engine;

// Writes "Self+Other" on enter and "Self-Other" on exit (object names).
class TriggerLog : public Component {
public:
    std::vector<std::string>* log = nullptr;
    std::function<void(Collider&)> onEnter;
    std::function<void(Collider&)> onExit;
    void OnTriggerEnter(Component& other) override {
        if (log) log->push_back(GetGameObject().Name() + "+" + other.GetGameObject().Name());
        if (onEnter) onEnter(static_cast<Collider&>(other));
    }
    void OnTriggerExit(Component& other) override {
        if (log) log->push_back(GetGameObject().Name() + "-" + other.GetGameObject().Name());
        if (onExit) onExit(static_cast<Collider&>(other));
    }
};

struct BoxDesc {
    Vector3 position{0, 0, 0};
    Vector3 size{1, 1, 1};
    bool trigger = true;
    int layer = 0;
};

class PhysicsFixture : public ::testing::Test {
protected:
    Runtime rt;
    PhysicsWorld& world = PhysicsWorld::Install(rt);
    std::vector<std::string> log;

    GameObject* Box(const std::string& name, BoxDesc desc = {}, Transform* parent = nullptr) {
        GameObject* go = GameObject::Create(name, parent);
        go->SetLayer(desc.layer);
        go->GetTransform().SetPosition(desc.position);
        auto* box = go->AddComponent<BoxCollider>();
        box->size = desc.size;
        box->isTrigger = desc.trigger;
        go->AddComponent<TriggerLog>()->log = &log;
        return go;
    }
    static TriggerLog& Listener(GameObject* go) { return *go->GetComponent<TriggerLog>(); }
    static BoxCollider& BoxOf(GameObject* go) { return *go->GetComponent<BoxCollider>(); }

    // The log since the last call.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
};

using Events = std::vector<std::string>;

}  // namespace physics_test

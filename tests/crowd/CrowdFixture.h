#pragma once
// The real "Game" scene (the shared fixture): the crowd, its camera and the
// session manager as the game loads them. Tests put small trigger objects
// (gates, hazards, walls...) where the crowd or a unit stands and step
// frames; the road is kept still unless a test runs it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "game/camera/CameraController.h"
#include "game/crowd/Chibi.h"
#include "tests/common/GameSceneFixture.h"

namespace crowd_test {

using scene_test::kDt;

class CrowdScene : public scene_test::GameSceneFixture {
protected:
    CrowdScene() : GameSceneFixture(5) {}

    // Loads "Game" and runs its first frame (Awake, Start). Unless `withTrack`,
    // the track's placed content (gates, hazards, coins) is taken off the road
    // before any physics step, so that only a test's own objects meet the crowd.
    void Load(bool withTrack = false) {
        LoadGame();
        if (!withTrack) ClearTrack();
        ASSERT_FALSE(crowd->GetGameObject().Hidden()) << "the scene has no crowd";
        parent = crowd->chibiParent.Get();
        ASSERT_NE(parent, nullptr);
    }

    void ClearTrack() {
        engine::GameObject* content = engine::GameObject::Find("Content");
        if (!content) return;
        std::vector<engine::GameObject*> placed;
        for (engine::Transform* t : content->GetTransform().Children())
            placed.push_back(&t->GetGameObject());
        for (engine::GameObject* go : placed) engine::DestroyImmediate(go);
    }

    // The run on, with the road held still so nothing of the track arrives.
    void StartStill() {
        gm->GameStart();
        gm->Speed = 0;
    }

    // A trigger box standing in the world, tagged as the thing it plays.
    engine::GameObject* Box(const std::string& tag, engine::Vector3 at,
                            engine::Vector3 size = {0.3f, 0.3f, 0.3f},
                            engine::Transform* under = nullptr) {
        engine::GameObject* go = engine::GameObject::Create(tag, under);
        go->SetTag(tag);
        go->GetTransform().SetPosition(at);
        auto* box = go->AddComponent<engine::BoxCollider>();
        box->size = size;
        box->isTrigger = true;
        return go;
    }

    engine::Transform* Unit(size_t i) const { return parent->GetChild(i); }
    int Count() const { return crowd->ChibiCount.Value(); }
    engine::GameObject& FirstChild() const {
        return crowd->GetTransform().GetChild(0)->GetGameObject();
    }

    engine::Transform* parent = nullptr;
};

}  // namespace crowd_test

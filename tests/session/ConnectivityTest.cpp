// The connectivity watcher: alert, time scale and GameManager::isConnected
// follow the platform's reachability frame by frame.
#include <gtest/gtest.h>

#include "SessionFixture.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/platform/Platform.h"
#include "engine/platform/headless/HeadlessApp.h"
#include "game/crowd/ChibiManager.h"
#include "game/services/InternetConnectionChecker.h"
#include "game/session/GameManager.h"

using engine::NetworkReachability;
using engine::Platform;

namespace {

// Puts a real checker, a session manager and a road into one scene, so that a test only sets the
// platform's answer, runs a frame and reads the results. The app member is initialised from the
// base fixture's rt before the constructor body runs, so it already exists when the objects are
// created.
class Connectivity : public session_test::SessionFixture {
protected:
    Connectivity() {
        // The batch stays open until every reference, the alert included, has been set, so no
        // component wakes with half its scene missing.
        rt.BeginBatch();
        alert = engine::GameObject::Create("ConnectionAlert");
        // The alert starts hidden, so finding it active later proves that the checker showed it.
        alert->SetActive(false);
        road = engine::GameObject::Create("Road");
        gm = engine::GameObject::Create("GameManager")->AddComponent<game::GameManager>();
        gm->Road = &road->GetTransform();
        // A crowd of one: a run with nobody in it would end at its first frame.
        auto* crowd = engine::GameObject::Create("Crowd")->AddComponent<game::ChibiManager>();
        engine::GameObject* units = engine::GameObject::Create("Chibis", &crowd->GetTransform());
        engine::GameObject* unit = engine::GameObject::Create("Chibi", &units->GetTransform());
        crowd->chibiParent = &units->GetTransform();
        crowd->chibiPrefab = unit;
        auto* watcherGo = engine::GameObject::Create("InternetConnectionChecker");
        // The alert reference is private scene data: set it as the scene file does.
        auto* watcher = static_cast<game::InternetConnectionChecker*>(
            engine::AddComponentByName(*watcherGo, "InternetConnectionChecker"));
        SetAlert(*watcher, alert);
        rt.EndBatch();
    }
    // Both platform settings are static and outlive the fixture. Without this reset, a test that
    // ends offline would hand that state to the next one.
    ~Connectivity() override {
        Platform::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
        Platform::SetForcedOffline(false);
    }
    // Visits the component's fields and writes only the one reference wanted; the empty overrides
    // leave every other kind of field as it was. A local struct cannot use the function's
    // parameters, hence its own target member.
    static void SetAlert(engine::Component& c, engine::GameObject* target) {
        struct Setter : engine::FieldVisitor {
            engine::GameObject* target;
            void Field(const char*, int&) override {}
            void Field(const char*, float&) override {}
            void Field(const char*, bool&) override {}
            void Field(const char*, std::string&) override {}
            void Field(const char*, engine::Vector2&) override {}
            void Field(const char*, engine::Vector3&) override {}
            void Field(const char*, engine::Quaternion&) override {}
            void Field(const char*, engine::Color&) override {}
            void RefField(const char* name, const engine::RefSlot& slot) override {
                // The name is compared as text, not by pointer. If the field were renamed, nothing
                // would match and the alert would stay unset without any message from here.
                if (std::string(name) == "connectionAlert") *slot.id = target->Id();
            }
            void AssetField(const char*, const engine::AssetSlot&) override {}
            void ListField(const char*, const engine::ListSlot&) override {}
            void StructField(const char*, const engine::StructSlot&) override {}
        } setter;
        setter.target = target;
        c.Fields(setter);
    }
    // The reachability is set before the frame runs, so that same frame already reacts to it.
    void Step(NetworkReachability r) {
        Platform::SetInternetReachability(r);
        app.Step();
    }
    float RoadZ() const { return road->GetTransform().Position().z; }

    engine::HeadlessApp app{rt};
    engine::GameObject* alert = nullptr;
    engine::GameObject* road = nullptr;
    game::GameManager* gm = nullptr;
};

TEST_F(Connectivity, OfflineFromTheFirstFrameFreezesEverything) {
    gm->GameStart();
    Step(NetworkReachability::NotReachable);
    EXPECT_TRUE(alert->ActiveSelf());
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    EXPECT_FALSE(gm->isConnected);
    // The run was started, so only the lost connection can hold the road. It must stay at exactly
    // 0, with no tolerance for a small drift.
    for (int i = 0; i < 10; ++i) Step(NetworkReachability::NotReachable);
    EXPECT_EQ(RoadZ(), 0.0f);
}

TEST_F(Connectivity, SwitchingNetworksStaysOnlineWithoutAFlicker) {
    const NetworkReachability kinds[] = {NetworkReachability::ReachableViaLocalAreaNetwork,
                                         NetworkReachability::ReachableViaCarrierDataNetwork};
    // Even frames use the local network and odd ones the carrier, giving eleven switches. Checking
    // inside the loop catches a dropout that lasts a single frame.
    for (int i = 0; i < 12; ++i) {
        Step(kinds[i % 2]);
        EXPECT_FALSE(alert->ActiveSelf()) << "frame " << i;
        EXPECT_TRUE(gm->isConnected) << "frame " << i;
        EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    }
}

TEST_F(Connectivity, OnlineResetsTheTimeScaleEveryFrame) {
    Step(NetworkReachability::ReachableViaLocalAreaNetwork);
    // Reachability is the same before and after this line, so a checker that acted only on changes
    // would leave the scale at 0.25.
    engine::Time::SetTimeScale(0.25f);  // something else slowed the game
    Step(NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    alert->SetActive(true);
    Step(NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_FALSE(alert->ActiveSelf());
}

TEST_F(Connectivity, ALostConnectionMidRunStopsTheRoadWhereItIs) {
    gm->GameStart();
    for (int i = 0; i < 30; ++i) Step(NetworkReachability::ReachableViaLocalAreaNetwork);
    float before = RoadZ();
    EXPECT_LT(before, 0.0f);
    for (int i = 0; i < 30; ++i) Step(NetworkReachability::NotReachable);
    EXPECT_EQ(RoadZ(), before);
    Step(NetworkReachability::ReachableViaCarrierDataNetwork);  // the first frame back resumes
    EXPECT_FALSE(alert->ActiveSelf());
    // Two online frames have now run, but the expected travel is that of one: the first brings the
    // game back and the second moves the road.
    Step(NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_NEAR(RoadZ(), before - 8 * engine::Time::DeltaTime(), 1e-4f);
}

TEST_F(Connectivity, ForcedOfflineWinsAndAnUnknownValueChangesNothing) {
    Platform::SetForcedOffline(true);
    Step(NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_FALSE(gm->isConnected);
    EXPECT_TRUE(alert->ActiveSelf());
    // With the override cleared, the next result depends on the value 7 alone, which matches none
    // of the reachability values used here. The offline state of the previous frame must survive
    // it.
    Platform::SetForcedOffline(false);
    Step(static_cast<NetworkReachability>(7));
    EXPECT_FALSE(gm->isConnected);
    EXPECT_TRUE(alert->ActiveSelf());
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
}

}  // namespace

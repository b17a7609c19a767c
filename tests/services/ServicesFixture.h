#pragma once
// A runtime with the simulated services in manual time: nothing arrives until
// a test delivers it, and frames are stepped one by one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/save/MemoryStore.h"
#include "engine/sdk/SimulatedServices.h"
#include "game/core/PlayerPrefs.h"
#include "game/services/AdsManager.h"

class ServicesFixture : public ::testing::Test {
protected:
    explicit ServicesFixture(engine::SimSettings s = {}) {
        sim = engine::SimulatedServices::Make(s, engine::SimScheduler::Mode::Manual);
        engine::SdkServices::Install(sim.Services());
        game::PlayerPrefs::SetStore(&store);
    }
    ~ServicesFixture() override { game::PlayerPrefs::SetStore(nullptr); }

    // The manager as the first scene brings it, through its first frame.
    game::AdsManager* StartManager(bool isTestAD = false) {
        ads = engine::GameObject::Create("AdsManager")->AddComponent<game::AdsManager>();
        ads->isTestAD = isTestAD;
        Frame();
        return ads;
    }
    void Frame(float dt = 1.0f / 60) { rt.Frame(dt); }
    // Lets the services answer what is due within `seconds`.
    void Deliver(double seconds = 1.0) { sim.scheduler->Advance(seconds); }
    void SetAds(engine::SimAdsSettings s) { sim.ads->SetSettings(s); }
    // A trip to the background and back, as the platform reports it.
    void Background() { rt.SendApplicationPause(true); }
    void Foreground() { rt.SendApplicationPause(false); }

    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (auto& l : log.Lines()) out.push_back(l.text);
        return out;
    }

    engine::Runtime rt;
    engine::SimulatedServices sim;
    engine::MemoryStore store;
    engine::LogCapture log;
    game::AdsManager* ads = nullptr;
};

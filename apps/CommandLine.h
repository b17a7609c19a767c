#pragma once
// The options of the `stampede` executable, parsed without side effects so
// tests can check every refusal.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/Platform.h"
#include "engine/sdk/SimSettings.h"

namespace app {

struct Options {
    enum class Mode { Play, Save, Help };
    Mode mode = Mode::Play;
    bool headless = false;
    std::optional<int> frames;  // stop after this many frames
    bool threaded = false;      // headless on the worker threads of the window build
    std::string savePath;       // empty: the default save
    std::optional<std::uint64_t> seed;
    bool offline = false;
    engine::SimSettings sim;            // from --ads key=value,...
    std::vector<std::string> saveArgs;  // after "save": list | get KEY | set KEY KIND VALUE

    // The desktop game and the bot player.
    int windowWidth = 540, windowHeight = 960;  // --window WxH
    bool fps = false;                           // --fps: the frame-rate counter
    std::string screenshotPath;                 // --screenshot PATH with --at
    float screenshotAt = -1;                    // --at SECONDS of game time
    std::string screenshotMoment;  // --at gates|fight|walls|ramp|card|failed (with --bot)
    // --at with several moments, comma-separated: one PNG each, the moment's
    // name put before the path's extension (shot.png -> shot-gates.png).
    std::vector<std::string> screenshotMoments;
    int shotWidth = 0, shotHeight = 0;  // --shot-size WxH: the PNG's size
    engine::ScreenInsets safeArea;      // --safe-area T,B,L,R in window points
    bool bot = false;                   // --bot
    std::optional<int> stages;          // --stages N (with --bot)
    bool json = false;                  // --json: one object per stage
    bool watchAds = false;              // --watch-ads: the bot takes rewarded offers
    int giveUnits = 0;  // --give-units N: the crowd gets N more before the first start line

    // Frame timing and repeatable runs.
    std::string profilePath;  // --profile FILE.json: every frame's stages as trace events
    std::string recordPath;   // --record FILE: seed, starting save and pointer events
    std::string replayPath;   // --replay FILE: plays a recording back
    std::string audioOut;     // --audio-out FILE.wav (headless)
    bool mute = false;        // --mute: no sound at all
    bool timeStart = false;   // --time-start: print the start-up times, quit at the main menu
};

// The file for one moment of a several-moment --at.
std::string ShotPathFor(const std::string& path, const std::string& moment);

// Parses argv[1..]. On a bad command line returns nothing and sets `error` to
// one line saying what is wrong.
std::optional<Options> ParseCommandLine(const std::vector<std::string>& args, std::string& error);

const char* UsageText();

}  // namespace app

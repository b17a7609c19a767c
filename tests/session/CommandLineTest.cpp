// The options of the `stampede` executable: what is accepted and what is
// refused with a one-line reason.
#include <gtest/gtest.h>

#include "apps/CommandLine.h"

using app::Options;
using app::ParseCommandLine;

namespace {

TEST(CommandLine, AcceptedForms) {
    std::string error;
    auto o = ParseCommandLine(
        {"--headless", "--frames", "600", "--save", "/tmp/x.db", "--seed", "42", "--offline"},
        error);
    ASSERT_TRUE(o) << error;
    // Play is the mode when neither the save command nor help is given.
    EXPECT_EQ(o->mode, Options::Mode::Play);
    EXPECT_TRUE(o->headless && o->offline);
    EXPECT_EQ(o->frames, 600);
    EXPECT_EQ(o->savePath, "/tmp/x.db");
    EXPECT_EQ(o->seed, 42u);

    // One option fills two groups of settings: "analytics" sets the status of the analytics
    // service, while "fill" sets the fill rate of the ads. The frame count is there because
    // --headless alone is refused.
    o = ParseCommandLine({"--headless", "--frames", "1", "--ads", "analytics=3,fill=0.5"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->sim.analytics.status, 3);
    EXPECT_DOUBLE_EQ(o->sim.ads.fillRate, 0.5);

    // After the word save the arguments are collected as they stand, so "-3" is a value and not an
    // unknown option. The --save pair is still recognised and taken out of the list.
    o = ParseCommandLine({"save", "set", "stage", "int", "-3", "--save", "/tmp/s.db"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->mode, Options::Mode::Save);
    EXPECT_EQ(o->saveArgs, (std::vector<std::string>{"set", "stage", "int", "-3"}));
    EXPECT_EQ(o->savePath, "/tmp/s.db");

    // The --save option may also come before the command. Other options may not: the refused cases
    // include --headless in front of save.
    o = ParseCommandLine({"--save", "/tmp/s.db", "save", "list"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->saveArgs, (std::vector<std::string>{"list"}));

    // Zero is a valid frame count and must not be mistaken for one that was not given.
    o = ParseCommandLine({"--frames", "0", "--headless"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->frames, 0);

    o = ParseCommandLine({"--frames", "3", "--help"}, error);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->mode, Options::Mode::Help);

    o = ParseCommandLine({"--bot", "--screenshot", "out/s.png", "--at", "gates,ramp,failed",
                          "--shot-size", "1080x2340", "--safe-area", "44,34,0,0"},
                         error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->screenshotMoments, (std::vector<std::string>{"gates", "ramp", "failed"}));
    // The single field holds the first entry of the list.
    EXPECT_EQ(o->screenshotMoment, "gates");
    EXPECT_EQ(o->shotWidth, 1080);
    EXPECT_EQ(o->shotHeight, 2340);
    EXPECT_EQ(o->safeArea, (engine::ScreenInsets{44, 34, 0, 0}));
    // The moment goes in front of the extension: "out/s.png" with "ramp" gives "out/s-ramp.png".
    EXPECT_EQ(app::ShotPathFor("out/s.png", "ramp"), "out/s-ramp.png");
    // The only dot is in the directory name, so there is no extension to keep and the moment is
    // added at the end.
    EXPECT_EQ(app::ShotPathFor("out.d/s", "card"), "out.d/s-card");

    // No --frames is needed here, because --bot also satisfies what --headless asks for.
    o = ParseCommandLine({"--headless", "--bot", "--audio-out", "run.wav", "--mute"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->audioOut, "run.wav");
    EXPECT_TRUE(o->mute);

    // A window may record; the start-up times need no frame count headless.
    o = ParseCommandLine({"--bot", "--record", "w.rec", "--give-units", "700"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->recordPath, "w.rec");
    EXPECT_EQ(o->giveUnits, 700);
    // A recording plays back in the window as well as headless.
    o = ParseCommandLine({"--replay", "w.rec", "--save", "watched.db"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->replayPath, "w.rec");
    EXPECT_FALSE(o->headless);
    o = ParseCommandLine({"--headless", "--time-start"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->timeStart);

    o = ParseCommandLine({}, error);  // a window, until closed
    ASSERT_TRUE(o);
    EXPECT_FALSE(o->headless);
}

TEST(CommandLine, RefusedWithOneLine) {
    struct Case {
        std::vector<std::string> args;
        // A fragment of the expected message, so the wording around it can change freely.
        const char* reason;
    };
    // The frame counts cover a missing value, a word, a negative number, an explicit plus sign and
    // a number too large for 32 bits. The unit counts 0 and 100001 lie just outside the accepted
    // range of 1 to 100000. A replay takes its seed, ad settings, units and network from the
    // recording, so giving any of them as well is refused. That holds in either order, as the case
    // with --ads in front of --replay shows.
    const Case cases[] = {
        {{"--frames"}, "--frames needs a whole number"},
        {{"--frames", "ten"}, "--frames needs a whole number"},
        {{"--frames", "-1"}, "--frames needs a whole number"},
        {{"--frames", "+5"}, "--frames needs a whole number"},
        {{"--frames", "99999999999"}, "--frames needs a whole number"},
        {{"--frames", "5", "--frames", "6"}, "--frames is given twice"},
        {{"--seed", "1.5"}, "--seed needs a whole number"},
        {{"--save"}, "--save needs a file path"},
        {{"--save", ""}, "--save needs a file path"},
        {{"--save", "a", "--save", "b"}, "--save is given twice"},
        {{"--headless"}, "--headless needs --frames N"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"play"}, "unexpected argument play"},
        {{"--headless", "save", "list"}, "unexpected argument save"},
        {{"save"}, "save needs list"},
        {{"--ads", "fill=2"}, "--ads: "},
        {{"--ads", "nonsense"}, "--ads: "},
        {{"--ads"}, "--ads needs key=value settings"},
        {{"--safe-area", "44,34,0"}, "--safe-area needs four sizes"},
        {{"--safe-area", "44,-3,0,0"}, "--safe-area needs four sizes"},
        {{"--safe-area", "44,,0,0"}, "--safe-area needs four sizes"},
        {{"--shot-size", "1080"}, "--shot-size needs a size"},
        {{"--shot-size", "1080x2340"}, "--shot-size goes with --screenshot"},
        {{"--bot", "--screenshot", "a.png", "--at", "gates,bogus"}, "--at: bogus is not one of"},
        {{"--bot", "--screenshot", "a.png", "--at", "gates,"}, "--at needs seconds"},
        {{"--profile"}, "--profile needs a file path"},
        {{"--record", "a", "--record", "b"}, "--record is given twice"},
        {{"--headless", "--bot", "--record", "a", "--replay", "b"}, "cannot go together"},
        {{"--headless", "--replay", "a", "--seed", "3"}, "--replay brings its own seed"},
        {{"--replay", "a", "--ads", "fill=0.5"}, "--replay brings its own ad settings"},
        {{"--headless", "--ads", "seed=3", "--replay", "a"}, "--replay brings its own ad settings"},
        {{"--headless", "--replay", "a", "--offline"}, "--replay brings its own units and network"},
        {{"--headless", "--bot", "--replay", "a", "--give-units", "5"}, "--replay brings its own"},
        {{"--headless", "--threaded", "--bot", "--record", "a"}, "no --threaded"},
        {{"--headless", "--frames", "9", "--give-units", "5"}, "go with --bot"},
        {{"--bot", "--give-units", "0"}, "--give-units needs a whole number from 1"},
        {{"--bot", "--give-units", "100001"}, "--give-units needs a whole number from 1"},
        {{"--bot", "--give-units", "5", "--give-units", "6"}, "--give-units is given twice"},
        {{"--headless", "--bot", "--audio-out"}, "--audio-out needs a file path"},
        {{"--audio-out", "a.wav", "--bot"}, "--audio-out needs --headless"},
        {{"--headless", "--bot", "--audio-out", "a.wav", "--audio-out", "b.wav"},
         "--audio-out is given twice"},
    };
    for (const Case& c : cases) {
        // A new string for each case, so a message left over from the previous one cannot satisfy
        // the search.
        std::string error;
        // Labels the case by its first argument, so each case must have at least one.
        EXPECT_FALSE(ParseCommandLine(c.args, error)) << c.args[0];
        EXPECT_NE(error.find(c.reason), std::string::npos) << "got: " << error;
        // Each refusal must fit on one line, so the text may not contain a line break, not even at
        // its end.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

}  // namespace

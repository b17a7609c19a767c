// ValidateSceneText on garbage: always an answer, never a crash or a throw.
#include <random>

#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/data/JsonSceneSource.h"
#include "tests/data/TestComponents.h"

using namespace engine;

namespace {

// The fixture sets up no asset folder, so the sprite "coin" and the template "Gate" have no files
// behind them. The scene must be accepted all the same, on its text alone.
constexpr const char* kValid = R"({"objects": [
  {"name": "A", "layer": 1, "transform": {"localPosition": [1, 2, 3]},
   "components": [{"type": "Mover", "fields": {"Speed": 2, "prices": [1, 2], "range": {"min": 1},
                   "target": {"ref": "A/B"}, "tint": "#ff00ff", "icon": {"asset": "coin"}}}],
   "children": [{"name": "B"}, {"prefab": "Gate", "overrides": {".": {"Mover": {"lane": 3}}}}]}
]})";

// Puts all the openings before all the closings: "[" and "]" with depth 2 give "[[]]". With {"a":
// as the opening, the innermost key has no value, so that text is also malformed.
std::string Nested(const std::string& open, const std::string& close, int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}

// Depth 1 gives {"objects": [{"name": "n", "children": []}]}, and each further level goes into the
// innermost children list. The result is valid JSON with known keys, so a refusal has to come from
// its depth.
std::string DeepChildren(int depth) {
    std::string s = R"({"objects": [)";
    for (int i = 0; i < depth; ++i) s += R"({"name": "n", "children": [)";
    for (int i = 0; i < depth; ++i) s += "]}";
    return s + "]}";
}

class ValidateSceneTextTest : public ::testing::Test {
protected:
    Runtime rt;  // schemas are recorded with a Runtime around, as in the game
};

TEST_F(ValidateSceneTextTest, AcceptsAGoodScene) {
    std::string error;
    EXPECT_TRUE(ValidateSceneText(kValid, error)) << error;
}

TEST_F(ValidateSceneTextTest, RefusesGarbageWithAMessage) {
    // The inputs go from broken syntax to well-formed JSON with a wrong meaning. Some numbers sit
    // just past a limit: 1e39 fits a double but not a float, whose maximum is about 3.4e38, and
    // 1e400 fits neither. The deeply nested texts could exhaust the stack of a parser that
    // recurses without a limit.
    const std::vector<std::string> inputs = {
        "",
        " ",
        "null",
        "0",
        "\"objects\"",
        "{",
        "}",
        "[]",
        "{}",
        "{\"objects\": 5}",
        "{\"objects\": [5, null, \"x\", []]}",
        std::string("{\"objects\": [{\"name\": \"\0\"}]}", 27),
        "{\"objects\": [{\"name\": \"\xff\xfe\"}]}",
        "{\"objects\": [{\"layer\": 1e400}]}",
        "{\"objects\": [{\"layer\": -1}]}",
        "{\"objects\": [{\"layer\": 18446744073709551615}]}",
        "{\"objects\": [{\"components\": [{\"type\": \"Mover\", \"fields\": {\"prices\": "
        "[[[[1]]]]}}]}]}",
        "{\"objects\": [{\"components\": [{\"type\": \"Mover\", \"fields\": {\"Speed\": 1e39}}]}]}",
        "{\"objects\": [{\"components\": [{\"type\": \"Mover\", \"fields\": {\"target\": {\"ref\": "
        "1}}}]}]}",
        "{\"objects\": [{\"components\": [{\"type\": \"Mover\", \"fields\": {\"target\": {\"ref\": "
        "\"\"}}}]}]}",
        "{\"objects\": [{\"components\": [{\"type\": \"Mover\", \"fields\": {\"target\": {\"ref\": "
        "\"a\", "
        "\"prefab\": \"b\"}}}]}]}",
        "{\"objects\": [{\"prefab\": \"\"}]}",
        "{\"objects\": [{\"prefab\": \"a/../../b\"}]}",
        "{\"objects\": [{\"overrides\": {}}]}",
        "{\"objects\": [{\"prefab\": \"P\", \"overrides\": []}]}",
        "{\"objects\": [{\"transform\": {\"localRotation\": [0, 0, 0, 0]}}]}",
        "{\"objects\": [{\"transform\": {\"localEulerAngles\": [0, 0, 0], \"localRotation\": [0, "
        "0, 0, 1]}}]}",
        Nested("[", "]", 100000),
        Nested("{\"a\":", "}", 50000),
        DeepChildren(500),
        std::string(kValid).substr(0, 40),
    };
    for (const std::string& text : inputs) {
        std::string error;
        EXPECT_FALSE(ValidateSceneText(text, error)) << text.substr(0, 80);
        // rfind with position 0 can match only at the start, so the message must begin with
        // "<text>", the name used for input that has no file.
        EXPECT_EQ(error.rfind("<text>", 0), 0u)
            << "messages name the input: " << error.substr(0, 200);
    }
}

// The fixed seed repeats the same 3000 texts on each run, so a failure can be reproduced.
TEST_F(ValidateSceneTextTest, SurvivesMutationsOfAGoodScene) {
    std::mt19937 rng(1234);
    const std::string base = kValid;
    // Mostly characters with a meaning in JSON, plus 0xff, which cannot occur in valid UTF-8. The
    // "- 1" at each use leaves out the terminating zero.
    const char pieces[] = "{}[]\":,0-1e.\\ntfu\xff";
    for (int round = 0; round < 3000; ++round) {
        std::string text = base;
        int edits = 1 + static_cast<int>(rng() % 4);
        // Erasing may empty the text, and the loop must then stop, because the modulo by its size
        // would divide by zero.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            size_t at = rng() % text.size();
            switch (rng() % 3) {
                case 0:
                    text[at] = pieces[rng() % (sizeof pieces - 1)];
                    break;
                case 1:
                    // Removes one to eight characters. Near the end, erase takes just what is
                    // left.
                    text.erase(at, 1 + rng() % 8);
                    break;
                default:
                    text.insert(at, 1, pieces[rng() % (sizeof pieces - 1)]);
                    break;
            }
        }
        std::string error;
        bool ok = ValidateSceneText(text, error);
        // Some edits leave a valid scene, for example one digit swapped for another, so both
        // answers are fine. A refusal without a message is not.
        EXPECT_TRUE(ok || !error.empty()) << text;
    }
}

}  // namespace

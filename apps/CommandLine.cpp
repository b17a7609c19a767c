#include "apps/CommandLine.h"

#include <charconv>

namespace app {

namespace {

template <class T>
bool ParseNumber(const std::string& text, T& out) {
    if (text.empty() || text[0] == '+' || text[0] == '-') return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

const char* UsageText() {
    return "usage:\n"
           "  stampede [--headless] [--frames N] [--save PATH] [--seed N] [--offline]\n"
           "  stampede save list | get KEY | set KEY int|float|bool VALUE [--save PATH]\n"
           "  stampede --help\n"
           "\n"
           "  --headless    run without a window (60 frames per second of game time)\n"
           "  --frames N    stop after N frames (needed with --headless)\n"
           "  --save PATH   the save file (default $XDG_DATA_HOME/chibi-stampede/save.db)\n"
           "  --seed N      seed the random generator, for a repeatable run\n"
           "  --offline     report no network: the game pauses behind its alert\n"
           "  --ads K=V,... how the simulated services behave, for example\n"
           "                fill=0.5,latency=1,analytics=3 (keys: fill latency loadfail showfail\n"
           "                earlyclose watch autoclose seed analytics consent consentrequired\n"
           "                consentfail review)\n"
           "  save ...      list, read or write the values of a save\n";
}

std::optional<Options> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
    Options o;
    bool sawSave = false, sawFrames = false, sawSeed = false, sawAds = false;
    auto fail = [&](std::string what) {
        error = std::move(what);
        return std::nullopt;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string* {
            return i + 1 < args.size() ? &args[++i] : nullptr;
        };
        if (o.mode == Options::Mode::Save && a != "--save") {
            o.saveArgs.push_back(a);
        } else if (a == "--help" || a == "-h") {
            o.mode = Options::Mode::Help;
            return o;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--offline") {
            o.offline = true;
        } else if (a == "--save") {
            const std::string* v = value();
            if (!v || v->empty()) return fail("--save needs a file path");
            if (sawSave) return fail("--save is given twice");
            sawSave = true;
            o.savePath = *v;
        } else if (a == "--frames") {
            const std::string* v = value();
            int n = 0;
            if (!v || !ParseNumber(*v, n)) return fail("--frames needs a whole number of frames, 0 or more");
            if (sawFrames) return fail("--frames is given twice");
            sawFrames = true;
            o.frames = n;
        } else if (a == "--seed") {
            const std::string* v = value();
            std::uint64_t n = 0;
            if (!v || !ParseNumber(*v, n)) return fail("--seed needs a whole number, 0 or more");
            if (sawSeed) return fail("--seed is given twice");
            sawSeed = true;
            o.seed = n;
        } else if (a == "--ads") {
            const std::string* v = value();
            if (!v) return fail("--ads needs key=value settings");
            if (sawAds) return fail("--ads is given twice");
            sawAds = true;
            std::string why;
            if (!engine::ParseSimSettings(*v, o.sim, why)) return fail(why);
        } else if (a == "save" && o.mode == Options::Mode::Play && !o.headless && !sawFrames &&
                   !sawSeed && !o.offline && !sawAds) {
            o.mode = Options::Mode::Save;
        } else if (!a.empty() && a[0] == '-') {
            return fail("unknown option " + a);
        } else {
            return fail("unexpected argument " + a);
        }
    }
    if (o.mode == Options::Mode::Play && o.headless && !o.frames)
        return fail("--headless needs --frames N");
    if (o.mode == Options::Mode::Save && o.saveArgs.empty())
        return fail("save needs list, get KEY or set KEY int|float|bool VALUE");
    return o;
}

}  // namespace app

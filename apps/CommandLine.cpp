/*
 * Turns the program's arguments into one Options value or a one-line refusal. A single pass checks
 * each option's value as it is read and stores it; a row of checks after the pass then compares
 * options with each other, since they may come in different orders. The first problem found ends
 * the parse, so only that one is reported. The word "save" switches the pass to collecting words
 * for the save command instead of reading them as options. ShotPathFor stands apart from parsing:
 * the play loop calls it when one run saves several pictures.
 */
#include "apps/CommandLine.h"

#include <charconv>

namespace app {

namespace {

// The whole text must be one number that fits T: "12x" stops before its end, " 5" does not start
// with a digit, and a value too big for T sets ec. For a float, from_chars also reads "nan" and
// "inf", so callers with a float need a range test that refuses both.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    // from_chars would take a minus sign for int and float; refusing it here means callers need no
    // test for negative values.
    if (text.empty() || text[0] == '+' || text[0] == '-') return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// MomentNamed in PlayCommand.cpp must know the same names: it turns a name it does not know into
// Gates, so one added only here would take its picture at the wrong moment.
bool IsMoment(const std::string& m) {
    for (const char* k : {"gates", "fight", "walls", "ramp", "card", "failed"})
        if (m == k) return true;
    return false;
}

// "a,b,c" into its parts; an empty part makes it fail.
bool SplitList(const std::string& text, std::vector<std::string>& out) {
    // On failure `out` keeps the parts found so far, so use it only after a true result, which
    // also promises at least one part.
    out.clear();
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        std::string part =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Catches "", "a,,b" and "a,". In the last, start becomes 2, the text's length, where
        // substr still gives an empty string rather than throwing.
        if (part.empty()) return false;
        out.push_back(part);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

}  // namespace

std::string ShotPathFor(const std::string& path, const std::string& moment) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder, not to an extension: "shots.d/run" with
    // "gates" becomes "shots.d/run-gates". Otherwise the last dot counts, so "out/run.v2.png"
    // becomes "out/run.v2-gates.png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + "-" + moment;
    return path.substr(0, dot) + "-" + moment + path.substr(dot);
}

// The parser does not use this text, so an option, default or limit changed there must be changed
// here by hand. It is one string literal, valid for the whole run; the caller frees nothing.
const char* UsageText() {
    return "usage:\n"
           "  stampede [--headless] [--frames N] [--save PATH] [--seed N] [--offline]\n"
           "  stampede save list | get KEY | set KEY int|float|bool VALUE [--force] [--save PATH]\n"
           "  stampede --help\n"
           "\n"
           "  --headless    run without a window (60 frames per second of game time)\n"
           "  --frames N    stop after N frames (needed with --headless)\n"
           "  --threaded    with --headless: the simulated services answer from their worker\n"
           "                thread and scenes load on a worker thread, as in the window\n"
           "  --save PATH   the save file (default $XDG_DATA_HOME/chibi-stampede/save.db)\n"
           "  --seed N      seed the random generator, for a repeatable run\n"
           "  --offline     report no network: the game pauses behind its alert\n"
           "  --ads K=V,... how the simulated services behave, for example\n"
           "                fill=0.5,latency=1,analytics=3 (keys: fill latency loadfail showfail\n"
           "                earlyclose watch autoclose seed analytics consent consentrequired\n"
           "                consentfail review)\n"
           "  save ...      list, read or write the values of a save; set refuses a value\n"
           "                the game would not read as given unless --force\n"
           "  --window WxH  the window's size in points (default 540x960)\n"
           "  --fps         show the frame-rate counter and a frame-time graph (the worst\n"
           "                frame of the last second in red)\n"
           "  --screenshot PATH --at SECONDS\n"
           "                save one PNG after that much game time, then exit; with --bot,\n"
           "                --at gates|fight|walls|ramp|card|failed takes it when the run gets\n"
           "                there; several moments, comma-separated, save one PNG each\n"
           "                (the game steps 1/60 s a frame, as fast as the machine goes)\n"
           "  --shot-size WxH  the screenshot's size (drawn off screen; keep the window's shape)\n"
           "  --safe-area T,B,L,R  window points kept clear at the top, bottom, left, right\n"
           "  --bot         the bot plays, through the pointer, and prints one line per stage\n"
           "  --stages N    the bot stops after N stage attempts (default 1 headless)\n"
           "  --json        the bot's lines as JSON objects\n"
           "  --watch-ads   the bot watches the rewarded ads it is offered\n"
           "  --profile FILE.json\n"
           "                write each frame's stages as trace events (chrome://tracing, "
           "Perfetto)\n"
           "  --give-units N  with --bot: the crowd gets N more units before the first start\n"
           "                line (big crowds for frame benchmarks)\n"
           "  --record FILE write the seed, the save's starting values and every input by\n"
           "                frame (pointer, frame time, screen, network, pauses), headless or\n"
           "                in the window (which then runs its services on game time)\n"
           "  --replay FILE play a recording back, with the ad settings it was made with;\n"
           "                refused when it does not fit this build or ends another way. In\n"
           "                the window it plays at the recorded screen size, fitted; the\n"
           "                mouse and focus have no say, Esc or closing the window stops it\n"
           "  --time-start  print the time from start to the first frame and to the main\n"
           "                menu's first frame (drawn, in the window), then quit\n"
           "  --audio-out FILE.wav\n"
           "                with --headless, write everything the run played (16-bit, 44.1 kHz)\n"
           "  --mute        no sound or music for this run\n";
}

std::optional<Options> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
    Options o;
    // These tell "given" from "left at its default": --window 540x960 stores the same numbers as
    // no --window at all. Options without a flag here either may be repeated or show it by their
    // own value, such as a path that is no longer empty.
    bool sawSave = false, sawFrames = false, sawSeed = false, sawAds = false;
    bool sawWindow = false, sawShot = false, sawAt = false, sawShotSize = false, sawSafe = false;
    // Sets `error` and hands back nullopt, so that each refusal is a single return statement. On
    // success `error` is left as the caller passed it.
    auto fail = [&](std::string what) {
        error = std::move(what);
        return std::nullopt;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i past it, so the loop does not read it again as an
        // option. It gives null at the end of the line. `a` was bound before the move and still
        // names the option.
        auto value = [&]() -> const std::string* {
            return i + 1 < args.size() ? &args[++i] : nullptr;
        };
        // Must come first: after "save", words such as --force or --help, or a value of -5, belong
        // to the save command. Only --save is still read here, so "save list --save a.db" gives
        // saveArgs {list} and savePath "a.db".
        if (o.mode == Options::Mode::Save && a != "--save") {
            o.saveArgs.push_back(a);
        } else if (a == "--help" || a == "-h") {
            // Returns at once, so later arguments and the checks after the loop cannot refuse it;
            // a mistake before it is still reported.
            o.mode = Options::Mode::Help;
            return o;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--offline") {
            o.offline = true;
        } else if (a == "--save") {
            const std::string* v = value();
            // An empty path is refused because an empty savePath means the default save.
            if (!v || v->empty()) return fail("--save needs a file path");
            if (sawSave) return fail("--save is given twice");
            sawSave = true;
            o.savePath = *v;
        } else if (a == "--frames") {
            const std::string* v = value();
            int n = 0;
            // 0 is accepted and differs from not given, since o.frames is an optional. A count too
            // large for an int is refused.
            if (!v || !ParseNumber(*v, n))
                return fail("--frames needs a whole number of frames, 0 or more");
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
        } else if (a == "--window") {
            const std::string* v = value();
            // A missing value gives npos here, and the test below checks v before using it.
            // "540x960" splits at 3 into "540" and "960"; "540x960x2" leaves "960x2", which
            // ParseNumber refuses.
            size_t x = v ? v->find('x') : std::string::npos;
            int w = 0, h = 0;
            if (!v || x == std::string::npos || !ParseNumber(v->substr(0, x), w) ||
                !ParseNumber(v->substr(x + 1), h) || w < 90 || h < 160 || w > 16384 || h > 16384)
                return fail("--window needs a size WxH, for example 540x960 (at least 90x160)");
            if (sawWindow) return fail("--window is given twice");
            sawWindow = true;
            o.windowWidth = w;
            o.windowHeight = h;
        } else if (a == "--fps") {
            o.fps = true;
        } else if (a == "--screenshot") {
            const std::string* v = value();
            if (!v || v->empty()) return fail("--screenshot needs a file path");
            if (sawShot) return fail("--screenshot is given twice");
            sawShot = true;
            o.screenshotPath = *v;
        } else if (a == "--at") {
            const std::string* v = value();
            if (!v) return fail("--at needs seconds of game time");
            if (sawAt) return fail("--at is given twice");
            sawAt = true;
            std::vector<std::string> moments;
            // The first part decides how the value is read. "gates,3" is a list and fails naming
            // 3; "3,gates" and "gates," are tried as a number and get the general message.
            if (SplitList(*v, moments) && IsMoment(moments[0])) {
                for (const std::string& m : moments)
                    if (!IsMoment(m))
                        return fail("--at: " + m +
                                    " is not one of gates|fight|walls|ramp|card|failed");
                // A non-empty screenshotMoment marks a run that waits for moments; the list is
                // filled even for one name. With a time both stay empty, and the play loop then
                // goes by screenshotAt.
                o.screenshotMoment = moments[0];
                o.screenshotMoments = moments;
            } else {
                float t = 0;
                // Written as !(t >= 0) because "nan" parses and is false in every comparison; t <
                // 0 would let it through. "inf" fails the upper limit.
                if (!ParseNumber(*v, t) || !(t >= 0) || t > 86400)
                    return fail(
                        "--at needs seconds of game time (0 or more) or "
                        "gates|fight|walls|ramp|card|failed");
                o.screenshotAt = t;
            }
        } else if (a == "--shot-size") {
            const std::string* v = value();
            size_t x = v ? v->find('x') : std::string::npos;
            int w = 0, h = 0;
            // Read as --window is, with the same smallest size but at most 8192 a side.
            if (!v || x == std::string::npos || !ParseNumber(v->substr(0, x), w) ||
                !ParseNumber(v->substr(x + 1), h) || w < 90 || h < 160 || w > 8192 || h > 8192)
                return fail(
                    "--shot-size needs a size WxH, for example 1080x2340 (at most 8192x8192)");
            if (sawShotSize) return fail("--shot-size is given twice");
            sawShotSize = true;
            o.shotWidth = w;
            o.shotHeight = h;
        } else if (a == "--safe-area") {
            const std::string* v = value();
            std::vector<std::string> parts;
            float in[4] = {0, 0, 0, 0};
            // The count is checked before parts[k] is read, and the loop stops at the first bad
            // part. "nan" fails the <= 4096 test. The order typed is kept: "44,34,0,0" is 44 at
            // the top and 34 at the bottom.
            bool good = v && SplitList(*v, parts) && parts.size() == 4;
            for (size_t k = 0; good && k < 4; ++k)
                good = ParseNumber(parts[k], in[k]) && in[k] <= 4096;
            if (!good)
                return fail(
                    "--safe-area needs four sizes T,B,L,R in points, for example 44,34,0,0");
            if (sawSafe) return fail("--safe-area is given twice");
            sawSafe = true;
            o.safeArea = {in[0], in[1], in[2], in[3]};
        } else if (a == "--bot") {
            o.bot = true;
        } else if (a == "--stages") {
            const std::string* v = value();
            int n = 0;
            if (!v || !ParseNumber(*v, n) || n < 1)
                return fail("--stages needs a whole number, 1 or more");
            // Asks whether the optional holds a value, not whether the number is nonzero.
            if (o.stages) return fail("--stages is given twice");
            o.stages = n;
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "--threaded") {
            o.threaded = true;
        } else if (a == "--watch-ads") {
            o.watchAds = true;
        } else if (a == "--give-units") {
            const std::string* v = value();
            int n = 0;
            if (!v || !ParseNumber(*v, n) || n < 1 || n > 100000)
                return fail("--give-units needs a whole number from 1 to 100000");
            // 0 stands for not given, which works because the smallest number accepted is 1.
            if (o.giveUnits) return fail("--give-units is given twice");
            o.giveUnits = n;
        } else if (a == "--time-start") {
            o.timeStart = true;
        } else if (a == "--profile" || a == "--record" || a == "--replay") {
            // The three options share one set of checks through a reference to the field each one
            // fills. A non-empty field means already given, which holds because empty paths are
            // refused.
            std::string& path = a == "--profile"  ? o.profilePath
                                : a == "--record" ? o.recordPath
                                                  : o.replayPath;
            const std::string* v = value();
            if (!v || v->empty()) return fail(a + " needs a file path");
            if (!path.empty()) return fail(a + " is given twice");
            path = *v;
        } else if (a == "--audio-out") {
            const std::string* v = value();
            if (!v || v->empty()) return fail("--audio-out needs a file path");
            if (!o.audioOut.empty()) return fail("--audio-out is given twice");
            o.audioOut = *v;
        } else if (a == "--mute") {
            o.mute = true;
        } else if (a == "save" && o.mode == Options::Mode::Play && !o.headless && !sawFrames &&
                   !sawSeed && !o.offline && !sawAds) {
            o.mode = Options::Mode::Save;
        } else if (!a.empty() && a[0] == '-') {
            return fail("unknown option " + a);
        } else {
            return fail("unexpected argument " + a);
        }
    }
    // A headless run has no window to close, so something must end it: a frame count, the bot's
    // stages, a recording's length or the main menu. If the menu never comes, --time-start alone
    // stops after 1 x 60 x 240 = 14400 frames.
    if (o.mode == Options::Mode::Play && o.headless && !o.frames && !o.bot &&
        o.replayPath.empty() && !o.timeStart)
        return fail("--headless needs --frames N (or --bot)");
    if (o.threaded && !o.headless) return fail("--threaded goes with --headless");
    // True when exactly one of the two was given.
    if (sawShot != sawAt) return fail("--screenshot and --at go together");
    if (sawShotSize && !sawShot) return fail("--shot-size goes with --screenshot");
    if (sawShot && o.headless) return fail("--screenshot needs the window (not --headless)");
    // The play loop asks the bot whether a moment is reached and drives it only with --bot. A time
    // needs no bot, so "--at 5" passes.
    if (!o.screenshotMoment.empty() && !o.bot)
        return fail("--at " + o.screenshotMoment + " needs --bot");
    if ((o.stages || o.json || o.watchAds || o.giveUnits) && !o.bot)
        return fail("--stages, --json, --watch-ads and --give-units go with --bot");
    // A replay's final save is compared with the recorded one, so options that would steer the run
    // elsewhere are refused, here and in the checks on --ads and --seed.
    if (!o.replayPath.empty() && (o.giveUnits || o.offline))
        return fail("--replay brings its own units and network: no --give-units or --offline");
    // o.sim holds settings whether or not --ads came, so only the flag can tell.
    if (!o.replayPath.empty() && sawAds)
        return fail("--replay brings its own ad settings (those it was recorded with): no --ads");
    if (!o.recordPath.empty() && o.threaded)
        return fail("--record runs on the main loop (no --threaded), so that it replays");
    if (!o.recordPath.empty() && !o.replayPath.empty())
        return fail("--record and --replay cannot go together");
    if (!o.replayPath.empty() && sawSeed)
        return fail("--replay brings its own seed: no --seed with it");
    if (!o.audioOut.empty() && !o.headless)
        return fail("--audio-out needs --headless (a window plays to the sound card)");
    // Only the presence of words is checked; whether they make a valid command is not decided
    // here.
    if (o.mode == Options::Mode::Save && o.saveArgs.empty())
        return fail("save needs list, get KEY or set KEY int|float|bool VALUE");
    return o;
}

}  // namespace app

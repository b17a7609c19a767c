/*
 * Captures the inputs of a run frame by frame, keeps them as checksummed text, and feeds them back
 * so the run can be repeated and its final save compared. InputRecorder brackets a frame with
 * BeforeFrame and AfterFrame and logs a value when it differs from the last one; InputPlayer walks
 * the same list with the same pair of calls. WriteRecording and ReadRecording have to agree line
 * by line, and floats travel as bit patterns so nothing is rounded. LoadRecordingForThisBuild also
 * refuses a recording whose asset fingerprint differs from the one computed here.
 */
#include "apps/Replay.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <type_traits>

#include "engine/core/Runtime.h"
#include "engine/data/Resources.h"
#include "engine/platform/system/AssetFiles.h"
#include "game/crowd/ChibiManager.h"
#include "game/session/GameManager.h"

namespace app {

namespace {

constexpr const char* kMagic = "stampede-replay 3";
// The format before the ad settings were kept: read, with the default ones.
constexpr const char* kMagicNoAds = "stampede-replay 2";
// The fingerprint's own start, left as it was when the format moved on: it
// tells game data apart, and the committed recordings must keep matching.
constexpr const char* kFingerprintSalt = "stampede-replay 2";

// FNV-1a order: xor the byte in, then multiply, wrapping modulo 2^64. Passing an earlier result as
// h continues that hash over another buffer. Changing the start value or the multiplier would
// invalidate the checksum and fingerprint of existing recordings.
uint64_t Fnv(const char* data, size_t n, uint64_t h = 1469598103934665603ull) {
    for (size_t i = 0; i < n; ++i) {
        // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which
        // would give another hash on such platforms.
        h ^= static_cast<unsigned char>(data[i]);
        h *= 1099511628211ull;
    }
    return h;
}

// Copying the bytes is the defined way to see a float's representation; 1.0f gives 3f800000.
// FromBits undoes it exactly, including for negative zero and NaN.
uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}
float FromBits(uint32_t b) {
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

// Positions are compared by bits, so an unchanged NaN counts as equal and 0 differs from -0.
bool Same(const engine::PointerState& a, const engine::PointerState& b) {
    return a.down == b.down && a.held == b.held && a.up == b.up &&
           Bits(a.position.x) == Bits(b.position.x) && Bits(a.position.y) == Bits(b.position.y);
}

// The type word is part of the text, so int 1 and bool 1 stay distinct. SaveDifference relies on
// this: equal text means the same type and the same bits.
std::string ValueText(const engine::SaveValue& v) {
    char buf[32];
    if (auto* i = std::get_if<int32_t>(&v)) {
        std::snprintf(buf, sizeof buf, "int %" PRId32, *i);
    } else if (auto* f = std::get_if<float>(&v)) {
        std::snprintf(buf, sizeof buf, "float %08" PRIx32, Bits(*f));
    } else {
        std::snprintf(buf, sizeof buf, "bool %d", std::get<bool>(v) ? 1 : 0);
    }
    return buf;
}

// The length before the colon lets a key contain spaces and colons: key "a:b" with the integer 5
// becomes "3:a:b int 5".
void WriteSave(std::string& out, const char* name, const std::vector<engine::SaveEntry>& save) {
    out += std::string(name) + " " + std::to_string(save.size()) + "\n";
    for (const engine::SaveEntry& e : save)
        out += std::to_string(e.key.size()) + ":" + e.key + " " + ValueText(e.value) + "\n";
}

// A line reader that knows where it is, for the refusal messages.
struct Lines {
    std::istringstream in;
    // Counts only lines really read, so after the end of the text a message names the last line
    // there was.
    int number = 0;
    bool Next(std::string& line) {
        if (!std::getline(in, line)) return false;
        ++number;
        return true;
    }
};

// Reads back what WriteSave wrote, appending to out. On failure out keeps the entries parsed so
// far, and ReadRecording then drops the whole Recording.
bool ReadSave(Lines& lines, const char* name, std::vector<engine::SaveEntry>& out,
              std::string& error) {
    std::string line;
    size_t count = 0;
    char tag[16];
    if (!lines.Next(line) || std::sscanf(line.c_str(), "%15s %zu", tag, &count) != 2 ||
        std::strcmp(tag, name) != 0 || count > 1000000) {
        error =
            std::string("expected the ") + name + " values at line " + std::to_string(lines.number);
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        if (!lines.Next(line)) {
            error = "the file ends inside the " + std::string(name) + " values";
            return false;
        }
        // The first colon ends the length, whatever colons the key holds. For "3:a:b int 5" colon
        // is 1 and length 3, so the space must be at index 5, the key is the three characters from
        // index 2, and the value starts at index 6.
        size_t colon = line.find(':');
        size_t length = 0;
        bool ok = colon != std::string::npos && colon > 0 &&
                  std::sscanf(line.substr(0, colon).c_str(), "%zu", &length) == 1 &&
                  colon + 1 + length < line.size() && line[colon + 1 + length] == ' ';
        if (ok) {
            engine::SaveEntry e;
            e.key = line.substr(colon + 1, length);
            const std::string rest = line.substr(colon + 2 + length);
            int32_t n;
            uint32_t bits;
            int flag;
            char end;
            // The trailing %c catches leftovers: "int 5" converts one item, "int 5x" converts two
            // and is refused. The literal type word makes the other patterns fail on their first
            // letter.
            if (std::sscanf(rest.c_str(), "int %" SCNd32 "%c", &n, &end) == 1) {
                e.value = n;
            } else if (std::sscanf(rest.c_str(), "float %8" SCNx32 "%c", &bits, &end) == 1) {
                e.value = FromBits(bits);
            } else if (std::sscanf(rest.c_str(), "bool %d%c", &flag, &end) == 1 &&
                       (flag == 0 || flag == 1)) {
                e.value = flag == 1;
            } else {
                ok = false;
            }
            if (ok) out.push_back(std::move(e));
        }
        if (!ok) {
            error = "unreadable save value at line " + std::to_string(lines.number);
            return false;
        }
    }
    return true;
}

}  // namespace

// Runs one hash through the salt, then each path and its contents, so renaming an asset counts as
// well as editing it. The result has no spaces and is 23 characters long, which fits the single
// word ReadRecording takes from the build line.
std::string ReplayFingerprint() {
    // Every asset file, in path order: stages, tables and scenes drive the run.
    const std::string root = engine::Resources::Root();
    uint64_t h = Fnv(kFingerprintSalt, std::strlen(kFingerprintSalt));
    std::string bytes;
    for (const std::string& rel : engine::ListAssetFiles(root, "")) {
        h = Fnv(rel.data(), rel.size(), h);
        // A file that cannot be read counts by its name alone.
        if (engine::ReadAssetFile(root, rel, bytes) == engine::AssetFileStatus::Read)
            h = Fnv(bytes.data(), bytes.size(), h);
    }
    char out[32];
    std::snprintf(out, sizeof out, "assets-%016" PRIx64, h);
    return out;
}

namespace {

// Writes the frame, the kind and the payload. A pointer pressed and held at (1, 2) in frame 12
// becomes "12 pointer 110 3f800000 40000000". The longest form, a screen line, stays under 90
// characters, so n never passes the buffer.
void WriteInput(std::string& out, const RecordedInput& in) {
    char buf[128];
    int n = 0;
    if (auto* p = std::get_if<engine::PointerState>(&in.what)) {
        n = std::snprintf(buf, sizeof buf, "%" PRIu64 " pointer %d%d%d %08" PRIx32 " %08" PRIx32,
                          in.frame, p->down, p->held, p->up, Bits(p->position.x),
                          Bits(p->position.y));
    } else if (auto* d = std::get_if<DeltaChange>(&in.what)) {
        n = std::snprintf(buf, sizeof buf, "%" PRIu64 " delta %08" PRIx32, in.frame,
                          Bits(d->seconds));
    } else if (auto* s = std::get_if<ScreenChange>(&in.what)) {
        n = std::snprintf(buf, sizeof buf,
                          "%" PRIu64 " screen %d %d %08" PRIx32 " %08" PRIx32 " %08" PRIx32
                          " %08" PRIx32,
                          in.frame, s->width, s->height, Bits(s->safeArea.x), Bits(s->safeArea.y),
                          Bits(s->safeArea.width), Bits(s->safeArea.height));
    } else if (auto* net = std::get_if<NetworkChange>(&in.what)) {
        n = std::snprintf(buf, sizeof buf, "%" PRIu64 " network %d", in.frame,
                          static_cast<int>(net->reachability));
    } else if (auto* z = std::get_if<PauseChange>(&in.what)) {
        n = std::snprintf(buf, sizeof buf, "%" PRIu64 " pause %d", in.frame, z->paused ? 1 : 0);
    } else {
        // Whatever is left must be UnitsGiven, as std::get throws for anything else. A new kind of
        // input needs its own branch here, in ReadInput and in InputPlayer::BeforeFrame.
        n = std::snprintf(buf, sizeof buf, "%" PRIu64 " units %d", in.frame,
                          std::get<UnitsGiven>(in.what).units);
    }
    out.append(buf, size_t(n));
    out += '\n';
}

// One input line; false when it is not one this format knows.
bool ReadInput(const std::string& line, RecordedInput& in) {
    char kind[16];
    int used = 0;
    // %n stores how many characters were consumed and is not counted in the result, hence 2. For
    // "12 delta 3f800000" used is 9, so rest starts at the payload.
    if (std::sscanf(line.c_str(), "%" SCNu64 " %15s %n", &in.frame, kind, &used) != 2) return false;
    const char* rest = line.c_str() + used;
    char end;
    if (std::strcmp(kind, "pointer") == 0) {
        int down, held, up;
        uint32_t x, y;
        // %1d takes one digit at a time, splitting "110" into 1, 1 and 0. Exactly five conversions
        // means nothing follows the position.
        if (std::sscanf(rest, "%1d%1d%1d %8" SCNx32 " %8" SCNx32 "%c", &down, &held, &up, &x, &y,
                        &end) != 5 ||
            down < 0 || down > 1 || held < 0 || held > 1 || up < 0 || up > 1)
            return false;
        in.what = engine::PointerState{down == 1, held == 1, up == 1, {FromBits(x), FromBits(y)}};
        return true;
    }
    if (std::strcmp(kind, "delta") == 0) {
        uint32_t bits;
        if (std::sscanf(rest, "%8" SCNx32 "%c", &bits, &end) != 1) return false;
        const float seconds = FromBits(bits);
        if (!(seconds > 0 && seconds <= 1)) return false;  // also refuses NaN
        in.what = DeltaChange{seconds};
        return true;
    }
    if (std::strcmp(kind, "screen") == 0) {
        ScreenChange s;
        uint32_t x, y, w, h;
        if (std::sscanf(rest, "%d %d %8" SCNx32 " %8" SCNx32 " %8" SCNx32 " %8" SCNx32 "%c",
                        &s.width, &s.height, &x, &y, &w, &h, &end) != 6 ||
            s.width <= 0 || s.height <= 0 || s.width > 65536 || s.height > 65536)
            return false;
        s.safeArea = {FromBits(x), FromBits(y), FromBits(w), FromBits(h)};
        in.what = s;
        return true;
    }
    // The remaining kinds all carry one integer, so it is parsed before the kind is looked at. An
    // unknown kind or a value out of range falls through to the final false.
    int value;
    if (std::sscanf(rest, "%d%c", &value, &end) != 1) return false;
    // The range is checked before the cast, so only 0, 1 and 2 become a NetworkReachability.
    if (std::strcmp(kind, "network") == 0 && value >= 0 && value <= 2) {
        in.what = NetworkChange{static_cast<engine::NetworkReachability>(value)};
        return true;
    }
    if (std::strcmp(kind, "pause") == 0 && (value == 0 || value == 1)) {
        in.what = PauseChange{value == 1};
        return true;
    }
    if (std::strcmp(kind, "units") == 0 && value > 0 && value <= 100000) {
        in.what = UnitsGiven{value};
        return true;
    }
    return false;
}

}  // namespace

// The order of the sections is the format: ReadRecording expects them in this sequence and has no
// way to skip one.
std::string WriteRecording(const Recording& r) {
    std::string out = std::string(kMagic) + "\n";
    out += "build " + r.fingerprint + "\n";
    out += "seed " + std::to_string(r.seed) + "\n";
    out += "ads " + engine::FormatSimSettings(r.sim) + "\n";
    WriteSave(out, "start", r.startSave);
    out += "inputs " + std::to_string(r.inputs.size()) + "\n";
    for (const RecordedInput& in : r.inputs) WriteInput(out, in);
    out += "frames " + std::to_string(r.frames) + "\n";
    WriteSave(out, "end", r.endSave);
    char buf[32];
    // The hash covers everything up to the check line, including the newline before it.
    // ReadRecording hashes the same span, up to where its "check " begins.
    std::snprintf(buf, sizeof buf, "check %016" PRIx64 "\n", Fnv(out.data(), out.size()));
    return out + buf;
}

std::optional<Recording> ReadRecording(const std::string& text, std::string& error) {
    // The checksum first: any damage anywhere refuses the whole file.
    const size_t checkAt = text.rfind("check ");
    uint64_t check = 0;
    // The version must be followed by a newline or the end of the text, so "stampede-replay 30" is
    // not taken for version 3.
    auto startsWith = [&](const char* magic) {
        const size_t n = std::strlen(magic);
        return text.compare(0, n, magic) == 0 && (text.size() == n || text[n] == '\n');
    };
    const bool withAds = startsWith(kMagic);
    if (!withAds && !startsWith(kMagicNoAds)) {
        error = "not a stampede recording (or of another format version)";
        return std::nullopt;
    }
    // The last "check " counts only at the start of a line. The npos test has to come first, since
    // the later ones index the text with checkAt.
    if (checkAt == std::string::npos || (checkAt > 0 && text[checkAt - 1] != '\n') ||
        std::sscanf(text.c_str() + checkAt, "check %16" SCNx64, &check) != 1 ||
        check != Fnv(text.data(), checkAt)) {
        error = "the recording is damaged or cut short (its checksum does not match)";
        return std::nullopt;
    }
    Recording r;
    Lines lines{std::istringstream(text.substr(0, checkAt))};
    std::string line;
    lines.Next(line);  // the magic, checked above
    char word[80];
    size_t count = 0;
    // Sets the message and yields nullopt, so each parse step can refuse in a single return.
    auto bad = [&](const char* what) {
        error = std::string("expected ") + what + " at line " + std::to_string(lines.number);
        return std::nullopt;
    };
    if (!lines.Next(line) || std::sscanf(line.c_str(), "build %79s", word) != 1)
        return bad("the build");
    r.fingerprint = word;
    if (!lines.Next(line) || std::sscanf(line.c_str(), "seed %" SCNu64, &r.seed) != 1)
        return bad("the seed");
    // The older format has no such line, so r.sim keeps the values Recording starts with and the
    // next line read is the start save.
    if (withAds) {
        if (!lines.Next(line) || line.compare(0, 4, "ads ") != 0) return bad("the ad settings");
        std::string why;
        if (!engine::ParseSimSettings(std::string_view(line).substr(4), r.sim, why)) {
            error =
                "unreadable ad settings at line " + std::to_string(lines.number) + " (" + why + ")";
            return std::nullopt;
        }
    }
    if (!ReadSave(lines, "start", r.startSave, error)) return std::nullopt;
    if (!lines.Next(line) || std::sscanf(line.c_str(), "inputs %zu", &count) != 1 ||
        count > 100000000)
        return bad("the inputs");
    // The count comes from the file, so the reservation is capped at 1048576 entries; a longer
    // list still loads, growing as it goes.
    r.inputs.reserve(std::min<size_t>(count, 1 << 20));
    // Several inputs may share a frame, but the frame may never go down. InputPlayer advances only
    // on an exact frame match, so an entry behind the current frame would block all those after
    // it.
    for (size_t i = 0; i < count; ++i) {
        RecordedInput in;
        if (!lines.Next(line) || !ReadInput(line, in) ||
            (!r.inputs.empty() && in.frame < r.inputs.back().frame))
            return bad("an input in frame order");
        r.inputs.push_back(in);
    }
    // Frames count from zero: with 100 frames the last input can belong to frame 99 at most.
    if (!lines.Next(line) || std::sscanf(line.c_str(), "frames %" SCNu64, &r.frames) != 1 ||
        (!r.inputs.empty() && r.inputs.back().frame >= r.frames))
        return bad("the frame count");
    if (!ReadSave(lines, "end", r.endSave, error)) return std::nullopt;
    return r;
}

bool SaveRecording(const std::string& path, const Recording& r, std::string& error) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    const std::string text = WriteRecording(r);
    f.write(text.data(), std::streamsize(text.size()));
    // Closing flushes the buffer, so a write that fails only then still shows in the test below. A
    // failed open leaves the stream in the same failed state and gets the same message.
    f.close();
    if (!f) error = "cannot write the recording to " + path;
    return bool(f);
}

std::optional<Recording> LoadRecording(const std::string& path, std::string& error) {
    // Binary mode, as in SaveRecording: translated line endings would change the bytes the
    // checksum was taken over.
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot read the recording " + path;
        return std::nullopt;
    }
    std::ostringstream all;
    all << f.rdbuf();
    std::optional<Recording> r = ReadRecording(all.str(), error);
    if (!r) error = path + ": " + error;
    return r;
}

// Compares entry by entry, so both lists must be in the same key order. Returns the first
// difference, or an empty string when there is none.
std::string SaveDifference(const std::vector<engine::SaveEntry>& want,
                           const std::vector<engine::SaveEntry>& got) {
    for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
        if (i >= want.size()) return "the save has an extra key " + got[i].key;
        if (i >= got.size()) return "the save lacks the key " + want[i].key;
        // With sorted lists the smaller key is the one the other side lacks: wanting a, c and
        // getting a, b, c stops at c against b and names b.
        if (want[i].key != got[i].key)
            return "the save's keys differ at " + std::min(want[i].key, got[i].key);
        if (ValueText(want[i].value) != ValueText(got[i].value))
            return want[i].key + " is " + ValueText(got[i].value) + ", the recording ended with " +
                   ValueText(want[i].value);
    }
    return "";
}

std::optional<Recording> LoadRecordingForThisBuild(const std::string& path, std::string& error) {
    std::optional<Recording> r = LoadRecording(path, error);
    if (!r) return r;
    const std::string here = ReplayFingerprint();
    if (r->fingerprint != here) {
        error = path + " was recorded with other game data (" + r->fingerprint +
                ", this build has " + here + "); refused";
        return std::nullopt;
    }
    return r;
}

// All values go into one batch and one commit, whose result is returned. An empty list succeeds
// without touching the store.
bool FillStore(engine::KeyValueStore& store, const std::vector<engine::SaveEntry>& values) {
    if (values.empty()) return true;
    engine::SaveBatch batch;
    for (const engine::SaveEntry& e : values) batch.Set(e.key, e.value);
    return store.Commit(batch);
}

// Returns false without adding units unless both objects exist, State is unset and the crowd has
// someone in it.
bool GiveCrowdUnits(int units) {
    // Before the start line: the crowd stands and the run has not begun.
    game::ChibiManager* crowd = game::ChibiManager::Existing();
    const game::GameManager* manager = game::GameManager::Existing();
    if (!crowd || !manager || manager->State || crowd->ChibiCount.Value() <= 0) return false;
    crowd->CreateChibi(units);
    return true;
}

// The pointer found here is the baseline and is not logged, while delta, screen and network have
// none, so the first frame logs all three. The listener captures this, which is why the destructor
// must unsubscribe it.
InputRecorder::InputRecorder(engine::Runtime& runtime) : runtime_(runtime) {
    pointer_ = runtime.Pointer();
    pauseListener_ = engine::Platform::SubscribePause([this](bool paused) {
        // Only a pause arriving between frames is stored. AfterFrame has already advanced frame_,
        // so the entry carries the number of the frame about to run.
        if (!inFrame_) inputs_.push_back({frame_, PauseChange{paused}});
    });
}

InputRecorder::~InputRecorder() {
    engine::Platform::UnsubscribePause(pauseListener_);
}

// Call right before the frame runs, with the delta it will get. Pauses stored since the last frame
// already precede the entries added here, and playback keeps that order.
void InputRecorder::BeforeFrame(float delta) {
    // A steady delta costs one entry for the whole run, because playback repeats the last one
    // until a new entry comes.
    if (!delta_ || Bits(*delta_) != Bits(delta)) inputs_.push_back({frame_, DeltaChange{delta}});
    delta_ = delta;
    const ScreenChange screen{runtime_.ScreenWidth(), runtime_.ScreenHeight(), runtime_.SafeArea()};
    if (!screen_ || !(*screen_ == screen)) inputs_.push_back({frame_, screen});
    screen_ = screen;
    const engine::NetworkReachability network = engine::Platform::InternetReachability();
    if (!network_ || *network_ != network) inputs_.push_back({frame_, NetworkChange{network}});
    network_ = network;
    // Compared with what the last frame left behind, not with what it started from. A change the
    // frame itself makes to the pointer comes about again on playback and needs no entry.
    if (!Same(runtime_.Pointer(), pointer_)) inputs_.push_back({frame_, runtime_.Pointer()});
    inFrame_ = true;
}

void InputRecorder::AfterFrame() {
    pointer_ = runtime_.Pointer();
    inFrame_ = false;
    ++frame_;
}

InputPlayer::InputPlayer(const Recording& recording, engine::Runtime& runtime)
    : recording_(recording), runtime_(runtime), pointer_(runtime.Pointer()) {
    // The recorded network, whatever this machine's is, from before the
    // first scene loads.
    engine::Platform::SetForcedOffline(false);
    // Sets the network from the entries of frame 0, the last one winning; the list is in frame
    // order, so the first later entry ends the search. next_ does not move, so BeforeFrame applies
    // these entries again.
    for (const RecordedInput& in : recording.inputs) {
        if (in.frame > 0) break;
        if (auto* n = std::get_if<NetworkChange>(&in.what))
            engine::Platform::SetInternetReachability(n->reachability);
    }
    screen_ = {runtime.ScreenWidth(), runtime.ScreenHeight(), runtime.SafeArea()};
}

// Applies the inputs of the coming frame and returns the delta to run it with. A frame without a
// delta entry gets the previous one again.
float InputPlayer::BeforeFrame() {
    // Puts back the pointer as the last frame left it, discarding anything live input did in
    // between. A recorded pointer entry for this frame then replaces it.
    runtime_.Pointer() = pointer_;
    // next_ carries over between calls, so playback is one pass through the list: with entries at
    // frames 0, 0 and 5, frame 0 takes two and frames 1 to 4 take none.
    for (; next_ < recording_.inputs.size() && recording_.inputs[next_].frame == frame_; ++next_) {
        const auto& what = recording_.inputs[next_].what;
        if (auto* p = std::get_if<engine::PointerState>(&what)) {
            runtime_.Pointer() = *p;
        } else if (auto* d = std::get_if<DeltaChange>(&what)) {
            delta_ = d->seconds;
        } else if (auto* s = std::get_if<ScreenChange>(&what)) {
            screen_ = *s;
            runtime_.SetScreen(s->width, s->height, s->safeArea);
        } else if (auto* n = std::get_if<NetworkChange>(&what)) {
            engine::Platform::SetInternetReachability(n->reachability);
        } else if (auto* z = std::get_if<PauseChange>(&what)) {
            engine::Platform::SendPause(runtime_, z->paused);
        } else if (auto* u = std::get_if<UnitsGiven>(&what)) {
            // A miss shows at the end: the saves differ.
            GiveCrowdUnits(u->units);
        }
    }
    return delta_;
}

// Must follow every frame, as in the recorder. A missed call leaves frame_ behind, and all later
// inputs would arrive late.
void InputPlayer::AfterFrame() {
    pointer_ = runtime_.Pointer();
    ++frame_;
}

}  // namespace app

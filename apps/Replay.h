#pragma once
// Recordings of a run: the seed, the simulated services' settings (--ads),
// the save's values at the start, everything
// from outside the game that a frame reads (the pointer, the frame's delta,
// the screen, the network, the pause events), by frame, then the save's
// values at the end. The game is deterministic, so playing those back from
// the same start gives the same run; the end values tell when it did not.
// A window's frames have varying deltas and may be resized or lose focus,
// which is why those are in the file and not only the pointer.
//
// The file is text, one record a line, closed by a checksum line; a file
// that is damaged, cut short, of another format or recorded against other
// game data is refused with a one-line reason.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Input.h"
#include "engine/platform/Platform.h"
#include "engine/save/KeyValueStore.h"
#include "engine/sdk/SimSettings.h"

namespace engine {
class Runtime;
}

namespace app {

// The script that remakes the committed recordings when the game data changes.
inline constexpr const char* kMakeRecordingsScript = "scripts/make-recordings.sh";

struct ScreenChange {
    int width = 0, height = 0;
    engine::ScreenRect safeArea;
    bool operator==(const ScreenChange&) const = default;
};
struct DeltaChange {
    float seconds = 0;  // every frame from this one on steps this much
};
struct NetworkChange {
    engine::NetworkReachability reachability = engine::NetworkReachability::NotReachable;
};
struct PauseChange {
    bool paused = false;  // sent between the frames, as a window's focus change is
};
struct UnitsGiven {
    int units = 0;  // the crowd got this many before the frame (big-crowd recordings)
};

struct RecordedInput {
    uint64_t frame = 0;  // frames counted from 0, the first one the run steps
    std::variant<engine::PointerState, DeltaChange, ScreenChange, NetworkChange, PauseChange,
                 UnitsGiven>
        what;
};

struct Recording {
    std::string fingerprint;  // of the game data the run was made with
    uint64_t seed = 0;
    // How the simulated services answered; a file of the format before them
    // gets the defaults, which is what its run had.
    engine::SimSettings sim;
    std::vector<engine::SaveEntry> startSave;
    std::vector<RecordedInput> inputs;  // in frame order, and in order within a frame
    uint64_t frames = 0;                // how many frames the run stepped
    std::vector<engine::SaveEntry> endSave;
};

// What this build's game data looks like: the format and a hash of every
// asset file, so a recording of other stages or tables is refused.
std::string ReplayFingerprint();

std::string WriteRecording(const Recording& r);
// Nothing, with `error` set, for a damaged or foreign file.
std::optional<Recording> ReadRecording(const std::string& text, std::string& error);

bool SaveRecording(const std::string& path, const Recording& r, std::string& error);
std::optional<Recording> LoadRecording(const std::string& path, std::string& error);
// Loads and checks the file against this build's game data.
std::optional<Recording> LoadRecordingForThisBuild(const std::string& path, std::string& error);

// Where two saves first differ, or "" when they hold the same values.
std::string SaveDifference(const std::vector<engine::SaveEntry>& want,
                           const std::vector<engine::SaveEntry>& got);

// Writes the recording's starting values into an empty store, as one batch:
// false (logged by the store) when it refused them.
[[nodiscard]] bool FillStore(engine::KeyValueStore& store,
                             const std::vector<engine::SaveEntry>& values);

// Gives the crowd `units` more before its first start line: true once done,
// false while there is no standing crowd yet.
bool GiveCrowdUnits(int units);

// Notes what a frame reads from outside the game, frame by frame, while
// recording. Pause events sent between frames are heard through the
// platform; those the game sends itself inside a frame replay on their own.
class InputRecorder {
public:
    explicit InputRecorder(engine::Runtime& runtime);
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // Right before each frame steps, with the delta it steps by.
    void BeforeFrame(float delta);
    // Right after: the runtime has cleared the pointer's one-frame flags.
    void AfterFrame();
    void GaveUnits(int units) { inputs_.push_back({frame_, UnitsGiven{units}}); }

    std::vector<RecordedInput>& Inputs() { return inputs_; }
    uint64_t Frames() const { return frame_; }

private:
    engine::Runtime& runtime_;
    int pauseListener_ = -1;
    bool inFrame_ = false;
    uint64_t frame_ = 0;
    std::vector<RecordedInput> inputs_;
    engine::PointerState pointer_;
    std::optional<float> delta_;
    std::optional<ScreenChange> screen_;
    std::optional<engine::NetworkReachability> network_;
};

// Plays a recording's inputs back into a runtime, frame by frame. Only the
// recording moves the pointer; the network is the recorded one.
class InputPlayer {
public:
    InputPlayer(const Recording& recording, engine::Runtime& runtime);

    // Applies this frame's inputs; returns the delta to step it by.
    float BeforeFrame();
    void AfterFrame();
    bool Done() const { return frame_ >= recording_.frames; }
    uint64_t Frame() const { return frame_; }
    // The screen the recording was made on, for a draw list of that size.
    const ScreenChange& Screen() const { return screen_; }

private:
    const Recording& recording_;
    engine::Runtime& runtime_;
    size_t next_ = 0;
    uint64_t frame_ = 0;
    float delta_ = 1.0f / 60.0f;
    ScreenChange screen_;
    engine::PointerState pointer_;
};

}  // namespace app

#pragma once
// Recordings of a run: the seed, the save's values at the start, the frame
// delta and every change of the pointer by frame, then the save's values at
// the end. The game is deterministic, so playing the pointer back from the
// same start gives the same run; the end values tell when it did not.
//
// The file is text, one record a line, closed by a checksum line; a file
// that is damaged, cut short, of another format or recorded against other
// game data is refused with a one-line reason.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/save/KeyValueStore.h"

namespace app {

struct PointerEvent {
    uint64_t frame = 0;  // frames counted from 0, the first one the run steps
    engine::PointerState state;
};

struct Recording {
    std::string fingerprint;  // of the game data the run was made with
    uint64_t seed = 0;
    float delta = 1.0f / 60.0f;
    std::vector<engine::SaveEntry> startSave;
    std::vector<PointerEvent> events;  // in frame order
    uint64_t frames = 0;               // how many frames the run stepped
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

// Where two saves first differ, or "" when they hold the same values.
std::string SaveDifference(const std::vector<engine::SaveEntry>& want,
                           const std::vector<engine::SaveEntry>& got);

// Notes the pointer's changes frame by frame while recording.
class PointerRecorder {
public:
    // Call right before each frame steps, with the pointer as it will be read.
    void BeforeFrame(const engine::PointerState& now);
    // Call right after: the runtime clears the one-frame flags.
    void AfterFrame(const engine::PointerState& left) { last_ = left; }
    std::vector<PointerEvent>& Events() { return events_; }
    uint64_t Frames() const { return frame_; }

private:
    engine::PointerState last_;
    std::vector<PointerEvent> events_;
    uint64_t frame_ = 0;
};

}  // namespace app

#pragma once
// Small synthesis kit for the sound tool: oscillators, envelopes, noise,
// one-pole filters, and a buffer that mixes notes in (wrapping round for loops).
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace sound {

constexpr int kRate = 44100;
constexpr double kTau = 6.283185307179586;

// Deterministic noise: the same file comes out on every machine.
class Noise {
public:
    explicit Noise(std::uint32_t seed = 1) : s_(seed ? seed : 1) {}
    double Next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return (s_ & 0xFFFFFF) / double(0x800000) - 1.0;
    }

private:
    std::uint32_t s_;
};

struct OnePole {
    double a = 0, y = 0;
    // Low pass with its corner at `hz`.
    static OnePole Corner(double hz) { return {1.0 - std::exp(-kTau * hz / kRate), 0}; }
    double Low(double x) { return y += a * (x - y); }
    double High(double x) { return x - Low(x); }
};

// A waveform by phase (0..1), band-limited by summing a few partials so high
// notes do not alias into hiss.
enum class Wave { Sine, Triangle, Square, Saw };
double Osc(Wave w, double phase, double hz);

// Exponential decay to -60 dB over `seconds`, with a short attack.
double Decay(double t, double seconds, double attack = 0.004);
// Attack, hold, release shape over a note of length `length`.
double Pad(double t, double length, double attack, double release);

double NoteHz(int midi);

// Mono or stereo float samples.
struct Buffer {
    int channels = 1;
    std::vector<double> s;
    bool wrap = false;  // a loop: what runs past the end comes in at the start

    Buffer(double seconds, int ch, bool loop = false)
        : channels(ch), s(static_cast<size_t>(seconds * kRate) * ch, 0.0), wrap(loop) {}
    size_t Frames() const { return s.size() / channels; }
    void Add(long frame, double left, double right) {
        const long n = static_cast<long>(Frames());
        if (wrap) frame = ((frame % n) + n) % n;
        if (frame < 0 || frame >= n) return;
        if (channels == 1) {
            s[frame] += 0.5 * (left + right);
        } else {
            s[2 * frame] += left;
            s[2 * frame + 1] += right;
        }
    }
    void AddMono(long frame, double v, double pan = 0) {
        // Equal power: centre keeps both sides at 0.707.
        const double a = (pan + 1) * 0.25 * 3.141592653589793;
        Add(frame, v * std::cos(a), v * std::sin(a));
    }
    double Peak() const;
    void Scale(double k) {
        for (double& v : s) v *= k;
    }
    // Peak to `db` below full scale.
    void Normalize(double db) {
        const double p = Peak();
        if (p > 0) Scale(std::pow(10.0, db / 20.0) / p);
    }
    // Short fades at both ends, against clicks (not for loops).
    void Fades(double in = 0.002, double out = 0.01);
};

// A pitched voice: frequency may glide from `hz` to `toHz` over the note.
struct Tone {
    Wave wave = Wave::Sine;
    double hz = 440, toHz = 0;  // 0: no glide
    double seconds = 0.2;
    double decay = 0.2;  // Decay() time; 0 uses Pad()
    double attack = 0.004, release = 0.05;
    double gain = 1;
    double pan = 0;
    double vibrato = 0;  // semitones
};
void Play(Buffer& b, double at, const Tone& t);

// Filtered noise burst.
struct Hiss {
    double seconds = 0.1, decay = 0.1, gain = 1;
    double lowHz = 8000, highHz = 0;  // low-pass corner; high-pass corner (0: none)
    double pan = 0;
    std::uint32_t seed = 7;
};
void Play(Buffer& b, double at, const Hiss& h);

}  // namespace sound

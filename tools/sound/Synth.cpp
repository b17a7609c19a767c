/*
 * Renders pitched tones and noise bursts by mixing them into a Buffer. Each Play overload converts
 * its start and length to frames, then computes an oscillator or filtered noise value per frame,
 * shapes it with the envelopes and adds it through AddMono. Voices sum onto what is already there,
 * so Peak and Fades only account for voices played before them.
 */
#include "Synth.h"

#include <algorithm>

namespace sound {

double Osc(Wave w, double phase, double hz) {
    const double nyquist = kRate * 0.45;
    switch (w) {
        case Wave::Sine:
            return std::sin(kTau * phase);
        case Wave::Triangle: {
            double v = 0;
            // Odd partials with alternating signs and 1/k² weights. At 4000 Hz the limit is 19845,
            // so k = 1 and 3 sound and k = 5 (20000) stops the loop.
            for (int k = 1; k * hz < nyquist && k < 16; k += 2)
                v += ((k / 2) % 2 ? -1.0 : 1.0) * std::sin(kTau * k * phase) / (k * k);
            return v * 8 / (3.141592653589793 * 3.141592653589793);
        }
        case Wave::Square: {
            double v = 0;
            for (int k = 1; k * hz < nyquist && k < 24; k += 2) v += std::sin(kTau * k * phase) / k;
            return v * 4 / 3.141592653589793;
        }
        case Wave::Saw: {
            double v = 0;
            for (int k = 1; k * hz < nyquist && k < 24; ++k) v += std::sin(kTau * k * phase) / k;
            return v * 2 / 3.141592653589793;
        }
    }
    return 0;
}

double Decay(double t, double seconds, double attack) {
    if (t < 0) return 0;
    const double a = attack > 0 ? std::min(1.0, t / attack) : 1.0;
    // 6.907755 is ln 1000, so the level is 0.001 (-60 dB) at t = seconds, which must not be zero.
    return a * std::exp(-6.907755 * t / seconds);
}

double Pad(double t, double length, double attack, double release) {
    if (t < 0 || t > length) return 0;
    double v = 1;
    if (attack > 0 && t < attack) v = t / attack;
    // The minimum lets ramps overlap in short notes: length 0.1, attack 0.08, release 0.05 at t =
    // 0.07 gives min(0.875, 0.6) = 0.6.
    if (release > 0 && t > length - release) v = std::min(v, (length - t) / release);
    return v;
}

double NoteHz(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

double Buffer::Peak() const {
    double p = 0;
    for (double v : s) p = std::max(p, std::fabs(v));
    return p;
}

void Buffer::Fades(double in, double out) {
    const size_t n = Frames();
    const size_t fi = static_cast<size_t>(in * kRate), fo = static_cast<size_t>(out * kRate);
    for (size_t i = 0; i < n; ++i) {
        double g = 1;
        if (i < fi) g = static_cast<double>(i) / fi;
        // Written as a sum because n - fo would wrap round, being unsigned, when the buffer is
        // shorter than the fade.
        if (i + fo > n) g = std::min(g, static_cast<double>(n - i) / fo);
        for (int c = 0; c < channels; ++c) s[i * channels + c] *= g;
    }
}

void Play(Buffer& b, double at, const Tone& t) {
    const long start = std::lround(at * kRate);
    const long frames = std::lround(t.seconds * kRate);
    double phase = 0;
    for (long i = 0; i < frames; ++i) {
        const double time = static_cast<double>(i) / kRate;
        double hz = t.hz;
        // Glides by equal ratios, so 440 to 880 passes 622 Hz halfway.
        if (t.toHz > 0) hz = t.hz * std::pow(t.toHz / t.hz, time / t.seconds);
        if (t.vibrato > 0) hz *= std::pow(2.0, t.vibrato / 12.0 * std::sin(kTau * 5.5 * time));
        // Accumulating phase keeps the waveform continuous while hz changes; hz * time would jump.
        phase += hz / kRate;
        phase -= std::floor(phase);
        // Pad gets attack 0 here because Decay already applies it.
        const double env = t.decay > 0
                               ? Decay(time, t.decay, t.attack) * Pad(time, t.seconds, 0, t.release)
                               : Pad(time, t.seconds, t.attack, t.release);
        b.AddMono(start + i, t.gain * env * Osc(t.wave, phase, hz), t.pan);
    }
}

void Play(Buffer& b, double at, const Hiss& h) {
    Noise noise(h.seed);
    OnePole low = OnePole::Corner(h.lowHz);
    // The fallback corner of 1 is never heard, since High is skipped when highHz is 0.
    OnePole high = OnePole::Corner(h.highHz > 0 ? h.highHz : 1);
    const long start = std::lround(at * kRate);
    const long frames = std::lround(h.seconds * kRate);
    for (long i = 0; i < frames; ++i) {
        const double time = static_cast<double>(i) / kRate;
        double v = low.Low(noise.Next());
        if (h.highHz > 0) v = high.High(v);
        b.AddMono(start + i,
                  h.gain * Decay(time, h.decay, 0.001) * Pad(time, h.seconds, 0, 0.01) * v, h.pan);
    }
}

}  // namespace sound

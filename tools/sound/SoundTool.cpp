// Makes every sound of the game and its music loop from code (no recordings,
// no outside samples), encodes them as Ogg Vorbis and checks each decoded file
// the way the game will read it. Run by hand:
//   build/dev/tools/sound/sound_tool assets/sounds
// and commit what it writes.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Synth.h"
#include "engine/audio/SoundData.h"

namespace sound {
namespace {

// ---- the sounds ---------------------------------------------------------

Buffer Button() {
    // Each recipe makes a buffer of a length in seconds and a number of channels, then layers
    // sounds into it from given start times. Levels here matter only against each other, because
    // main sets the final peak.
    Buffer b(0.09, 1);
    Play(b, 0, Tone{.wave = Wave::Sine, .hz = 1400, .toHz = 1100, .seconds = 0.09, .decay = 0.05});
    Play(b, 0,
         Tone{.wave = Wave::Triangle, .hz = 2800, .seconds = 0.03, .decay = 0.015, .gain = 0.4});
    return b;
}

// Played higher for bigger gate values; a clear rise.
Buffer GateAdd() {
    Buffer b(0.32, 1);
    Play(b, 0, Tone{.wave = Wave::Triangle, .hz = 520, .toHz = 880, .seconds = 0.3, .decay = 0.28});
    Play(b, 0.02,
         Tone{.wave = Wave::Sine,
              .hz = 1040,
              .toHz = 1760,
              .seconds = 0.28,
              .decay = 0.2,
              .gain = 0.35});
    return b;
}

// Brighter than the + gate: a square rise and a sparkle on top.
Buffer GateMultiply() {
    Buffer b(0.42, 1);
    // Square and triangle follow the same path from 660 to 1320, an octave, so they are heard as
    // one voice.
    Play(b, 0,
         Tone{.wave = Wave::Square,
              .hz = 660,
              .toHz = 1320,
              .seconds = 0.26,
              .decay = 0.25,
              .gain = 0.5});
    Play(b, 0,
         Tone{.wave = Wave::Triangle,
              .hz = 660,
              .toHz = 1320,
              .seconds = 0.26,
              .decay = 0.3,
              .gain = 0.6});
    for (int i = 0; i < 3; ++i)
        Play(b, 0.12 + 0.07 * i,
             Tone{.wave = Wave::Sine,
                  .hz = NoteHz(88 + 4 * i),
                  .seconds = 0.2,
                  .decay = 0.12,
                  .gain = 0.35});
    return b;
}

// Soft and short: a crowd can lose dozens at once.
Buffer UnitLost() {
    Buffer b(0.13, 1);
    Play(b, 0, Tone{.wave = Wave::Sine, .hz = 420, .toHz = 180, .seconds = 0.12, .decay = 0.08});
    // A short burst of noise gives the start an edge; the falling tone carries the rest.
    Play(b, 0, Hiss{.seconds = 0.05, .decay = 0.03, .gain = 0.25, .lowHz = 2500});
    return b;
}

Buffer CoinSound() {
    Buffer b(0.35, 1);
    // Two notes, each made of a square and a sine layer. The first stops at 0.07, just after the
    // second begins at 0.065, so there is no gap between them.
    Play(b, 0,
         Tone{.wave = Wave::Square, .hz = NoteHz(83), .seconds = 0.07, .decay = 0.2, .gain = 0.35});
    Play(b, 0,
         Tone{.wave = Wave::Sine, .hz = NoteHz(83), .seconds = 0.07, .decay = 0.2, .gain = 0.5});
    Play(
        b, 0.065,
        Tone{.wave = Wave::Square, .hz = NoteHz(88), .seconds = 0.28, .decay = 0.22, .gain = 0.35});
    Play(b, 0.065,
         Tone{.wave = Wave::Sine, .hz = NoteHz(88), .seconds = 0.28, .decay = 0.25, .gain = 0.5});
    return b;
}

Buffer Fight() {
    // Three layers share the work: a low falling thump for weight, noise for the impact and a
    // brief square tone for bite.
    Buffer b(0.2, 1);
    Play(b, 0, Tone{.wave = Wave::Sine, .hz = 160, .toHz = 55, .seconds = 0.18, .decay = 0.14});
    Play(
        b, 0,
        Hiss{
            .seconds = 0.08, .decay = 0.05, .gain = 0.6, .lowHz = 5000, .highHz = 600, .seed = 11});
    Play(b, 0.01,
         Tone{.wave = Wave::Square,
              .hz = 330,
              .toHz = 200,
              .seconds = 0.06,
              .decay = 0.04,
              .gain = 0.2});
    return b;
}

Buffer WallHit() {
    Buffer b(0.16, 1);
    Play(b, 0, Tone{.wave = Wave::Sine, .hz = 210, .toHz = 120, .seconds = 0.15, .decay = 0.09});
    Play(b, 0,
         Tone{.wave = Wave::Triangle, .hz = 640, .seconds = 0.05, .decay = 0.025, .gain = 0.3});
    Play(b, 0, Hiss{.seconds = 0.04, .decay = 0.02, .gain = 0.35, .lowHz = 3000, .seed = 3});
    return b;
}

// A heavy thud, then bricks tumbling away.
Buffer WallFall() {
    Buffer b(0.9, 1);
    Play(b, 0, Tone{.wave = Wave::Sine, .hz = 110, .toHz = 40, .seconds = 0.5, .decay = 0.4});
    Play(b, 0, Hiss{.seconds = 0.8, .decay = 0.7, .gain = 0.5, .lowHz = 900, .seed = 5});
    // A fixed seed keeps the tumbling the same from run to run. Adding or removing a draw shifts
    // all the values after it and so changes the whole sound.
    Noise pick(21);
    for (int i = 0; i < 9; ++i) {
        // Bricks come every 0.07 s with a small random shift, so the beat is not regular. Each is
        // weaker than the last: the gain falls from 0.35 to about 0.12 at i = 8.
        const double at = 0.08 + i * 0.07 + 0.03 * pick.Next();
        Play(b, at,
             Tone{.wave = Wave::Triangle,
                  .hz = 300 + 120 * pick.Next(),
                  .toHz = 150,
                  .seconds = 0.08,
                  .decay = 0.05,
                  .gain = 0.35 * (1 - i / 12.0)});
    }
    return b;
}

Buffer Ramp() {
    Buffer b(0.7, 1);
    // Tone and noise both last 0.65 s and climb or fade together; the tone rises two octaves, from
    // 180 to 720.
    Play(b, 0,
         Tone{.wave = Wave::Saw,
              .hz = 180,
              .toHz = 720,
              .seconds = 0.65,
              .decay = 0,
              .attack = 0.05,
              .release = 0.25,
              .gain = 0.35});
    Play(
        b, 0,
        Hiss{
            .seconds = 0.65, .decay = 1.2, .gain = 0.25, .lowHz = 6000, .highHz = 1500, .seed = 9});
    return b;
}

// The four card grades, each a step richer than the last.
Buffer CardGrade(int grade) {
    // grade must be 0 to 3, as steps has four entries. Higher grades last longer, start higher and
    // play one more note of the chord. Grade 2 runs 0.9 s and plays notes 76, 80 and 83, with 100
    // above them at gain 0.4.
    Buffer b(0.6 + 0.15 * grade, 1);
    const int root = 72 + 2 * grade;
    const int steps[] = {0, 4, 7, 12};
    for (int i = 0; i <= grade; ++i)
        Play(b, 0.06 * i,
             Tone{.wave = Wave::Triangle,
                  .hz = NoteHz(root + steps[i]),
                  .seconds = 0.5,
                  .decay = 0.45,
                  .gain = 0.6});
    Play(b, 0,
         Tone{.wave = Wave::Sine,
              .hz = NoteHz(root + 24),
              .seconds = 0.4,
              .decay = 0.3,
              .gain = 0.2 + 0.1 * grade});
    // Only the top grade gets these five extra high notes, which start once its four chord notes
    // have begun.
    if (grade == 3)
        for (int i = 0; i < 5; ++i)
            Play(b, 0.25 + 0.05 * i,
                 Tone{.wave = Wave::Sine,
                      .hz = NoteHz(96 + 2 * i),
                      .seconds = 0.2,
                      .decay = 0.15,
                      .gain = 0.25});
    return b;
}

Buffer StageCleared() {
    Buffer b(1.5, 1);
    // The first three notes are short and the fourth is held. It starts at 3 * 0.12 = 0.36, the
    // same moment as the chord below; a change to the step must be made there as well.
    const int notes[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i)
        Play(b, 0.12 * i,
             Tone{.wave = Wave::Square,
                  .hz = NoteHz(notes[i]),
                  .seconds = i == 3 ? 1.0 : 0.14,
                  .decay = i == 3 ? 0.9 : 0.2,
                  .gain = 0.35});
    for (int n : {60, 64, 67, 72})
        Play(b, 0.36,
             Tone{.wave = Wave::Triangle,
                  .hz = NoteHz(n),
                  .seconds = 1.1,
                  .decay = 1.0,
                  .gain = 0.3});
    return b;
}

Buffer StageFailed() {
    Buffer b(1.2, 1);
    // Falls note by note, and the last one is longer and wavers. The step of 0.22 equals the
    // length of the short notes, so they follow without a gap.
    const int notes[] = {67, 66, 65, 62};
    for (int i = 0; i < 4; ++i)
        Play(b, 0.22 * i,
             Tone{.wave = Wave::Triangle,
                  .hz = NoteHz(notes[i]),
                  .seconds = i == 3 ? 0.55 : 0.22,
                  .decay = i == 3 ? 0.5 : 0.25,
                  .gain = 0.7,
                  .vibrato = i == 3 ? 0.3 : 0});
    return b;
}

Buffer Purchase() {
    Buffer b(0.5, 1);
    // A noise tick first, then two high notes 0.06 s apart that ring together, with a lower one
    // beneath the first.
    Play(b, 0,
         Hiss{.seconds = 0.05,
              .decay = 0.03,
              .gain = 0.3,
              .lowHz = 9000,
              .highHz = 3000,
              .seed = 13});
    Play(b, 0.04,
         Tone{.wave = Wave::Sine, .hz = NoteHz(84), .seconds = 0.4, .decay = 0.35, .gain = 0.6});
    Play(b, 0.1,
         Tone{.wave = Wave::Sine, .hz = NoteHz(91), .seconds = 0.4, .decay = 0.35, .gain = 0.5});
    Play(
        b, 0.04,
        Tone{.wave = Wave::Triangle, .hz = NoteHz(72), .seconds = 0.3, .decay = 0.25, .gain = 0.3});
    return b;
}

Buffer NotEnoughCoins() {
    Buffer b(0.34, 1);
    // Two equal buzzes: each lasts 0.13 s and they start 0.16 s apart, so a silence of 0.03 s
    // separates them.
    for (int i = 0; i < 2; ++i)
        Play(b, 0.16 * i,
             Tone{.wave = Wave::Square,
                  .hz = 190,
                  .seconds = 0.13,
                  .decay = 0,
                  .attack = 0.005,
                  .release = 0.03,
                  .gain = 0.45});
    return b;
}

Buffer CharacterUnlocked() {
    Buffer b(1.6, 1);
    // The run of six notes begins its last one at 0.35, shortly before the held chord and the
    // sparkles enter together at 0.45.
    const int notes[] = {72, 76, 79, 83, 84, 88};
    for (int i = 0; i < 6; ++i)
        Play(b, 0.07 * i,
             Tone{.wave = Wave::Triangle,
                  .hz = NoteHz(notes[i]),
                  .seconds = 0.3,
                  .decay = 0.25,
                  .gain = 0.5});
    for (int n : {64, 67, 72, 76})
        Play(b, 0.45,
             Tone{.wave = Wave::Saw,
                  .hz = NoteHz(n),
                  .seconds = 1.1,
                  .decay = 0,
                  .attack = 0.03,
                  .release = 0.6,
                  .gain = 0.12});
    // Each sparkle takes two draws, first for the pitch and then for pan. Braced initialisers are
    // evaluated in order, so the sequence is fixed.
    Noise pick(31);
    for (int i = 0; i < 10; ++i)
        Play(b, 0.45 + 0.08 * i,
             Tone{.wave = Wave::Sine,
                  .hz = NoteHz(96) * (1 + 0.2 * pick.Next()),
                  .seconds = 0.12,
                  .decay = 0.08,
                  .gain = 0.2,
                  .pan = pick.Next() * 0.6});
    return b;
}

// ---- the music ----------------------------------------------------------

// 16 bars at 120 beats a minute: 32 s, rendered round the loop so the last
// notes' tails fall into the first bars and the loop point is seamless.
Buffer Music() {
    // Seconds per beat. Times below are multiples of this, but most note lengths are in plain
    // seconds and would not follow a new tempo.
    constexpr double kBeat = 0.5;
    constexpr int kBars = 16;
    Buffer b(kBars * 4 * kBeat, 2, true);
    // I V vi IV, twice as a phrase; the roots, then each chord's notes.
    const int roots[] = {48, 43, 45, 41};
    const int chords[4][3] = {{60, 64, 67}, {59, 62, 67}, {60, 64, 69}, {60, 65, 69}};
    Noise pick(77);
    for (int bar = 0; bar < kBars; ++bar) {
        const int c = bar % 4;
        const double t0 = bar * 4 * kBeat;
        // Bass on the eighths, a bounce on the off-beats.
        for (int e = 0; e < 8; ++e)
            Play(b, t0 + e * kBeat / 2,
                 Tone{.wave = Wave::Triangle,
                      .hz = NoteHz(roots[c] + (e % 2 ? 12 : 0)),
                      .seconds = 0.22,
                      .decay = 0.3,
                      .gain = e % 2 ? 0.32 : 0.45});
        // A soft pad holding the chord.
        for (int n = 0; n < 3; ++n)
            Play(b, t0,
                 Tone{.wave = Wave::Saw,
                      .hz = NoteHz(chords[c][n]),
                      .seconds = 4 * kBeat,
                      .decay = 0,
                      .attack = 0.3,
                      .release = 0.4,
                      .gain = 0.045,
                      .pan = (n - 1) * 0.5});
        // An arpeggio on the sixteenths, from the second phrase on, left to right.
        if (bar >= 4)
            for (int s = 0; s < 16; ++s) {
                // Walks up the three chord notes, then the same three an octave higher, and starts
                // over: bar 4 begins 60, 64, 67, 72, 76, 79. Sixteen is no multiple of six, so
                // each bar breaks off the pattern and begins afresh.
                const int note = chords[c][s % 3] + 12 * ((s / 3) % 2);
                Play(b, t0 + s * kBeat / 4,
                     Tone{.wave = Wave::Square,
                          .hz = NoteHz(note + 12),
                          .seconds = 0.1,
                          .decay = 0.09,
                          .gain = 0.07,
                          .pan = std::sin(s * 0.8) * 0.6});
            }
        // A little tune over the last eight bars, on the chord's notes.
        if (bar >= 8)
            for (int q = 0; q < 4; ++q) {
                // Counts beats from the start of the piece. In these bars 38, 45, 52 and 59 leave
                // a remainder of 3, so four notes are left out. A skipped beat takes no draw, so
                // moving the rests also changes the tune after them.
                if ((bar * 4 + q) % 7 == 3) continue;  // rests, so it breathes
                // Turns a draw into one of three chord notes: 0 gives 1.5, so index 1. A draw of
                // exactly 1 would give 3, which the remainder brings back to 0. The 12 puts the
                // tune an octave above the pad.
                const int note = chords[c][static_cast<int>((pick.Next() + 1) * 1.5) % 3] + 12;
                Play(b, t0 + q * kBeat,
                     Tone{.wave = Wave::Triangle,
                          .hz = NoteHz(note),
                          .seconds = kBeat * 0.9,
                          .decay = 0.6,
                          .gain = 0.22,
                          .vibrato = 0.1});
            }
        // Drums: kick on 1 and 3, clap on 2 and 4, hats on the eighths.
        for (int beat = 0; beat < 4; ++beat) {
            // Kick and clap take turns by even and odd beat. Each clap has its own seed, 101 to
            // 163, and the hats use 500 to 627, so no two noise hits in the track share one.
            const double t = t0 + beat * kBeat;
            if (beat % 2 == 0)
                Play(b, t,
                     Tone{.wave = Wave::Sine,
                          .hz = 130,
                          .toHz = 45,
                          .seconds = 0.25,
                          .decay = 0.2,
                          .gain = 0.6});
            else
                Play(b, t,
                     Hiss{.seconds = 0.15,
                          .decay = 0.1,
                          .gain = 0.22,
                          .lowHz = 6000,
                          .highHz = 900,
                          .pan = 0.1,
                          .seed = static_cast<std::uint32_t>(100 + bar * 4 + beat)});
        }
        // The off-beat hats are the louder ones, opposite to the bass, whose stronger notes are on
        // the beat.
        for (int e = 0; e < 8; ++e)
            Play(b, t0 + e * kBeat / 2,
                 Hiss{.seconds = 0.04,
                      .decay = 0.03,
                      .gain = e % 2 ? 0.09 : 0.06,
                      .lowHz = 12000,
                      .highHz = 6000,
                      .pan = 0.35,
                      .seed = static_cast<std::uint32_t>(500 + bar * 8 + e)});
    }
    // A gentle saturation, so the drums' peaks do not set the whole track's level.
    b.Normalize(0);
    const double drive = 2.5;
    // Dividing by tanh(drive) keeps a peak of 1 at 1 while quieter parts rise: 0.2 becomes about
    // 0.47 and 0.5 about 0.86. main sets the final level afterwards.
    for (double& v : b.s) v = std::tanh(drive * v) / std::tanh(drive);
    return b;
}

// ---- files --------------------------------------------------------------

bool EncodeOgg(const Buffer& b, const std::string& path, float quality) {
    // Binary mode, as text mode on Windows would alter bytes of the stream.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "sound_tool: cannot write %s\n", path.c_str());
        return false;
    }
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, b.channels, kRate, quality) != 0) {
        std::fprintf(stderr, "sound_tool: the encoder refused the settings\n");
        std::fclose(f);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "stampede sound_tool");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);  // a fixed serial: the same input makes the same file
    ogg_packet header, comments, codebooks;
    // A Vorbis stream has to open with these three packets in this order, before any audio. They
    // are flushed to pages of their own further down, so the sound begins on a fresh page.
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    // A page comes as two separate pieces that must follow each other in the file. Write errors
    // are not looked at here; the file remembers them for the check at the end.
    auto write = [&](const ogg_page& p) {
        std::fwrite(p.header, 1, static_cast<size_t>(p.header_len), f);
        std::fwrite(p.body, 1, static_cast<size_t>(p.body_len), f);
    };
    while (ogg_stream_flush(&os, &page)) write(page);

    const size_t frames = b.Frames();
    size_t at = 0;
    bool eos = false;
    // Feeds the samples in pieces, and after each piece takes out all that the encoder has ready.
    // It ends when the page marked as last has been written, not when the samples run out.
    while (!eos) {
        // at never exceeds frames, so the unsigned subtraction cannot wrap; n becomes 0 once
        // everything has been handed over.
        const size_t n = std::min<size_t>(1024, frames - at);
        if (n == 0) {
            // Zero samples tell the encoder that the input is over. It then finishes its last
            // blocks and marks the final packet, which is what ends the outer loop.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            // The encoder wants one array per channel while the buffer holds the channels
            // interleaved: in stereo, frame 5 is at samples 10 and 11.
            float** in = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < b.channels; ++c)
                    in[c][i] = static_cast<float>(b.s[(at + i) * b.channels + c]);
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            at += n;
        }
        // One piece can complete several blocks or none, as the encoder holds samples back until a
        // block is full.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (!eos && ogg_stream_pageout(&os, &page)) {
                    write(page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
    }
    // Torn down in reverse: the block before the state it belongs to, and the info last because
    // the others refer to it. Packets and pages point into library memory and need no freeing.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    // Asked before closing, since f cannot be used afterwards.
    const bool ok = std::ferror(f) == 0;
    // fclose stands first so that it runs even after a write error. It also flushes the last
    // bytes, so it can be the first to notice a full disk.
    return std::fclose(f) == 0 && ok;
}

// One row of the output table. The name becomes NAME.ogg; loop skips the fades and makes the check
// on length strict; quality goes straight to the encoder.
struct Made {
    std::string name;
    std::function<Buffer()> make;
    double peakDb;  // before encoding
    bool loop = false;
    float quality = 0.4f;
};

}  // namespace
}  // namespace sound

int main(int argc, char** argv) {
    using namespace sound;
    if (argc != 2) {
        std::fprintf(stderr, "usage: sound_tool OUTPUT_FOLDER (normally assets/sounds)\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::error_code ec;
    // With ec this does not throw. If the folder cannot be made, each file then fails to open and
    // is counted below.
    std::filesystem::create_directories(out, ec);
    // Positional values: name, recipe, peak, and for the music also loop and quality. The card
    // sounds need lambdas because make takes no argument and the grade has to be bound.
    const std::vector<Made> all = {
        {"button", Button, -3},
        {"gate_add", GateAdd, -3},
        {"gate_multiply", GateMultiply, -3},
        {"unit_lost", UnitLost, -9},
        {"coin", CoinSound, -4},
        {"fight", Fight, -3},
        {"wall_hit", WallHit, -3},
        {"wall_fall", WallFall, -3},
        {"ramp", Ramp, -4},
        {"card_low", [] { return CardGrade(0); }, -3},
        {"card_middle", [] { return CardGrade(1); }, -3},
        {"card_high", [] { return CardGrade(2); }, -3},
        {"card_premium", [] { return CardGrade(3); }, -3},
        {"stage_cleared", StageCleared, -3},
        {"stage_failed", StageFailed, -3},
        {"purchase", Purchase, -3},
        {"not_enough_coins", NotEnoughCoins, -8},
        {"character_unlocked", CharacterUnlocked, -3},
        {"music_loop", Music, -4, true, 0.3f},
    };
    int failures = 0;
    for (const Made& m : all) {
        Buffer b = m.make();
        // The loop goes without, because its end has to run straight into its beginning.
        if (!m.loop) b.Fades();
        // Comes after the fades, so the peak is set on the samples that are really encoded.
        b.Normalize(m.peakDb);
        const std::string path = (out / (m.name + ".ogg")).string();
        // A sound that fails is counted and the rest are still made, so one run shows every
        // problem.
        if (!EncodeOgg(b, path, m.quality)) {
            ++failures;
            continue;
        }
        // Read back as the game reads it.
        engine::SoundData decoded;
        std::string error;
        if (!engine::LoadSoundFile(path, decoded, error)) {
            std::fprintf(stderr, "sound_tool: %s\n", error.c_str());
            ++failures;
            continue;
        }
        const engine::SoundLevels levels =
            engine::MeasureLevels(decoded.samples.data(), decoded.samples.size());
        // Signed on purpose: the decoded file may be longer than the source, and an unsigned
        // difference would wrap.
        const long lost = static_cast<long>(b.Frames()) - static_cast<long>(decoded.Frames());
        // The text built for the missing frames is a temporary, but it lives until the whole call
        // is over, so its c_str() is valid while printing.
        std::printf("%-20s %5.2f s  %d ch  peak %6.2f dBFS  rms %6.2f dBFS  %6zu bytes%s\n",
                    m.name.c_str(), decoded.Seconds(), decoded.channels, levels.peakDb,
                    levels.rmsDb, static_cast<size_t>(std::filesystem::file_size(path, ec)),
                    lost != 0 ? ("  (" + std::to_string(lost) + " frames off)").c_str() : "");
        // Lossy encoding can push peaks above the level set before, so the decoded peak is tested
        // against -1 dBFS. A frame lost or gained is only reported for single sounds, but fails
        // the loop, where it would shift the point of return.
        if (levels.peakDb >= -1.0 || (m.loop && lost != 0)) {
            std::fprintf(stderr, "sound_tool: %s fails its check\n", m.name.c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}

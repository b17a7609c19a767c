// A warm mixer must not touch the heap per frame, even under a burst of plays.
#include "AudioFixture.h"
#include "tests/common/CountingNew.h"

using counting_new::g_allocations;

namespace audio_test {
namespace {

// Warms a 16-source mixer with 30 frames of 200 plays each over music, then counts heap
// allocations across 60 more such frames and expects none.
TEST_F(AudioFixture, WarmBurstsDoNotAllocate) {
    Open(16);
    SoundId a = audio->Add("a", Tone(440, 0.1));
    SoundId b = audio->Add("b", Tone(660, 0.05));
    SoundId music = audio->Add("music", Tone(441, 0.5, 0.2, 2));
    // Room for four seconds of stereo, while the 90 frames mix 1.5, so the sink's insert never
    // regrows the buffer and adds to the count.
    capture.stereo.reserve(static_cast<size_t>(kRate) * 2 * 4);
    audio->PlayMusic(music, 0.2f);
    auto frames = [&](int n) {
        for (int f = 0; f < n; ++f) {
            for (int i = 0; i < 200; ++i)
                audio->Play(i % 2 ? a : b,
                            {.volume = (i % 50) / 50.0f, .pitch = 1 + (i % 7) * 0.1f});
            audio->Update(kFrame);
        }
    };
    frames(30);
    const long before = g_allocations.load();
    frames(60);
    EXPECT_EQ(g_allocations.load() - before, 0);
    EXPECT_GT(audio->Stats().started, 60) << "the frames measured must have started sounds";
}

}  // namespace
}  // namespace audio_test

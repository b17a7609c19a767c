// A warm mixer must not touch the heap per frame, even under a burst of plays.
#include <atomic>
#include <cstdlib>
#include <new>

#include "AudioFixture.h"

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace audio_test {
namespace {

TEST_F(AudioFixture, WarmBurstsDoNotAllocate) {
    Open(16);
    SoundId a = audio->Add("a", Tone(440, 0.1));
    SoundId b = audio->Add("b", Tone(660, 0.05));
    SoundId music = audio->Add("music", Tone(441, 0.5, 0.2, 2));
    capture.stereo.reserve(static_cast<size_t>(kRate) * 2 * 4);
    audio->PlayMusic(music, 0.2f);
    auto frames = [&](int n) {
        for (int f = 0; f < n; ++f) {
            for (int i = 0; i < 200; ++i) audio->Play(i % 2 ? a : b, {.volume = (i % 50) / 50.0f, .pitch = 1 + (i % 7) * 0.1f});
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

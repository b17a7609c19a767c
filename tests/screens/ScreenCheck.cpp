// Checks a screenshot of the game for what a machine can see:
//   - not blank: many colours, real contrast;
//   - the HUD's coin counter (top right) holds bright text on its box;
//   - the crowd: a patch of character-coloured pixels on the road's lower half.
// Usage: screen_check FILE.png [--no-crowd]. Exit 0 when every check holds.
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

namespace {

struct Image {
    int w = 0, h = 0;
    unsigned char* px = nullptr;
    // Fractions of the width and height, y from the top.
    const unsigned char* At(int x, int y) const { return px + 3 * (static_cast<size_t>(y) * w + x); }
};

float Luma(const unsigned char* p) { return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]; }

float Saturation(const unsigned char* p) {
    int mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
    return mx == 0 ? 0.0f : static_cast<float>(mx - mn) / static_cast<float>(mx);
}

template <class F>
int Count(const Image& img, float x0, float y0, float x1, float y1, F pred) {
    int n = 0;
    for (int y = static_cast<int>(y0 * img.h); y < static_cast<int>(y1 * img.h); ++y)
        for (int x = static_cast<int>(x0 * img.w); x < static_cast<int>(x1 * img.w); ++x)
            n += pred(img.At(x, y)) ? 1 : 0;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: screen_check FILE.png [--no-crowd]\n");
        return 2;
    }
    bool crowd = !(argc > 2 && std::strcmp(argv[2], "--no-crowd") == 0);
    Image img;
    int channels = 0;
    img.px = stbi_load(argv[1], &img.w, &img.h, &channels, 3);
    if (!img.px) {
        std::fprintf(stderr, "%s: cannot read (%s)\n", argv[1], stbi_failure_reason());
        return 1;
    }
    bool ok = true;
    auto report = [&](bool pass, const char* what, double value) {
        std::printf("  %-5s %-22s %.3f\n", pass ? "ok" : "FAIL", what, value);
        ok = ok && pass;
    };

    // Not blank: a spread of colours and of brightness.
    std::set<int> colours;
    double sum = 0, sum2 = 0;
    for (int y = 0; y < img.h; y += 2)
        for (int x = 0; x < img.w; x += 2) {
            const unsigned char* p = img.At(x, y);
            colours.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
            float l = Luma(p);
            sum += l;
            sum2 += l * l;
        }
    double n = static_cast<double>((img.w / 2) * (img.h / 2));
    double sd = std::sqrt(std::max(0.0, sum2 / n - (sum / n) * (sum / n)));
    report(colours.size() > 200, "distinct colours", static_cast<double>(colours.size()));
    report(sd > 20, "brightness spread", sd);

    // The coin counter: white digits on the dark box at the top right.
    const float cx0 = 0.80f, cy0 = 0.020f, cx1 = 0.96f, cy1 = 0.065f;
    int area = static_cast<int>((cx1 - cx0) * img.w) * static_cast<int>((cy1 - cy0) * img.h);
    int bright = Count(img, cx0, cy0, cx1, cy1, [](const unsigned char* p) { return Luma(p) > 200; });
    int dark = Count(img, cx0, cy0, cx1, cy1, [](const unsigned char* p) { return Luma(p) < 120; });
    report(bright > area / 100 && dark > area / 3, "coin text share", static_cast<double>(bright) / area);

    // The crowd: bright or coloured pixels where the crowd runs, unlike the grey road.
    if (crowd) {
        const float x0 = 0.05f, y0 = 0.42f, x1 = 0.95f, y1 = 0.75f;
        int region = static_cast<int>((x1 - x0) * img.w) * static_cast<int>((y1 - y0) * img.h);
        int units = Count(img, x0, y0, x1, y1, [](const unsigned char* p) {
            return Saturation(p) > 0.3f && Luma(p) > 90;
        });
        report(units > region / 200, "crowd pixel share", static_cast<double>(units) / region);
    }
    stbi_image_free(img.px);
    return ok ? 0 : 1;
}

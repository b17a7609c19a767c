// Checks a screenshot of the game for what a machine can see:
//   - not blank: many colours, real contrast;
//   - no letter-box: no pair of opposite edges is one flat colour;
//   - the HUD's coin counter (top right) holds bright text on its box, and
//     lies inside the safe area given;
//   - the crowd: a patch of character-coloured pixels on the road's lower half;
//   - with --gates: the nearest gate pair's numbers stand out from their
//     panels by at least 4.5 : 1;
//   - with --backdrop R,G,B,A (0..1, the colour of a full-screen panel's
//     background): the strips outside the safe area lie under that backdrop.
// Usage: screen_check FILE.png [--no-crowd] [--no-hud] [--gates] [--safe T,B,L,R]
//        [--backdrop R,G,B,A]
// (insets in the picture's pixels). Exit 0 when every check holds.
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "tests/screens/Pixels.h"

namespace {

using Image = shots::Picture;
using shots::Distance;

float Luma(const unsigned char* p) {
    return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
}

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

// sRGB relative luminance, 0..1.
double Luminance(double r, double g, double b) {
    auto lin = [](double c) {
        c /= 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

// A band along one edge is flat when nearly all of it is one colour (its mean,
// written to `colour`).
bool FlatBand(const Image& img, int x0, int y0, int x1, int y1, int colour[3]) {
    long sum[3] = {0, 0, 0};
    long n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n)
            for (int k = 0; k < 3; ++k) sum[k] += img.At(x, y)[k];
    if (n == 0) return false;
    int* mean = colour;
    for (int k = 0; k < 3; ++k) mean[k] = static_cast<int>(sum[k] / n);
    long near = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) near += Distance(img.At(x, y), mean) <= 18 ? 1 : 0;
    return near >= n * 98 / 100;
}

// The nearest gate pair: the lowest band of rows that is mostly panel colour.
// Returns the worst contrast of a caption against its panel, or -1 when no
// pair is found.
double GateContrast(const Image& img) {
    // Panel colours as drawn: adding (bright, dim), multiplying (bright, dim);
    // captions light on the first two, dark on the others.
    const int panels[4][3] = {
        {0x15, 0x65, 0xD8}, {0x3F, 0x5C, 0x84}, {0xFF, 0xA2, 0x1F}, {0xB8, 0x8E, 0x5C}};
    auto panelOf = [&](const unsigned char* p) {
        for (int i = 0; i < 4; ++i)
            if (Distance(p, panels[i]) < 36) return i;
        return -1;
    };
    int bandBottom = -1, bandTop = -1;
    for (int y = img.h - 1; y >= 0; --y) {
        int n = 0;
        for (int x = 0; x < img.w; x += 2) n += panelOf(img.At(x, y)) >= 0 ? 1 : 0;
        bool row = n * 2 > img.w / 5;  // a fifth of the row
        if (row && bandBottom < 0) bandBottom = y;
        if (!row && bandBottom >= 0) {
            bandTop = y + 1;
            break;
        }
    }
    if (bandBottom < 0 || bandTop < 0 || bandBottom - bandTop < 20) return -1;
    double worst = 1e9;
    int found = 0;
    for (int i = 0; i < 4; ++i) {
        int x0 = img.w, x1 = -1;
        double pr = 0, pg = 0, pb = 0;
        long pn = 0;
        for (int y = bandTop; y <= bandBottom; ++y)
            for (int x = 0; x < img.w; ++x) {
                const unsigned char* p = img.At(x, y);
                if (panelOf(p) != i) continue;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                pr += p[0], pg += p[1], pb += p[2];
                ++pn;
            }
        if (pn < (bandBottom - bandTop) * 40) continue;
        const bool lightText = i < 2;
        // The caption: the extreme tenth of the non-panel pixels inside the panel.
        std::vector<float> lum;
        std::vector<const unsigned char*> px;
        for (int y = bandTop; y <= bandBottom; ++y)
            for (int x = x0; x <= x1; ++x) {
                const unsigned char* p = img.At(x, y);
                if (panelOf(p) >= 0) continue;
                px.push_back(p);
                lum.push_back(Luma(p));
            }
        if (px.size() < 200) continue;
        std::vector<size_t> order(px.size());
        for (size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return lightText ? lum[a] > lum[b] : lum[a] < lum[b];
        });
        double tr = 0, tg = 0, tb = 0;
        size_t take = std::max<size_t>(50, order.size() / 10);
        for (size_t k = 0; k < take; ++k) {
            const unsigned char* p = px[order[k]];
            tr += p[0], tg += p[1], tb += p[2];
        }
        double lp = Luminance(pr / pn, pg / pn, pb / pn);
        double lt = Luminance(tr / take, tg / take, tb / take);
        double c = (std::max(lp, lt) + 0.05) / (std::min(lp, lt) + 0.05);
        std::printf("        gate panel %d: contrast %.2f\n", i, c);
        worst = std::min(worst, c);
        ++found;
    }
    return found >= 2 ? worst : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(
            stderr,
            "usage: screen_check FILE.png [--no-crowd] [--no-hud] [--gates] [--safe T,B,L,R] "
            "[--backdrop R,G,B,A]\n");
        return 2;
    }
    bool crowd = true, gates = false, hud = true;
    float safe[4] = {0, 0, 0, 0};
    float backdrop[4] = {0, 0, 0, -1};  // alpha -1: no backdrop to look for
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-crowd") == 0) {
            crowd = false;
        } else if (std::strcmp(argv[i], "--no-hud") == 0) {
            hud = false;  // a panel covers the counter
        } else if (std::strcmp(argv[i], "--gates") == 0) {
            gates = true;
        } else if (std::strcmp(argv[i], "--safe") == 0 && i + 1 < argc &&
                   std::sscanf(argv[i + 1], "%f,%f,%f,%f", &safe[0], &safe[1], &safe[2],
                               &safe[3]) == 4) {
            ++i;
        } else if (std::strcmp(argv[i], "--backdrop") == 0 && i + 1 < argc &&
                   std::sscanf(argv[i + 1], "%f,%f,%f,%f", &backdrop[0], &backdrop[1], &backdrop[2],
                               &backdrop[3]) == 4) {
            ++i;
        } else {
            std::fprintf(stderr, "screen_check: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    Image img;
    if (!img.Load(argv[1])) {
        std::fprintf(stderr, "%s: cannot read (%s)\n", argv[1], stbi_failure_reason());
        return 1;
    }
    bool ok = true;
    auto report = [&](bool pass, const char* what, double value) {
        std::printf("  %-5s %-22s %.3f\n", pass ? "ok" : "FAIL", what, value);
        ok = ok && pass;
    };

    // Opaque, as the screen was: alpha left by blending would show a dimmed
    // panel washed out in any viewer.
    int infoW = 0, infoH = 0, channels = 0;
    stbi_info(argv[1], &infoW, &infoH, &channels);
    report(channels == 3, "no alpha channel", channels);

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

    // No letter-box: bars come in pairs of one flat colour at opposite edges
    // (sky above and road below are flat too, but never the same colour).
    const int bx = std::max(2, img.w / 50), by = std::max(2, img.h / 50);
    int cl[3], cr[3], ct[3], cb[3];
    bool left = FlatBand(img, 0, 0, bx, img.h, cl),
         right = FlatBand(img, img.w - bx, 0, img.w, img.h, cr);
    bool top = FlatBand(img, 0, 0, img.w, by, ct),
         bottom = FlatBand(img, 0, img.h - by, img.w, img.h, cb);
    bool sideBars = false;
    {
        auto same = [](const int a[3], const int b[3]) {
            return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) < 30;
        };
        sideBars = left && right && same(cl, cr);
        bool caps = top && bottom && same(ct, cb);
        report(!sideBars && !caps, "no bars at the edges",
               (left ? 1 : 0) + (right ? 2 : 0) + (top ? 4 : 0) + (bottom ? 8 : 0));
    }

    // The coin counter: found by its gold icon in the top right; white digits on
    // the dark box beside it, all of it inside the safe area.
    int ix0 = img.w, ix1 = -1, iy0 = img.h, iy1 = -1;
    for (int y = 0; hud && y < img.h * 15 / 100; ++y)
        for (int x = img.w * 68 / 100; x < img.w; ++x) {
            const unsigned char* p = img.At(x, y);
            if (p[0] > 215 && p[1] > 160 && p[1] < 225 && p[2] < 110) {
                ix0 = std::min(ix0, x), ix1 = std::max(ix1, x), iy0 = std::min(iy0, y),
                iy1 = std::max(iy1, y);
            }
        }
    const bool icon = ix1 > ix0 && iy1 > iy0;
    if (hud) report(icon, "coin icon found", icon ? ix1 - ix0 : 0);
    if (hud && icon) {
        const float s = std::min(img.w / 1080.0f, img.h / 1920.0f);  // canvas units to pixels
        const float fx0 = (ix1 + 10 * s) / img.w, fx1 = std::min(1.0f, (ix1 + 200 * s) / img.w);
        const float fy0 = (iy0 - 5 * s) / img.h, fy1 = (iy1 + 5 * s) / img.h;
        int area = static_cast<int>((fx1 - fx0) * img.w) * static_cast<int>((fy1 - fy0) * img.h);
        int bright =
            Count(img, fx0, fy0, fx1, fy1, [](const unsigned char* p) { return Luma(p) > 200; });
        int dark =
            Count(img, fx0, fy0, fx1, fy1, [](const unsigned char* p) { return Luma(p) < 150; });
        report(bright > area / 100 && dark > area / 3, "coin text share",
               static_cast<double>(bright) / std::max(area, 1));
        // The box reaches about 20 canvas units past the icon on every side.
        const float margin = 18 * s;
        bool inside = iy0 - margin >= safe[0] && ix1 + 30 * s <= img.w - safe[3] && iy0 >= 0;
        report(inside, "HUD inside the safe area", iy0 - margin - safe[0]);
    }

    // The panel's background reaches the notch and home-bar strips too.
    if (backdrop[3] >= 0) {
        const float rgb[3] = {backdrop[0] * 255, backdrop[1] * 255, backdrop[2] * 255};
        const int stripTop = static_cast<int>(safe[0]), stripBottom = static_cast<int>(safe[1]);
        if (stripTop > 0) {
            const double share = shots::BackdropShare(img, 0, stripTop, rgb, backdrop[3]);
            report(share >= 0.99, "backdrop over top strip", share);
        }
        if (stripBottom > 0) {
            const double share =
                shots::BackdropShare(img, img.h - stripBottom, img.h, rgb, backdrop[3]);
            report(share >= 0.99, "backdrop over bottom", share);
        }
        report(stripTop > 0 || stripBottom > 0, "a strip to look at", stripTop + stripBottom);
    }

    if (gates) {
        double c = GateContrast(img);
        report(c >= 4.5, "gate number contrast", c);
    }

    // The crowd: bright or coloured pixels where the crowd runs, unlike the grey road.
    if (crowd) {
        const float x0 = 0.05f, y0 = 0.42f, x1 = 0.95f, y1 = 0.75f;
        int region = static_cast<int>((x1 - x0) * img.w) * static_cast<int>((y1 - y0) * img.h);
        int units = Count(img, x0, y0, x1, y1, [](const unsigned char* p) {
            return Saturation(p) > 0.3f && Luma(p) > 90;
        });
        report(units > region / 200, "crowd pixel share", static_cast<double>(units) / region);
    }
    return ok ? 0 : 1;
}

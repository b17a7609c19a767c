#pragma once
// What the screenshot checks read off a PNG: the height of a caption's ink
// and whether a panel's backdrop lies over a strip of the picture.
#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace shots {

struct Picture {
    int w = 0, h = 0;
    unsigned char* px = nullptr;

    Picture() = default;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    ~Picture() {
        if (px) stbi_image_free(px);
    }
    bool Load(const std::string& path) {
        int channels = 0;
        px = stbi_load(path.c_str(), &w, &h, &channels, 3);
        return px != nullptr;
    }
    // Rows from the top.
    const unsigned char* At(int x, int y) const {
        return px + 3 * (static_cast<size_t>(y) * w + x);
    }
};

inline int Distance(const unsigned char* p, const int c[3]) {
    return std::abs(p[0] - c[0]) + std::abs(p[1] - c[1]) + std::abs(p[2] - c[2]);
}

// Pixel rows from the first to the last that hold the caption's own colour
// (two pixels at least, so a stray speck is not a letter) inside the box
// x0..x1, y0..y1 (rows from the top); 0 when none does.
inline int InkHeight(const Picture& img, int x0, int y0, int x1, int y1, const int colour[3]) {
    x0 = std::max(0, x0), y0 = std::max(0, y0), x1 = std::min(img.w, x1), y1 = std::min(img.h, y1);
    int first = -1, last = -1;
    for (int y = y0; y < y1; ++y) {
        int n = 0;
        for (int x = x0; x < x1 && n < 2; ++x) n += Distance(img.At(x, y), colour) <= 60 ? 1 : 0;
        if (n < 2) continue;
        if (first < 0) first = y;
        last = y;
    }
    return first < 0 ? 0 : last - first + 1;
}

// The share of rows y0..y1 (from the top) whose pixels a backdrop of this
// colour (0..255) and alpha (0..1) could have drawn over anything at all:
// each channel between alpha * c and alpha * c + (1 - alpha) * 255.
inline double BackdropShare(const Picture& img, int y0, int y1, const float colour[3],
                            float alpha) {
    y0 = std::max(0, y0), y1 = std::min(img.h, y1);
    long in = 0, n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < img.w; ++x, ++n) {
            const unsigned char* p = img.At(x, y);
            bool ok = true;
            for (int k = 0; k < 3 && ok; ++k) {
                const float lo = alpha * colour[k], hi = lo + (1 - alpha) * 255;
                ok = p[k] >= lo - 4 && p[k] <= hi + 4;
            }
            in += ok ? 1 : 0;
        }
    return n ? static_cast<double>(in) / static_cast<double>(n) : 0;
}

}  // namespace shots

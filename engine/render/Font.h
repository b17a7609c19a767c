#pragma once
// A bitmap font baked from a TTF with stb_truetype: one atlas image (8-bit
// coverage) and glyph metrics for printable ASCII. Shared by world and UI text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct GlyphQuad {
    Vector2 min, max;      // in units of the font's pixel height, y up from the baseline
    Vector2 uvMin, uvMax;  // in the atlas
};

class Font {
public:
    // Bakes the file at `pixelHeight`; false with a logged error when it can't.
    bool Load(const std::string& ttfPath, float pixelHeight = 64.0f);
    bool Loaded() const { return !atlas_.empty(); }

    // Lays out one line; positions in pixels of the baked size, origin at the
    // left end of the baseline. Returns the advance width.
    float Layout(std::string_view text, std::vector<GlyphQuad>& out) const;
    float Measure(std::string_view text) const;
    float PixelHeight() const { return pixelHeight_; }
    float Ascent() const { return ascent_; }
    float Descent() const { return descent_; }

    const std::vector<uint8_t>& Atlas() const { return atlas_; }
    int AtlasWidth() const { return atlasW_; }
    int AtlasHeight() const { return atlasH_; }
    // Where the atlas is fully covered (a block away from every glyph), so a
    // quad sampling only there shows its plain colour; false when the glyphs
    // left no room for it.
    bool HasSolid() const { return Loaded() && solidUv_.x >= 0; }
    Vector2 SolidUv() const { return solidUv_; }

    // The game's font (DejaVu Sans Bold from assets/fonts), loaded once.
    static Font& Default();
    static void SetDefaultPath(std::string path);

private:
    struct Glyph {
        float x0, y0, x1, y1;  // atlas pixels
        float xoff, yoff, xadvance;
    };
    static constexpr int kSolidSide = 8;
    std::vector<uint8_t> atlas_;
    Vector2 solidUv_{-1, -1};
    int atlasW_ = 0, atlasH_ = 0;
    float pixelHeight_ = 0, ascent_ = 0, descent_ = 0;
    Glyph glyphs_[96] = {};
};

}  // namespace engine

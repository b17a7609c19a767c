/*
 * Bakes 96 characters of a TrueType file into one 8-bit atlas, then turns text into quads that
 * index it. Layout and Measure read the metrics that Load fills last, so before a successful Load
 * they give no quads and zero width. Default loads one shared font on first use, from a path that
 * must be changed before then to matter.
 */
#include "engine/render/Font.h"

#include <cstdio>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include "engine/core/Log.h"
#include "engine/data/Resources.h"

namespace engine {

namespace {
std::string& DefaultPath() {
    static std::string path = "assets/fonts/DejaVuSans-Bold.ttf";
    return path;
}
}  // namespace

bool Font::Load(const std::string& ttfPath, float pixelHeight) {
    std::string bytes;
    if (Resources::ReadFile(ttfPath, bytes) == AssetFileStatus::CannotOpen) {
        Log::Error("Font: cannot open " + ttfPath);
        return false;
    }
    // A read that failed part way leaves nothing, which is no TrueType font.
    std::vector<unsigned char> ttf(bytes.begin(), bytes.end());
    stbtt_fontinfo info;
    // The empty test comes first because finding the font offset already reads the bytes.
    if (ttf.empty() ||
        !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        Log::Error("Font: not a TrueType font: " + ttfPath);
        return false;
    }
    // The failures above leave a previously loaded font as it was; from here on its atlas is
    // overwritten.
    atlasW_ = 1024;
    atlasH_ = 512;
    atlas_.assign(static_cast<size_t>(atlasW_) * atlasH_, 0);
    stbtt_bakedchar baked[96];
    int rows = stbtt_BakeFontBitmap(ttf.data(), 0, pixelHeight, atlas_.data(), atlasW_, atlasH_, 32,
                                    96, baked);
    // A positive result is the first unused row; otherwise not all 96 glyphs fitted.
    if (rows <= 0) {
        Log::Error("Font: atlas too small for " + ttfPath);
        atlas_.clear();
        return false;
    }
    // A solid block in the free corner under the glyphs: plain rectangles
    // sample it, so they share the font's texture (and its draw call).
    solidUv_ = {-1, -1};
    // With side 8 and height 512, rows may be at most 503: the block takes rows 504 to 511, and an
    // empty row parts it from the glyphs.
    if (rows + kSolidSide + 1 <= atlasH_) {
        for (int y = atlasH_ - kSolidSide; y < atlasH_; ++y)
            for (int x = atlasW_ - kSolidSide; x < atlasW_; ++x)
                atlas_[static_cast<size_t>(y) * atlasW_ + x] = 255;
        solidUv_ = {(atlasW_ - kSolidSide * 0.5f) / atlasW_,
                    (atlasH_ - kSolidSide * 0.5f) / atlasH_};
    }
    float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
    int asc, desc, gap;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    ascent_ = asc * scale;
    descent_ = desc * scale;
    pixelHeight_ = pixelHeight;
    for (int i = 0; i < 96; ++i)
        glyphs_[i] = {static_cast<float>(baked[i].x0),
                      static_cast<float>(baked[i].y0),
                      static_cast<float>(baked[i].x1),
                      static_cast<float>(baked[i].y1),
                      baked[i].xoff,
                      baked[i].yoff,
                      baked[i].xadvance};
    return true;
}

float Font::Layout(std::string_view text, std::vector<GlyphQuad>& out) const {
    float x = 0;
    for (unsigned char ch : text) {
        // Bytes are taken singly, so a two-byte UTF-8 character becomes two question marks.
        if (ch < 32 || ch >= 128) ch = '?';
        const Glyph& g = glyphs_[ch - 32];
        float w = g.x1 - g.x0, h = g.y1 - g.y0;
        if (w > 0 && h > 0) {
            GlyphQuad q;
            // yoff runs downward from the baseline, hence the negation: yoff -40 and height 50
            // give y from -10 to 40. The v coordinates swap to match.
            q.min = {x + g.xoff, -(g.yoff + h)};
            q.max = {x + g.xoff + w, -g.yoff};
            q.uvMin = {g.x0 / atlasW_, g.y1 / atlasH_};
            q.uvMax = {g.x1 / atlasW_, g.y0 / atlasH_};
            out.push_back(q);
        }
        x += g.xadvance;
    }
    return x;
}

float Font::Measure(std::string_view text) const {
    float x = 0;
    for (unsigned char ch : text) {
        if (ch < 32 || ch >= 128) ch = '?';
        x += glyphs_[ch - 32].xadvance;
    }
    return x;
}

Font& Font::Default() {
    static Font font;
    static bool tried = false;
    if (!tried) {
        // Set before loading, so a failed load is not tried again.
        tried = true;
        font.Load(DefaultPath());
    }
    return font;
}

void Font::SetDefaultPath(std::string path) {
    DefaultPath() = std::move(path);
}

}  // namespace engine

// Draws the game's pictures: the characters (unit sprite and illustration),
// the stage cards in four grades, coins and the enemy. Everything is made from
// shapes here, so the art has no outside source. Run by hand:
//   build/dev/tools/art/art_tool assets/sprites
//   build/dev/tools/art/art_tool --web apps/web/icons   (the page's icons and title art)
// and commit the PNGs it writes.
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Straight colour: the channels are not multiplied by alpha, and Blend and Save both count on
// that. Values run from 0 to 1, but nothing holds them there until Save clamps.
struct Rgba {
    float r, g, b, a;
};

// Takes 0xRRGGBB and ignores anything above the low 24 bits; opacity comes only from the second
// argument. 0xF6C445 splits into 246, 196 and 69, so about 0.96, 0.77 and 0.27.
Rgba Hex(unsigned v, float a = 1) {
    return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, a};
}
// Linear in all four channels, alpha included. t is not clamped: 0 gives x, 1 gives y, and a value
// outside that range runs past them.
Rgba Mix(Rgba x, Rgba y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
}
// Alpha is left alone, so a darker shade covers as much as the colour it came from.
Rgba Shade(Rgba c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

// A float RGBA canvas with anti-aliased shapes from signed distances.
class Canvas {
public:
    // Every pixel starts fully transparent, so a sprite keeps clear surroundings unless its caller
    // paints a ground first.
    Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, Rgba{0, 0, 0, 0}) {}
    int W() const { return w_; }
    int H() const { return h_; }

    // Fills where sdf(x, y) < 0, with a one-pixel soft edge.
    template <class Sdf>
    void Fill(Sdf sdf, Rgba c, float x0 = -1e9f, float y0 = -1e9f, float x1 = 1e9f,
              float y1 = 1e9f) {
        // The box only limits which pixels are tested. It is widened a little so the soft edge is
        // not cut, then clipped to the canvas, so a shape may hang over the sides. The calls in
        // this tool keep the default box, so each shape tests the whole canvas.
        int ix0 = std::max(0, static_cast<int>(x0) - 2),
            iy0 = std::max(0, static_cast<int>(y0) - 2);
        int ix1 = std::min(w_, static_cast<int>(x1) + 3),
            iy1 = std::min(h_, static_cast<int>(y1) + 3);
        for (int y = iy0; y < iy1; ++y)
            for (int x = ix0; x < ix1; ++x) {
                // The distance is taken at the pixel's centre. A centre 0.25 inside gives d =
                // -0.25 and coverage 0.75, one exactly on the outline gives 0.5, and one half a
                // pixel or more outside is not touched.
                float d = sdf(x + 0.5f, y + 0.5f);
                float cov = std::clamp(0.5f - d, 0.0f, 1.0f);
                if (cov > 0) Blend(x, y, c, cov);
            }
    }
    template <class ColorAt>
    void Shader(ColorAt fn) {
        // Goes through Blend, so an opaque colour replaces what is there while a translucent one
        // is laid over it.
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) Blend(x, y, fn(x + 0.5f, y + 0.5f), 1);
    }
    // Lays c over the pixel, with the result's colour divided back by its alpha. Half-opaque white
    // over opaque black gives 0.5 grey at alpha 1; over an empty pixel it stays white at alpha
    // 0.5. x and y are not checked, so callers must stay within the canvas.
    void Blend(int x, int y, Rgba c, float cov) {
        Rgba& d = px_[static_cast<size_t>(y) * w_ + x];
        float a = c.a * cov;
        float outA = a + d.a * (1 - a);
        // Two transparent layers would divide 0 by 0 below and leave NaN in the pixel.
        if (outA <= 0) return;
        d.r = (c.r * a + d.r * d.a * (1 - a)) / outA;
        d.g = (c.g * a + d.g * d.a * (1 - a)) / outA;
        d.b = (c.b * a + d.b * d.a * (1 - a)) / outA;
        // Set last, because the three channel lines above still need the old alpha.
        d.a = outA;
    }
    // Copies another canvas scaled into a rectangle (bilinear).
    void Paste(const Canvas& src, float dx, float dy, float dw, float dh) {
        for (int y = std::max(0, (int)dy); y < std::min(h_, (int)(dy + dh)); ++y)
            for (int x = std::max(0, (int)dx); x < std::min(w_, (int)(dx + dw)); ++x) {
                // Walks the target's pixels and looks back into the source. The halves line up
                // pixel centres, so a paste at the origin in the source's own size gives u = x and
                // v = y, an exact copy.
                float u = (x + 0.5f - dx) / dw * src.w_ - 0.5f,
                      v = (y + 0.5f - dy) / dh * src.h_ - 0.5f;
                // Clamping repeats the border pixels. At the left edge u can be -0.3, whose floor
                // is -1: u0 is held at 0, and fu below is held at 0 too, so the first column is
                // read unmixed.
                int u0 = std::clamp((int)std::floor(u), 0, src.w_ - 1),
                    v0 = std::clamp((int)std::floor(v), 0, src.h_ - 1);
                int u1 = std::min(u0 + 1, src.w_ - 1), v1 = std::min(v0 + 1, src.h_ - 1);
                float fu = std::clamp(u - u0, 0.0f, 1.0f), fv = std::clamp(v - v0, 0.0f, 1.0f);
                auto at = [&](int a, int b) { return src.px_[(size_t)b * src.w_ + a]; };
                Rgba c = Mix(Mix(at(u0, v0), at(u1, v0), fu), Mix(at(u0, v1), at(u1, v1), fu), fv);
                if (c.a > 0) {
                    // Source colours are not premultiplied: blend by their own alpha.
                    Rgba opaque{c.r, c.g, c.b, 1};
                    Blend(x, y, opaque, c.a);
                }
            }
    }
    // Writes the rows top first, four bytes a pixel, with straight alpha as PNG stores it. It
    // makes no folders, so the parent must exist already; false means the file could not be
    // written.
    bool Save(const std::string& path) const {
        std::vector<unsigned char> out(static_cast<size_t>(w_) * h_ * 4);
        for (size_t i = 0; i < px_.size(); ++i) {
            // The clamp must come before the cast, since a float outside a byte's range has no
            // defined result there. Adding 0.5 rounds to the nearest step: 1.0 becomes 255.5 and
            // is cut to 255.
            out[i * 4 + 0] =
                static_cast<unsigned char>(std::clamp(px_[i].r, 0.0f, 1.0f) * 255 + 0.5f);
            out[i * 4 + 1] =
                static_cast<unsigned char>(std::clamp(px_[i].g, 0.0f, 1.0f) * 255 + 0.5f);
            out[i * 4 + 2] =
                static_cast<unsigned char>(std::clamp(px_[i].b, 0.0f, 1.0f) * 255 + 0.5f);
            out[i * 4 + 3] =
                static_cast<unsigned char>(std::clamp(px_[i].a, 0.0f, 1.0f) * 255 + 0.5f);
        }
        return stbi_write_png(path.c_str(), w_, h_, 4, out.data(), w_ * 4) != 0;
    }

private:
    int w_, h_;
    // Row by row from the top, so pixel (x, y) sits at y * w_ + x. The constructor sizes it once
    // and it keeps that size.
    std::vector<Rgba> px_;
};

// Signed distances.
auto Circle(float cx, float cy, float r) {
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}
// An approximation: it is exact along the shorter axis and too small along the longer one. Grow
// therefore widens the long side more: with radii 9 and 5, growing by 1 adds 1 to the short radius
// and 1.8 to the long. Neither radius may be zero.
auto Ellipse(float cx, float cy, float rx, float ry) {
    return [=](float x, float y) {
        float k = std::hypot((x - cx) / rx, (y - cy) / ry);
        return (k - 1) * std::min(rx, ry);
    };
}
auto RoundRect(float x0, float y0, float x1, float y1, float r) {
    return [=](float x, float y) {
        // The box is shrunk by r, measured to, and then given r back, which rounds the corners.
        // Keep r at or below half the shorter side, or hx or hy turns negative.
        float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hx = (x1 - x0) / 2 - r,
              hy = (y1 - y0) / 2 - r;
        float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
        // The first term measures from outside the shrunken box, the second from inside; at least
        // one of them is zero at any point.
        return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) +
               std::min(std::max(qx, qy), 0.0f) - r;
    };
}
auto Triangle(float ax, float ay, float bx, float by, float cx, float cy) {
    return [=](float x, float y) {
        // Signed distance to the endless line through p and q; its sign tells the side. Two equal
        // corners would make len zero and the result NaN.
        auto edge = [&](float px, float py, float qx, float qy) {
            float ex = qx - px, ey = qy - py, len = std::hypot(ex, ey);
            return ((x - px) * ey - (y - py) * ex) / len;
        };
        // The sign of the doubled area tells which way round the corners were given. Flipping by
        // it lets callers list them in either order and still get a negative inside.
        float s = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax) > 0 ? 1.0f : -1.0f;
        // A point is inside only if it is inside all three edges, so the largest distance decides.
        // Grown corners stay sharp instead of rounding off, and a narrow tip moves out by more
        // than the amount grown.
        return std::max(
            {s * edge(ax, ay, bx, by), s * edge(bx, by, cx, cy), s * edge(cx, cy, ax, ay)});
    };
}
// Moves the outline outwards by the given number of pixels, or inwards if it is negative. Drawing
// a grown copy in ink and then the shape itself on top leaves an outline of that width.
template <class A>
auto Grow(A a, float by) {
    return [=](float x, float y) { return a(x, y) - by; };
}
auto Star(float cx, float cy, float r, float inner, float turn = 0) {
    return [=](float x, float y) {
        // The radius of the edge swings between inner and r with the angle. This measures along
        // the ray from the centre, not square to the edge, which is close enough for outlines of a
        // few pixels.
        float a = std::atan2(y - cy, x - cx) - turn, d = std::hypot(x - cx, y - cy);
        float seg = 2 * 3.14159265f / 5;
        // Ten segments are two full turns; adding them keeps the angle positive for small turns,
        // as fmod would otherwise return a negative rest. t is 0 in a valley and 0.5 at a tip, so
        // turn is the angle of a valley.
        float t = std::fmod(a + 10 * seg, seg) / seg;  // 0..1 within a point
        float edge = inner + (r - inner) * (1 - std::fabs(t * 2 - 1));
        return d - edge;
    };
}

// ---- characters ------------------------------------------------------------------

enum class Extra {
    BunnyEars,
    Beret,
    Headband,
    Leaf,
    CatEars,
    MapleClip,
    Helmet,
    Antenna,
    StarClip,
    Flame,
    ChefHat,
    WitchHat
};

// Colours are 0xRRGGBB for Hex. The id becomes part of the file names chibi_ID.png and
// illust_ID.png, so changing one changes the names of the written files.
struct Character {
    const char* id;
    unsigned hair, outfit, skin;
    Extra extra;
};

// The order matters. Entry 0 is also the face of the web icons, the stage cards walk through the
// list in turn, and the title art splits it into rows by even and odd index.
const Character kCharacters[] = {
    {"mochi", 0xF7F2F4, 0xF49AC1, 0xFFE1CF, Extra::BunnyEars},
    {"pudding", 0xF6C445, 0x9C5B2E, 0xFFE0C4, Extra::Beret},
    {"tofu", 0xEDEDE2, 0x4DA3D9, 0xFFE6D5, Extra::Headband},
    {"kiwi", 0x6BBF3B, 0x7A5532, 0xF9D8BE, Extra::Leaf},
    {"biscuit", 0xB4773F, 0xE7C38E, 0xFFDCC0, Extra::CatEars},
    {"maple", 0xE2542A, 0xF2A13B, 0xFCD9C0, Extra::MapleClip},
    {"pebble", 0x8A8F98, 0x3E6A8A, 0xF3D2BA, Extra::Helmet},
    {"sprout", 0x2F8F5B, 0xB5E36A, 0xFFE3CC, Extra::Antenna},
    {"comet", 0x3A5BD9, 0x1E2A5A, 0xFBDCC6, Extra::StarClip},
    {"ember", 0xD62B2B, 0x2B2B2B, 0xF8D0B0, Extra::Flame},
    {"waffle", 0xD9A55B, 0xF3F3F3, 0xFFE0C8, Extra::ChefHat},
    {"juniper", 0x7B3FB8, 0x4A2170, 0xFCDCC8, Extra::WitchHat},
};

const Rgba kInk = Hex(0x2A1E2E);

// A chibi in a box of w x h, facing the viewer: big head, small body.
void DrawChibi(Canvas& c, const Character& ch, float ox, float oy, float w, float h,
               bool angry = false) {
    // Places are given as fractions of the box, while radii below are fractions of its width
    // alone, so a box of other proportions moves the parts without squashing the round ones. In a
    // box 128 by 152 at y = 4, the head's centre is at (64, 61.8) with a radius of 38.4.
    auto X = [&](float u) { return ox + u * w; };
    auto Y = [&](float v) { return oy + v * h; };
    float s = w;  // unit for radii
    Rgba hair = Hex(ch.hair), outfit = Hex(ch.outfit), skin = Hex(ch.skin);
    // Grows with the figure, so a small sprite and a large illustration have the same look: 3.2
    // pixels at a width of 128, 8.4 at 336.
    float o = s * 0.025f;  // outline width

    // Feet and body.
    for (float fx : {0.40f, 0.60f}) {
        // Parts are painted from back to front, and what comes later hides what came before. Most
        // parts go down twice, first grown in ink and then plain, so only a rim of ink is left.
        c.Fill(Grow(Ellipse(X(fx), Y(0.93f), s * 0.09f, s * 0.05f), o), kInk);
        c.Fill(Ellipse(X(fx), Y(0.93f), s * 0.09f, s * 0.05f), Shade(outfit, 0.6f));
    }
    auto body = RoundRect(X(0.30f), Y(0.62f), X(0.70f), Y(0.93f), s * 0.12f);
    c.Fill(Grow(body, o), kInk);
    c.Fill(body, outfit);
    // A darker band across the lower body; the arms come after it and lie over the body's sides.
    c.Fill(RoundRect(X(0.30f), Y(0.80f), X(0.70f), Y(0.85f), s * 0.02f), Shade(outfit, 0.8f));
    for (float ax : {0.27f, 0.73f}) {
        c.Fill(Grow(Ellipse(X(ax), Y(0.74f), s * 0.06f, s * 0.10f), o), kInk);
        c.Fill(Ellipse(X(ax), Y(0.74f), s * 0.06f, s * 0.10f), skin);
    }

    // Behind-the-head pieces.
    switch (ch.extra) {
        // Ears go down before the head so that its circle covers their roots. Their tips rise
        // above the top of the box, and Fill cuts off whatever leaves the canvas.
        case Extra::BunnyEars:
            for (float ex : {0.36f, 0.64f}) {
                c.Fill(Grow(Ellipse(X(ex), Y(0.10f), s * 0.08f, s * 0.17f), o), kInk);
                c.Fill(Ellipse(X(ex), Y(0.10f), s * 0.08f, s * 0.17f), hair);
                c.Fill(Ellipse(X(ex), Y(0.11f), s * 0.04f, s * 0.12f), Hex(0xF7A8C8));
            }
            break;
        case Extra::CatEars:
            for (float sgn : {-1.0f, 1.0f}) {
                // sgn mirrors one ear into the other: the bases are centred at 0.28 and 0.72 and
                // the tips at 0.22 and 0.78, so both lean outwards.
                float bx = 0.5f + sgn * 0.22f;
                auto ear = Triangle(X(bx - 0.11f), Y(0.26f), X(bx + 0.11f), Y(0.26f),
                                    X(bx + sgn * 0.06f), Y(0.05f));
                c.Fill(Grow(ear, o), kInk);
                c.Fill(ear, hair);
            }
            break;
        default:
            break;
    }

    // Head with hair.
    auto head = Circle(X(0.5f), Y(0.38f), s * 0.30f);
    // The whole head is first a disc of hair. The face is a smaller ellipse set lower, which
    // leaves hair showing around it, and the fringe then covers the top of the face but ends above
    // the eyes.
    c.Fill(Grow(head, o), kInk);
    c.Fill(head, hair);
    auto face = Ellipse(X(0.5f), Y(0.44f), s * 0.25f, s * 0.21f);
    c.Fill(face, skin);
    // Fringe: three bumps of hair over the forehead.
    for (float fx : {0.34f, 0.5f, 0.66f}) c.Fill(Circle(X(fx), Y(0.25f), s * 0.11f), hair);

    // Eyes, blush, mouth.
    for (float ex : {0.40f, 0.60f}) {
        c.Fill(Ellipse(X(ex), Y(0.45f), s * 0.045f, s * 0.06f), kInk);
        // The highlight sits to the same side in both eyes, as if lit by one light.
        c.Fill(Circle(X(ex + 0.015f), Y(0.43f), s * 0.016f), Hex(0xFFFFFF));
        if (angry) {
            // Tilts the brows in opposite ways. The left one runs from 0.34 down to 0.38 and the
            // right one from 0.38 up to 0.34, so both are lower next to the nose, which reads as a
            // frown.
            float sgn = ex < 0.5f ? 1.0f : -1.0f;
            c.Fill(Triangle(X(ex - 0.07f), Y(0.36f - 0.02f * sgn), X(ex + 0.07f),
                            Y(0.36f + 0.02f * sgn), X(ex), Y(0.40f)),
                   kInk);
        }
    }
    if (!angry)
        for (float bx : {0.33f, 0.67f})
            c.Fill(Ellipse(X(bx), Y(0.52f), s * 0.04f, s * 0.022f), Hex(0xF78FA0, 0.7f));
    if (angry)
        c.Fill(RoundRect(X(0.45f), Y(0.54f), X(0.55f), Y(0.565f), s * 0.01f), kInk);
    else
        c.Fill(Ellipse(X(0.5f), Y(0.535f), s * 0.035f, s * 0.02f), Hex(0xC0392B));

    // In-front pieces.
    switch (ch.extra) {
        // Worn over the hair, so these wait until the head is finished. The cases set their own
        // colours instead of using the character's.
        case Extra::Beret:
            c.Fill(Grow(Ellipse(X(0.47f), Y(0.12f), s * 0.24f, s * 0.09f), o), kInk);
            c.Fill(Ellipse(X(0.47f), Y(0.12f), s * 0.24f, s * 0.09f), Hex(0x8E4A22));
            c.Fill(Circle(X(0.47f), Y(0.04f), s * 0.03f), Hex(0x8E4A22));
            break;
        case Extra::Headband:
            c.Fill(RoundRect(X(0.2f), Y(0.20f), X(0.8f), Y(0.25f), s * 0.02f), Hex(0xE74C3C));
            break;
        case Extra::Leaf:
            c.Fill(Grow(Ellipse(X(0.60f), Y(0.05f), s * 0.10f, s * 0.05f), o), kInk);
            c.Fill(Ellipse(X(0.60f), Y(0.05f), s * 0.10f, s * 0.05f), Hex(0x9BE15D));
            break;
        case Extra::MapleClip:
            c.Fill(Star(X(0.72f), Y(0.20f), s * 0.08f, s * 0.035f, -1.57f), Hex(0xFFD23F));
            break;
        case Extra::Helmet:
            c.Fill(Grow(Ellipse(X(0.5f), Y(0.17f), s * 0.30f, s * 0.13f), o), kInk);
            c.Fill(Ellipse(X(0.5f), Y(0.17f), s * 0.30f, s * 0.13f), Hex(0xF1C40F));
            // The brim comes last to lie across the lower part of the dome.
            c.Fill(RoundRect(X(0.2f), Y(0.22f), X(0.8f), Y(0.26f), s * 0.02f), Hex(0xD4A20B));
            break;
        case Extra::Antenna:
            c.Fill(RoundRect(X(0.49f), Y(0.00f), X(0.51f), Y(0.09f), s * 0.01f), Hex(0x2F8F5B));
            c.Fill(Ellipse(X(0.44f), Y(0.02f), s * 0.06f, s * 0.03f), Hex(0x9BE15D));
            c.Fill(Ellipse(X(0.56f), Y(0.02f), s * 0.06f, s * 0.03f), Hex(0x9BE15D));
            break;
        case Extra::StarClip:
            c.Fill(Grow(Star(X(0.70f), Y(0.18f), s * 0.09f, s * 0.04f, -1.57f), o), kInk);
            c.Fill(Star(X(0.70f), Y(0.18f), s * 0.09f, s * 0.04f, -1.57f), Hex(0xFFE14D));
            break;
        case Extra::Flame:
            c.Fill(Triangle(X(0.30f), Y(0.16f), X(0.42f), Y(0.16f), X(0.33f), Y(0.00f)),
                   Hex(0xFF8C1A));
            c.Fill(Triangle(X(0.42f), Y(0.14f), X(0.58f), Y(0.14f), X(0.50f), Y(-0.02f)),
                   Hex(0xFFB31A));
            c.Fill(Triangle(X(0.58f), Y(0.16f), X(0.70f), Y(0.16f), X(0.67f), Y(0.00f)),
                   Hex(0xFF8C1A));
            break;
        case Extra::ChefHat:
            c.Fill(Grow(RoundRect(X(0.30f), Y(0.02f), X(0.70f), Y(0.16f), s * 0.06f), o), kInk);
            c.Fill(RoundRect(X(0.30f), Y(0.02f), X(0.70f), Y(0.16f), s * 0.06f), Hex(0xFFFFFF));
            c.Fill(RoundRect(X(0.28f), Y(0.13f), X(0.72f), Y(0.19f), s * 0.02f), Hex(0xE8E8E8));
            break;
        // This case needs its own braces because it declares cone; without them the jump to
        // default would cross its initialisation and not compile.
        case Extra::WitchHat: {
            auto cone = Triangle(X(0.32f), Y(0.17f), X(0.68f), Y(0.17f), X(0.58f), Y(-0.05f));
            c.Fill(Grow(cone, o), kInk);
            c.Fill(cone, Hex(0x3B1B5C));
            c.Fill(Ellipse(X(0.5f), Y(0.17f), s * 0.27f, s * 0.04f), Hex(0x3B1B5C));
            c.Fill(RoundRect(X(0.36f), Y(0.12f), X(0.64f), Y(0.15f), s * 0.01f), Hex(0xF1C40F));
            break;
        }
        default:
            break;
    }
}

// ---- cards -----------------------------------------------------------------------

struct GradeLook {
    // The name goes into the card's file name, and the position in kGrades is the grade number
    // used everywhere else.
    const char* name;
    unsigned frame, frameDark;
    int stars;
};
// DrawCard also tests the numbers 2 and 3 directly, and main loops over four grades, so a grade
// added or moved here needs changes there too.
const GradeLook kGrades[] = {{"low", 0xB08D57, 0x6E5530, 1},
                             {"middle", 0xC9D3DD, 0x7D8A96, 2},
                             {"high", 0xF4C430, 0xA67C00, 3},
                             {"premium", 0xC86BFA, 0x5B1F8A, 4}};

Rgba HueColor(float h, float s, float v) {
    // Keeps the fraction only, so a hue may run past 1 and come round again; DrawCard relies on
    // this when it adds 0.08.
    h = h - std::floor(h);
    float r = std::fabs(h * 6 - 3) - 1, g = 2 - std::fabs(h * 6 - 2), b = 2 - std::fabs(h * 6 - 4);
    // A low saturation lifts the weaker channels towards v, so s = 0 gives a grey. With h = 0 the
    // three inputs are 2, 0 and -2, clamped to 1, 0 and 0: pure red when s and v are 1.
    auto f = [&](float k) { return v * (1 - s + s * std::clamp(k, 0.0f, 1.0f)); };
    return {f(r), f(g), f(b), 1};
}

// grade must be 0 to 3 and stage 1 to 99. Corner radii, stars and number plate are in fixed pixels
// that suit a card of 192 by 256, so a larger canvas would not simply scale them up.
void DrawCard(Canvas& c, int stage, int grade) {
    const GradeLook& g = kGrades[grade];
    float W = static_cast<float>(c.W()), H = static_cast<float>(c.H());
    Rgba frame = Hex(g.frame), dark = Hex(g.frameDark);
    c.Fill(RoundRect(0, 0, W, H, 22), dark);
    c.Fill(RoundRect(6, 6, W - 6, H - 6, 18), frame);
    // Background: a gradient in the stage's own hue, richer with the grade.
    float hue = std::fmod(stage * 0.137f, 1.0f);
    // Each grade adds to the saturation: the top goes from 0.35 at grade 0 to 0.80 at grade 3, the
    // bottom from 0.55 to 0.85.
    Rgba top = HueColor(hue, 0.35f + 0.15f * grade, 0.95f),
         bottom = HueColor(hue + 0.08f, 0.55f + 0.1f * grade, 0.65f);
    auto inner = RoundRect(18, 18, W - 18, H - 18, 12);
    Canvas bg(c.W(), c.H());
    bg.Shader([&](float, float y) { return Mix(top, bottom, y / H); });
    // Rays behind the portrait from the high grade on.
    if (grade >= 2) {
        for (int i = 0; i < 12; ++i) {
            // Twelve rays, 30 degrees apart and about 14 degrees wide. They are as long as the
            // card is wide, 192, which takes them past the farthest corner, some 170 from their
            // centre.
            float a = i * 3.14159265f / 6;
            float cx = W / 2, cy = H * 0.45f;
            bg.Fill(Triangle(cx, cy, cx + std::cos(a - 0.12f) * W, cy + std::sin(a - 0.12f) * W,
                             cx + std::cos(a + 0.12f) * W, cy + std::sin(a + 0.12f) * W),
                    Rgba{1, 1, 1, 0.18f});
        }
    }
    // Mask the background into the inner rounded rectangle.
    for (int y = 0; y < c.H(); ++y)
        for (int x = 0; x < c.W(); ++x) {
            float d = inner(x + 0.5f, y + 0.5f);
            float cov = std::clamp(0.5f - d, 0.0f, 1.0f);
            (void)cov;
        }
    Canvas masked(c.W(), c.H());
    masked.Fill(inner, Rgba{1, 1, 1, 1});
    c.Fill(inner, bottom);
    c.Paste(bg, 0, 0, W, H);
    // Portrait of the stage's character.
    const Character& ch = kCharacters[(stage - 1) % 12];
    // Drawn on its own canvas of 4:5 and then shrunk. On a card 192 wide it lands 138 wide and 173
    // high, and ends near y = 203, just above the stars.
    Canvas portrait(256, 320);
    DrawChibi(portrait, ch, 0, 0, 256, 320);
    c.Paste(portrait, W * 0.14f, H * 0.12f, W * 0.72f, W * 0.72f * 1.25f);
    // Re-draw the frame edge over anything that spilled.
    for (int y = 0; y < c.H(); ++y)
        for (int x = 0; x < c.W(); ++x)
            if (inner(x + 0.5f, y + 0.5f) > 0.5f &&
                RoundRect(6, 6, W - 6, H - 6, 18)(x + 0.5f, y + 0.5f) < 0)
                c.Blend(x, y, frame, 1);
    // Grade stars along the bottom.
    float sy = H - 34;
    for (int i = 0; i < g.stars; ++i) {
        // Centres the row whatever its length: four stars sit at -51, -17, 17 and 51 from the
        // middle. The step of 34 is twice the outlined radius of 17, so outlines can touch but not
        // overlap.
        float sx = W / 2 + (i - (g.stars - 1) / 2.0f) * 34;
        c.Fill(Grow(Star(sx, sy, 15, 6.5f, -1.5708f), 2), dark);
        c.Fill(Star(sx, sy, 15, 6.5f, -1.5708f), grade == 3 ? Hex(0xFFF27A) : Hex(0xFFFFFF));
    }
    // Stage number plate at the top.
    c.Fill(RoundRect(W / 2 - 34, 10, W / 2 + 34, 44, 10), dark);
    // Both digits are shown, so stage 3 reads 03. From 100 on, tens would index past the end of
    // seg.
    int tens = stage / 10, ones = stage % 10;
    auto digit = [&](int d, float x) {
        // Seven segments, enough for a plate.
        static const int seg[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
        float x0 = x, y0 = 16, wd = 14, ht = 22, t = 3.5f;
        Rgba col = Hex(0xFFFFFF);
        // Each bit switches on one bar: 1 the top, 2 and 4 the right side, 8 the bottom, 16 and 32
        // the left side from below, 64 the middle.
        int m = seg[d];
        if (m & 1) c.Fill(RoundRect(x0, y0, x0 + wd, y0 + t, 1), col);
        if (m & 2) c.Fill(RoundRect(x0 + wd - t, y0, x0 + wd, y0 + ht / 2, 1), col);
        if (m & 4) c.Fill(RoundRect(x0 + wd - t, y0 + ht / 2, x0 + wd, y0 + ht, 1), col);
        if (m & 8) c.Fill(RoundRect(x0, y0 + ht - t, x0 + wd, y0 + ht, 1), col);
        if (m & 16) c.Fill(RoundRect(x0, y0 + ht / 2, x0 + t, y0 + ht, 1), col);
        if (m & 32) c.Fill(RoundRect(x0, y0, x0 + t, y0 + ht / 2, 1), col);
        if (m & 64)
            c.Fill(RoundRect(x0, y0 + ht / 2 - t / 2, x0 + wd, y0 + ht / 2 + t / 2, 1), col);
    };
    // Each digit is 14 wide, so the pair covers -18 to -4 and 4 to 18 and is centred on the plate.
    digit(tens, W / 2 - 18);
    digit(ones, W / 2 + 4);
}

// Names the failed file and lets the caller go on, so one run reports every picture that could not
// be written.
bool Write(const Canvas& c, const std::filesystem::path& p) {
    if (!c.Save(p.string())) {
        std::fprintf(stderr, "art_tool: cannot write %s\n", p.string().c_str());
        return false;
    }
    return true;
}

// ---- the web page's pictures --------------------------------------------------------

// The icon's ground: a sky blue, deeper towards the bottom, against which the
// starting character's pink and white stand out.
void IconGround(Canvas& c, float radius) {
    float W = static_cast<float>(c.W()), H = static_cast<float>(c.H());
    Canvas ground(c.W(), c.H());
    ground.Shader([&](float, float y) { return Mix(Hex(0x8FDCFF), Hex(0x3A6FD8), y / H); });
    // No radius means a full square without clear corners. The ground is as large as the canvas,
    // so this paste copies it pixel for pixel.
    if (radius <= 0) {
        c.Paste(ground, 0, 0, W, H);
        return;
    }
    // Masked into a rounded square, with a soft edge.
    for (int y = 0; y < c.H(); ++y)
        for (int x = 0; x < c.W(); ++x) {
            float cov =
                std::clamp(0.5f - RoundRect(0, 0, W, H, radius)(x + 0.5f, y + 0.5f), 0.0f, 1.0f);
            if (cov > 0) c.Blend(x, y, Mix(Hex(0x8FDCFF), Hex(0x3A6FD8), (y + 0.5f) / H), cov);
        }
}

// The launcher icon: the first character on its ground. `fill` is the part of
// the side the character may take (maskable icons keep to the middle 80 % circle).
Canvas AppIcon(int size, float radius, float fill) {
    // size and radius are in pixels, while fill is a fraction of the side. The ground goes down
    // first, then the stars, then the figure over both.
    Canvas c(size, size);
    IconGround(c, radius);
    const float s = static_cast<float>(size);
    // A sparkle or two of the illustrations' kind behind the character.
    for (int i = 0; i < 5; ++i)
        c.Fill(Star(s * (0.18f + 0.16f * i), s * (0.16f + 0.09f * (i % 3)), s * 0.035f, s * 0.015f),
               Rgba{1, 1, 1, 0.5f});
    float h = s * fill, w = h * 0.8f;  // the chibi box is 4:5
    // Centred, then moved down by 2 % of the side, since the ears of this character reach above
    // its box.
    DrawChibi(c, kCharacters[0], (s - w) / 2, (s - h) / 2 + s * 0.02f, w, h);
    return c;
}

// The splash's title art: the whole cast running in a bunch, on transparent ground.
Canvas TitleArt() {
    Canvas c(768, 320);
    // Row 0 takes the even entries and row 1 the odd ones. Six columns fit: the last figure ends
    // at 740 in the back row and 752 in the front, out of 768. A thirteenth character would run
    // over the right edge.
    const int n = sizeof kCharacters / sizeof kCharacters[0];
    // Back row first, so the front row overlaps it.
    for (int row = 0; row < 2; ++row)
        for (int i = row; i < n; i += 2) {
            float w = row == 0 ? 120.0f : 136.0f;
            float x = row == 0 ? 40 + (i / 2) * 116.0f : 16 + (i / 2) * 120.0f;
            // The small steps in height come from the index, so the rows look uneven but are the
            // same on each run.
            float y = row == 0 ? 8.0f + (i % 4) * 4.0f : 130.0f - (i % 3) * 6.0f;
            DrawChibi(c, kCharacters[i], x, y, w, w * 1.25f);
        }
    return c;
}

bool WriteWebPictures(const std::filesystem::path& root) {
    // An existing folder is fine; a real failure throws here, before anything is drawn.
    std::filesystem::create_directories(root);
    bool ok = true;
    // The corner radius is 3/16 of the side in all the rounded icons: 96 of 512, 36 of 192 and 6
    // of 32. &= does not stop at a failure, so the remaining pictures are still tried.
    ok &= Write(AppIcon(512, 96, 0.78f), root / "icon-512.png");
    ok &= Write(AppIcon(192, 36, 0.78f), root / "icon-192.png");
    // With 0.60 the box reaches 0.24 of the side sideways and, with the shift down, 0.32 below the
    // centre. Its corner is then 0.40 away, exactly the edge of the 80 % circle, so a larger fill
    // would cross it.
    ok &= Write(AppIcon(512, 0, 0.60f), root / "icon-maskable-512.png");
    ok &= Write(AppIcon(180, 0, 0.74f), root / "apple-touch-icon-180.png");  // the system rounds it
    ok &= Write(AppIcon(32, 6, 0.90f), root / "favicon-32.png");
    ok &= Write(TitleArt(), root / "title.png");
    return ok;
}

}  // namespace

// Returns 0 when every picture was written, 1 when some write failed and 2 for wrong arguments.
int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc == 3 && std::string(argv[1]) == "--web") return WriteWebPictures(argv[2]) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: art_tool SPRITES_FOLDER | art_tool --web FOLDER\n");
        return 2;
    }
    fs::path root = argv[1];
    fs::create_directories(root / "chibis");
    fs::create_directories(root / "cards");
    fs::create_directories(root / "items");
    bool ok = true;
    for (const Character& ch : kCharacters) {
        // The box is 152 high in a canvas of 160, which leaves 4 pixels above and below.
        Canvas unit(128, 160);
        DrawChibi(unit, ch, 0, 4, 128, 152);
        ok &= Write(unit, root / "chibis" / (std::string("chibi_") + ch.id + ".png"));

        Canvas ill(384, 480);
        Rgba hair = Hex(ch.hair);
        ill.Shader([&](float, float y) {
            return Mix(Mix(hair, Hex(0xFFFFFF), 0.75f), Mix(hair, Hex(0xFFFFFF), 0.35f), y / 480);
        });
        // Scatters the stars by remainders instead of random numbers, so each run draws the same
        // picture. Star 4 lands at x = 30 + 388 % 330 = 88 and y = 30 + 244 = 274, with radius 14.
        for (int i = 0; i < 14; ++i)
            ill.Fill(Star(30 + (i * 97) % 330, 30 + (i * 61) % 420, 10 + i % 3 * 4, 4 + i % 3 * 2),
                     Rgba{1, 1, 1, 0.55f});
        DrawChibi(ill, ch, 24, 40, 336, 420);
        ok &= Write(ill, root / "chibis" / (std::string("illust_") + ch.id + ".png"));
    }
    // Twenty-four stages are two rounds of the twelve characters; with four grades that makes 96
    // cards.
    for (int stage = 1; stage <= 24; ++stage)
        for (int g = 0; g < 4; ++g) {
            Canvas card(192, 256);
            DrawCard(card, stage, g);
            char name[64];
            // Two digits keep the names in stage order when sorted, as in card_07_low.png.
            std::snprintf(name, sizeof name, "card_%02d_%s.png", stage, kGrades[g].name);
            ok &= Write(card, root / "cards" / name);
        }
    {
        Canvas coin(64, 64);
        // Discs from large to small, each covering the middle of the one before, so every colour
        // but the last is left as a ring.
        coin.Fill(Circle(32, 32, 30), Hex(0xB7860B));
        coin.Fill(Circle(32, 32, 26), Hex(0xF4C430));
        coin.Fill(Circle(32, 32, 20), Hex(0xFFD95A));
        coin.Fill(Star(32, 33, 13, 5.5f, -1.5708f), Hex(0xE0A800));
        coin.Fill(Ellipse(24, 22, 7, 4), Rgba{1, 1, 1, 0.6f});
        ok &= Write(coin, root / "items" / "item_coin.png");

        // Not in kCharacters, so it gets no illustration, card or place in the title art.
        Character foe{"enemy", 0x3A1010, 0xC0392B, 0xF2B8A0, Extra::Headband};
        Canvas enemy(128, 160);
        DrawChibi(enemy, foe, 0, 4, 128, 152, true);
        ok &= Write(enemy, root / "items" / "item_enemy.png");

        // A pointing hand for the drag hint: palm, folded fingers, the index up.
        Canvas hand(128, 128);
        Rgba skin = Hex(0xFFE0C8), line = Hex(0x5A3A2A);
        auto palm = RoundRect(34, 52, 98, 118, 18);
        auto index = RoundRect(36, 6, 58, 70, 11);
        auto thumb = RoundRect(18, 62, 46, 96, 12);
        // All three outlines go down before any skin. Outlining and filling part by part would
        // leave ink lines across the joints between palm, finger and thumb.
        hand.Fill(Grow(palm, 5), line);
        hand.Fill(Grow(index, 5), line);
        hand.Fill(Grow(thumb, 5), line);
        hand.Fill(palm, skin);
        hand.Fill(index, skin);
        hand.Fill(thumb, skin);
        // Lines at 56, 74 and 92 divide the right part of the palm into folded fingers.
        for (int k = 0; k < 3; ++k)
            hand.Fill(RoundRect(62, 56 + k * 18.0f, 98, 60 + k * 18.0f, 2), line);
        hand.Fill(Ellipse(46, 18, 6, 4), Rgba{1, 1, 1, 0.6f});
        ok &= Write(hand, root / "items" / "item_hand.png");

        // The card book's icon: two pages and a spine.
        Canvas book(128, 128);
        book.Fill(RoundRect(10, 22, 118, 112, 10), Hex(0x7A3E12));
        book.Fill(RoundRect(16, 16, 62, 104, 6), Hex(0xFFF6E0));
        book.Fill(RoundRect(66, 16, 112, 104, 6), Hex(0xFFF6E0));
        book.Fill(RoundRect(61, 14, 67, 110, 3), Hex(0x5A2C0C));
        for (int k = 0; k < 4; ++k) {
            book.Fill(RoundRect(24, 32 + k * 16.0f, 54, 36 + k * 16.0f, 2), Hex(0xC9B28A));
            book.Fill(RoundRect(74, 32 + k * 16.0f, 104, 36 + k * 16.0f, 2), Hex(0xC9B28A));
        }
        book.Fill(Star(89, 88, 10, 4.5f, -1.5708f), Hex(0xF4C430));
        ok &= Write(book, root / "items" / "item_book.png");

        // A padlock for locked slots.
        Canvas lock(96, 96);
        // The shackle is painted first and its legs run down to 56, so the body, which begins at
        // 40, hides their ends.
        lock.Fill(RoundRect(26, 16, 36, 56, 5), Hex(0x4A4A55));
        lock.Fill(RoundRect(60, 16, 70, 56, 5), Hex(0x4A4A55));
        lock.Fill(RoundRect(26, 8, 70, 22, 7), Hex(0x4A4A55));
        lock.Fill(RoundRect(16, 40, 80, 90, 10), Hex(0xF2B632));
        lock.Fill(Circle(48, 60, 7), Hex(0x4A4A55));
        lock.Fill(RoundRect(45, 60, 51, 78, 3), Hex(0x4A4A55));
        ok &= Write(lock, root / "items" / "item_lock.png");

        // The settings gear: eight teeth round a ring; and the pause bars.
        Canvas gear(128, 128);
        auto teeth = [](float x, float y) {
            const float dx = x - 64, dy = y - 64;
            const float a = std::atan2(dy, dx);
            // The cosine has eight peaks in a turn. Stretching it by 2.2 and clamping flattens
            // peaks and valleys, so the teeth have level tops at radius 55 and level gaps at 37
            // instead of round waves.
            const float wave = std::clamp(std::cos(a * 8.0f) * 2.2f, -1.0f, 1.0f);
            return std::sqrt(dx * dx + dy * dy) - (46.0f + 9.0f * wave);
        };
        gear.Fill(teeth, Hex(0x2B2B38));
        // Adding 5 pulls the same outline in by 5 along the radius, which leaves the dark shape
        // showing as a rim.
        gear.Fill([&](float x, float y) { return teeth(x, y) + 5.0f; }, Hex(0xE8E8F0));
        gear.Fill(Circle(64, 64, 18), Hex(0x2B2B38));
        ok &= Write(gear, root / "items" / "item_gear.png");

        Canvas pause(128, 128);
        // The disc is partly clear, so the picture under the button shows through, while the bars
        // are opaque.
        pause.Fill(Circle(64, 64, 60), Hex(0x2B2B38, 0.75f));
        pause.Fill(RoundRect(38, 32, 56, 96, 5), Hex(0xFFFFFF));
        pause.Fill(RoundRect(72, 32, 90, 96, 5), Hex(0xFFFFFF));
        ok &= Write(pause, root / "items" / "item_pause.png");
    }
    return ok ? 0 : 1;
}

/*
 * Works out where UI elements stand, draws them and sends the pointer to them. Install hooks
 * Process into the input phase and DrawUi into the overlay pass; both run the layout groups first
 * and then walk each canvas through DrawOrder, so what is drawn last is what a press hits first.
 * Rectangles are computed on demand up the parent chain, and scale is applied to them afterwards.
 * Several functions keep static buffers between calls, so this code must stay on one thread and
 * must not re-enter a function whose list is still being read.
 */
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/render/DrawList.h"
#include "engine/render/Font.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroups.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// ---- canvas and rectangles --------------------------------------------------

float Canvas::ScaleFactor() const {
    float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    // A screen or reference without a size would divide by zero or feed log2 a bad ratio; 1 keeps
    // the callers' divisions by the scale valid.
    if (w <= 0 || h <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    // On a 1080 x 2400 screen the ratios are 1 and 1.25; expand takes 1, so the canvas becomes
    // 1080 x 2400 units.
    if (expand) return std::min(w / referenceResolution.x, h / referenceResolution.y);
    // Blending the logarithms makes the mix geometric: ratios 1 and 1.25 at a match of 0.5 give
    // sqrt(1.25), about 1.118, and ratios 2 and 0.5 cancel out to exactly 1.
    float lw = std::log2(w / referenceResolution.x), lh = std::log2(h / referenceResolution.y);
    return std::exp2(math::Lerp(lw, lh, matchWidthOrHeight));
}

Rect Canvas::CanvasRectangle() const {
    float s = ScaleFactor();
    return {{0, 0}, {Screen::Width() / s, Screen::Height() / s}};
}

Canvas* RectTransform::GetCanvas() const {
    return GetGameObject().GetComponentInParent<Canvas>(true);
}

// Looks at the direct parent only. A plain object in between gives null, and CanvasRect then
// measures against the whole canvas.
RectTransform* RectTransform::ParentRect() const {
    Transform* p = GetTransform().Parent();
    return p ? p->GetGameObject().GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::CanvasRect() const {
    // An element that carries the canvas itself ignores its own anchors and size; this is also
    // where the recursion through the parents ends.
    if (auto* c = GetGameObject().GetComponent<Canvas>()) return c->CanvasRectangle();
    Rect parent;
    RectTransform* p = anchorToCanvas ? nullptr : ParentRect();
    if (p) {
        parent = p->CanvasRect();
    } else if (Canvas* c = GetCanvas()) {
        parent = c->CanvasRectangle();
    } else {
        // Without a canvas one unit is one screen pixel.
        parent = {{0, 0},
                  {static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())}};
    }
    Vector2 ps = parent.Size();
    Vector2 aMin = parent.min + anchorMin * ps;
    Vector2 aMax = parent.min + anchorMax * ps;
    // sizeDelta is added to the span between the anchors. With anchors 0 and 1 in a parent 1080
    // wide, a sizeDelta of -100 gives 980; with pivot 0.5 the pivot stands at 540 and the
    // rectangle runs from 50 to 1030.
    Vector2 size = (aMax - aMin) + sizeDelta;
    Vector2 pivotPos = aMin + (aMax - aMin) * pivot + anchoredPosition;
    Rect r;
    r.min = pivotPos - size * pivot;
    r.max = r.min + size;
    return r;
}

Vector2 RectTransform::PivotPosition() const {
    Rect r = CanvasRect();
    return r.min + r.Size() * pivot;
}

Vector2 RectTransform::ToScaledCanvas(Vector2 p) const {
    // Each element scales its content about its own pivot, innermost first.
    for (const RectTransform* rt = this; rt; rt = rt->ParentRect()) {
        Vector3 s = rt->GetTransform().LocalScale();
        if (s.x != 1 || s.y != 1) {
            // The pivot is taken unscaled, which fits because p has only been through the scales
            // further in; the outer ones follow in later rounds. A scale of 2 about a pivot at 100
            // takes 110 to 120.
            Vector2 pv = rt->PivotPosition();
            p = pv + (p - pv) * Vector2(s.x, s.y);
        }
        // Tested after the scaling, so the canvas object's own scale still counts but nothing
        // above it does.
        if (rt->GetGameObject().GetComponent<Canvas>()) break;
    }
    return p;
}

Rect RectTransform::ScaledCanvasRect() const {
    Rect r = CanvasRect();
    Vector2 a = ToScaledCanvas(r.min), b = ToScaledCanvas(r.max);
    // A negative scale swaps the corners; sorting them keeps min below max, which Contains and
    // Size rely on.
    return {glm::min(a, b), glm::max(a, b)};
}

Vector2 RectTransform::ScreenPosition() const {
    Canvas* c = GetCanvas();
    Vector2 p = ToScaledCanvas(PivotPosition());
    return c ? c->CanvasToScreen(p) : p;
}

void RectTransform::SetScreenPosition(Vector2 pixels) {
    Canvas* c = GetCanvas();
    Vector2 target = c ? c->ScreenToCanvas(pixels) : pixels;
    // Move by the difference; the parents' scale is taken as it is now.
    Vector2 now = ToScaledCanvas(PivotPosition());
    Vector2 unit = ToScaledCanvas(PivotPosition() + Vector2(1, 1)) - now;
    Vector2 delta = target - now;
    // A scale of zero on an axis leaves unit at 0 there, so the plain difference is used instead
    // of a division by zero.
    anchoredPosition +=
        Vector2(unit.x != 0 ? delta.x / unit.x : delta.x, unit.y != 0 ? delta.y / unit.y : delta.y);
}

// ---- listeners ----------------------------------------------------------------

namespace {
// Built on first use, so Register may be called from static initialisers in any order.
std::unordered_map<std::string, UiMethods::Fn>& MethodTable() {
    static std::unordered_map<std::string, UiMethods::Fn> table;
    return table;
}
}  // namespace

// Registering a name again replaces the earlier function.
void UiMethods::Register(const std::string& name, Fn fn) {
    MethodTable()[name] = std::move(fn);
}

// The pointer stays good while other names are added, since an unordered_map does not move its
// elements when it grows.
const UiMethods::Fn* UiMethods::Find(const std::string& name) {
    auto it = MethodTable().find(name);
    return it == MethodTable().end() ? nullptr : &it->second;
}

void PersistentCall::Invoke() const {
    GameObject* go = target.Get();
    // A call whose target is unset or gone is skipped without an error; only an unknown method
    // name is logged.
    if (!go) return;
    // Checked before the table, so a method registered under this name would not be reached from
    // here.
    if (method == "SetActive") {
        go->SetActive(boolArgument);
        return;
    }
    if (const UiMethods::Fn* fn = UiMethods::Find(method)) {
        (*fn)(*go, *this);
        return;
    }
    Log::Error("Button: no method '" + method + "' for scene listeners");
}

int ClickEvent::AddListener(std::function<void()> fn) {
    // Ids count up from 1 and are not handed out again after a removal, so removing with an old id
    // cannot hit a newer listener.
    int id = nextId_++;
    runtime_.emplace_back(id, std::move(fn));
    return id;
}

void ClickEvent::RemoveListener(int id) {
    std::erase_if(runtime_, [id](auto& p) { return p.first == id; });
}

void ClickEvent::Invoke() {
    // Copies: a listener may change the listeners (the single-listener swap does).
    auto calls = persistent;
    for (auto& c : calls) c.Invoke();
    // Copied after the scene's calls have run: a listener they add or remove already counts for
    // this click, while changes made by the code listeners themselves wait for the next one.
    auto fns = runtime_;
    for (auto& [id, fn] : fns) fn();
}

namespace {
// Alpha, interactable and blocking from every CanvasGroup above (and on) go.
struct GroupState {
    float alpha = 1;
    bool interactable = true;
    bool blocks = true;
};
// Walks from the object up to its canvas. Alphas multiply, so 0.5 inside 0.5 gives 0.25, and a
// single false in any group on the way turns the whole answer false.
GroupState GroupsOf(const GameObject& go) {
    GroupState s;
    for (const Transform* t = &go.GetTransform(); t; t = t->Parent()) {
        if (auto* g = t->GetGameObject().GetComponent<CanvasGroup>()) {
            s.alpha *= g->alpha;
            s.interactable = s.interactable && g->interactable;
            s.blocks = s.blocks && g->blocksRaycasts;
        }
        // Comes after the group is read, so a group on the canvas object itself is included.
        if (t->GetGameObject().GetComponent<Canvas>()) break;
    }
    return s;
}
}  // namespace

bool Button::IsInteractable() const {
    return interactable && GroupsOf(GetGameObject()).interactable;
}

bool Button::AcceptsPointer() const {
    return IsActiveAndEnabled() && IsInteractable();
}

namespace {
// A function-local static holds the one listener for the process; an empty function means none,
// which OnPointerClick tests before calling.
std::function<void(Button&)>& AnyClick() {
    static std::function<void(Button&)> listener;
    return listener;
}
}  // namespace

void Button::SetAnyClickListener(std::function<void(Button&)> listener) {
    AnyClick() = std::move(listener);
}

void Button::OnPointerClick() {
    // Checked here as well as in Process, so a direct call on a disabled button does nothing.
    if (!AcceptsPointer()) return;
    // Acceptance was settled above, so onClick still runs even if this listener makes the button
    // not interactable.
    if (AnyClick()) AnyClick()(*this);
    onClick.Invoke();
}

void Slider::SetValue(float v) {
    // std::clamp needs its low bound first, and the range may be given backwards, as in a bar that
    // runs from 10 down to 0.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    value_ = std::clamp(v, lo, hi);
    if (RectTransform* fill = fillRect.Get()) {
        // The fill spans from the left edge to the value's share of the range: 25 in 0 to 100 puts
        // the right anchor at 0.25.
        fill->anchorMin.x = 0;
        fill->anchorMax.x = NormalizedValue();
    }
}

float Slider::NormalizedValue() const {
    // An empty range reads as 0 instead of dividing by zero. A backwards range still works: 5
    // between 10 and 0 is -5 / -10, or 0.5.
    return maxValue == minValue ? 0.0f : (value_ - minValue) / (maxValue - minValue);
}

// ---- layout -------------------------------------------------------------------

void GridLayoutGroup::Arrange() {
    auto* self = GetGameObject().GetComponent<RectTransform>();
    if (!self) return;
    float width = self->CanvasRect().Size().x - paddingLeft - paddingRight;
    // The last column needs no gap after it, so one spacing is added to the width before dividing.
    // Cells of 100 with gaps of 10 in a width of 500 give 510 / 110, so 4 columns; a width of 540
    // holds exactly 5. At least one column keeps the modulo below valid.
    int columns =
        constraintCount > 0
            ? constraintCount
            : std::max(1, static_cast<int>((width + spacing.x) / (cellSize.x + spacing.x)));
    // Counts only the children that are placed, so inactive ones and those without a rectangle
    // leave no hole in the grid.
    int i = 0;
    for (Transform* child : GetTransform().Children()) {
        GameObject& go = child->GetGameObject();
        if (!go.ActiveSelf()) continue;
        auto* rt = go.GetComponent<RectTransform>();
        if (!rt) continue;
        int col = i % columns, row = i / columns;
        // Anchored to the parent's top left corner with a centred pivot, so positions are cell
        // centres and y runs negative downwards. With the 100 cells and gaps of 10 above and no
        // padding, the child at index 5 of 4 columns is at column 1, row 1, and lands at (160,
        // -160).
        rt->anchorMin = rt->anchorMax = {0, 1};
        rt->pivot = {0.5f, 0.5f};
        rt->sizeDelta = cellSize;
        rt->anchoredPosition = {paddingLeft + col * (cellSize.x + spacing.x) + cellSize.x * 0.5f,
                                -(paddingTop + row * (cellSize.y + spacing.y) + cellSize.y * 0.5f)};
        ++i;
    }
}

void VerticalLayoutGroup::Arrange() {
    auto* self = GetGameObject().GetComponent<RectTransform>();
    if (!self) return;
    float width = self->CanvasRect().Size().x - paddingLeft - paddingRight;
    // The top edge of the next child, measured down from the parent's top. With paddingTop 20,
    // spacing 10 and a child 100 high, that child's centre is at -70 and the next one starts at
    // -130.
    float y = -paddingTop;
    for (Transform* child : GetTransform().Children()) {
        GameObject& go = child->GetGameObject();
        if (!go.ActiveSelf()) continue;
        auto* rt = go.GetComponent<RectTransform>();
        if (!rt) continue;
        float h = rt->sizeDelta.y;
        rt->anchorMin = rt->anchorMax = {0, 1};
        rt->pivot = {0.5f, 0.5f};
        // Must come before the position, which is worked out from half the width.
        if (childForceExpandWidth) rt->sizeDelta.x = width;
        rt->anchoredPosition = {paddingLeft + rt->sizeDelta.x * 0.5f, y - h * 0.5f};
        y -= h + spacing;
    }
}

// ---- drawing and hit testing --------------------------------------------------

namespace {

// The canvases in draw order, in a list kept between frames: sorted by
// insertion (a handful of canvases, usually in order already), so a frame
// allocates nothing here. Valid until the next call.
const std::vector<Canvas*>& SortedCanvases() {
    static std::vector<Canvas*> cs;
    // Works on a copy, so sorting leaves the render list's own order alone; assigning into the
    // static vector reuses its memory.
    cs = RenderList<Canvas>::Items();
    auto before = [](const Canvas* a, const Canvas* b) {
        // Canvases of equal order fall back to their sequence number, so their order does not
        // depend on how the render list happens to be arranged.
        return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder
                                                  : a->Sequence() < b->Sequence();
    };
    for (size_t i = 1; i < cs.size(); ++i)
        for (size_t j = i; j > 0 && before(cs[j], cs[j - 1]); --j) std::swap(cs[j], cs[j - 1]);
    return cs;
}

// One layer's objects, gathered in hierarchy order.
struct LayerPart {
    int order = 0;
    size_t seq = 0;  // where its root stands in hierarchy order
    std::vector<UiVisit> visits;
};

// Walks the tree depth first and files each shown object under its nearest UiLayer, or under part
// 0 for the canvas's own content. The layer travels as an index because parts may reallocate while
// children are gathered. Alpha and blocking still come down from groups above a layer, though the
// layer leaves their draw order.
void Gather(Transform& t, float alpha, bool blocks, size_t layer, bool isRoot,
            std::vector<LayerPart>& parts, size_t& used) {
    GameObject& go = t.GetGameObject();
    // Cuts off the whole subtree, not just this object.
    if (!go.ActiveInHierarchy() || go.DestroyPending()) return;
    if (!isRoot) {
        if (auto* l = go.GetComponent<UiLayer>(); l && l->IsActiveAndEnabled()) {
            // Parts are reused from call to call so their vectors keep their memory.
            if (used == parts.size()) parts.emplace_back();
            LayerPart& part = parts[used];
            part.order = l->sortingOrder;
            // Parts are numbered as the walk meets them, so this number rises in hierarchy order
            // and can settle ties.
            part.seq = used;
            part.visits.clear();
            layer = used++;
        }
    }
    if (auto* g = go.GetComponent<CanvasGroup>(); g && g->IsActiveAndEnabled()) {
        alpha *= g->alpha;
        blocks = blocks && g->blocksRaycasts;
    }
    parts[layer].visits.push_back({&go, alpha, blocks});
    for (Transform* c : t.Children()) Gather(*c, alpha, blocks, layer, false, parts, used);
}

// Breaks one paragraph into lines no wider than `width` (pixels at scale s),
// at spaces. A word wider than the box stands on a line of its own.
void WrapParagraph(const Font& font, std::string_view para, float s, float width,
                   std::vector<std::string_view>& lines) {
    // A box of 1 or less counts as having no width to wrap to, so the paragraph stays whole.
    if (width <= 1 || font.Measure(para) * s <= width) {
        lines.push_back(para);
        return;
    }
    size_t lineStart = 0, lastBreak = std::string_view::npos;
    size_t i = 0;
    // Runs one step past the end so the last word is measured like the others. Where only "aa bb"
    // fits, "aa bb cc" is found too wide at the end, "aa bb" is pushed, and "cc" is measured again
    // as the start of a new line.
    while (i <= para.size()) {
        if (i == para.size() || para[i] == ' ') {
            std::string_view candidate = para.substr(lineStart, i - lineStart);
            if (font.Measure(candidate) * s > width && lastBreak != std::string_view::npos) {
                lines.push_back(para.substr(lineStart, lastBreak - lineStart));
                lineStart = lastBreak + 1;
                // Forgetting the break stops the repeated measurement from splitting again at the
                // same place, so the loop moves on even when the word alone is too wide.
                lastBreak = std::string_view::npos;
                continue;  // measure the same word again on the new line
            }
            lastBreak = i;
        }
        ++i;
    }
    // A paragraph that broke at its final space has nothing left here and gets no extra empty
    // line.
    if (lineStart < para.size()) lines.push_back(para.substr(lineStart));
}

// The text's lines, wrapped to the box; returns the widest one's width.
float LayoutLines(const Font& font, std::string_view all, float s, float width,
                  std::vector<std::string_view>& lines) {
    lines.clear();
    size_t start = 0;
    while (true) {
        size_t nl = all.find('\n', start);
        // With no further newline, npos is passed as the length and takes the rest of the text.
        WrapParagraph(font, all.substr(start, nl == std::string_view::npos ? nl : nl - start), s,
                      width, lines);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    float widest = 0;
    for (std::string_view l : lines) widest = std::max(widest, font.Measure(l) * s);
    return widest;
}

// Lines top to bottom, wrapped to the box; a word that still does not fit
// shrinks the whole label rather than run past the box's edges. Returns the
// line height the label is drawn at, in the units of `lineHeight` and `boxW`.
float FitLines(const Font& font, std::string_view text, float lineHeight, float boxW,
               std::vector<std::string_view>& lines) {
    float widest = LayoutLines(font, text, lineHeight / font.PixelHeight(), boxW, lines);
    if (boxW <= 1 || widest <= boxW) return lineHeight;
    // Width grows in step with line height, so a widest line of 240 in a box of 200 brings a
    // height of 48 down to 40.
    const float fitted = lineHeight * boxW / widest;
    // Wrapped again because at the smaller size a line may hold more words than before.
    LayoutLines(font, text, fitted / font.PixelHeight(), boxW, lines);
    return fitted;
}

void EmitText(DrawList& list, const Text& text, const Rect& r, float scale, float alpha) {
    Font& font = Font::Default();
    if (!font.Loaded() || text.text.empty()) return;
    // Room for a long line up front: a label's first longer line on screen
    // (a count that gains a digit) would otherwise grow the list mid-run.
    static std::vector<GlyphQuad> glyphs = [] {
        std::vector<GlyphQuad> v;
        v.reserve(256);
        return v;
    }();
    static std::vector<std::string_view> lines;
    float px = FitLines(font, text.text, text.fontSize * scale, r.Size().x,
                        lines);  // line height in pixels
    float s = px / font.PixelHeight();
    int anchor = static_cast<int>(text.alignment);
    // The anchors are numbered row by row, so MiddleRight, 5, splits into column 2 and row 1.
    int ax = anchor % 3, ay = anchor / 3;  // ay 0 top, 1 middle, 2 bottom
    float lineStep = px * 1.15f;
    // Full steps lie only between the lines; the last line adds just its own glyph height. Three
    // lines at 40 pixels are 2 x 46 plus that height.
    float blockH = lineStep * (lines.size() - 1) + (font.Ascent() - font.Descent()) * s;
    float top;
    if (ay == 0)
        top = r.max.y;
    else if (ay == 1)
        top = r.Center().y + blockH * 0.5f;
    else
        top = r.min.y + blockH;
    Color c = text.color;
    c.a *= alpha;
    for (size_t li = 0; li < lines.size(); ++li) {
        glyphs.clear();
        float w = font.Layout(lines[li], glyphs) * s;
        float x = ax == 0 ? r.min.x : (ax == 1 ? r.Center().x - w * 0.5f : r.max.x - w);
        // y grows upwards, so top is the upper edge of the block and each further line is
        // subtracted from it.
        float baseline = top - font.Ascent() * s - lineStep * li;
        auto emit = [&](Vector2 shift, Color col) {
            for (auto& g : glyphs) {
                Quad2D q;
                q.min = Vector2(x, baseline) + g.min * s + shift;
                q.max = Vector2(x, baseline) + g.max * s + shift;
                q.uv = {g.uvMin.x, g.uvMin.y, g.uvMax.x, g.uvMax.y};
                q.color = col;
                q.texture = textures::kFont;
                list.overlay.push_back(q);
            }
        };
        if (text.outline.a > 0) {
            Color oc = text.outline;
            oc.a *= alpha;
            // The outline is four copies of the line shifted sideways, up and down, pushed before
            // the line itself so the text lies over them. The shift is 3 pixels at a height of 50
            // and no less than 1 for small text.
            float o = std::max(1.0f, px * 0.06f);
            for (Vector2 d : {Vector2(o, 0), Vector2(-o, 0), Vector2(0, o), Vector2(0, -o)})
                emit(d, oc);
        }
        emit({0, 0}, c);
    }
}

void EmitImage(DrawList& list, const Image& img, Rect r, float alpha) {
    Color c = img.color;
    // Only an image on the button's own object is tinted; it also greys out when a canvas group
    // above turns interaction off.
    if (auto* b = img.GetGameObject().GetComponent<Button>(); b && !b->IsInteractable())
        c = {c.r * b->disabledColor.r, c.g * b->disabledColor.g, c.b * b->disabledColor.b,
             c.a * b->disabledColor.a};
    c.a *= alpha;
    if (c.a <= 0.001f) return;
    Quad2D q;
    q.color = c;
    q.texture = textures::kWhite;
    q.uv = {0, 0, 1, 1};
    if (img.sprite) {
        q.texture = TextureIds::IdOf(img.sprite->imagePath);
        q.uv = SpriteUv(*img.sprite);
        if (img.preserveAspect) {
            float aspect = SpriteAspect(*img.sprite);
            Vector2 size = r.Size(), center = r.Center();
            // Shrinks the side that is too long and keeps the centre: a square sprite in a 200 x
            // 100 box is drawn 100 x 100. The floor on the height avoids dividing by zero.
            if (size.x / std::max(size.y, 1e-3f) > aspect)
                size.x = size.y * aspect;
            else
                size.y = size.x / aspect;
            r = {center - size * 0.5f, center + size * 0.5f};
        }
    }
    // Comes after the aspect fit, so the fill cuts the sprite as fitted rather than the box around
    // it.
    if (img.type == ImageType::Filled) {
        float f = img.FillAmount();
        if (f <= 0) return;
        bool horizontal = img.fillMethod == FillMethod::Horizontal;
        int axis = horizontal ? 0 : 1;
        float len = r.max[axis] - r.min[axis];
        float uvLo = horizontal ? q.uv.x : q.uv.y, uvHi = horizontal ? q.uv.z : q.uv.w;
        // Rectangle and texture range are cut by the same share, so the picture is cropped and not
        // squeezed. At 0.25 of a length of 200, origin 0 keeps the first 50 and the other origin
        // keeps the last 50.
        if (img.fillOrigin == 0) {
            r.max[axis] = r.min[axis] + len * f;
            uvHi = uvLo + (uvHi - uvLo) * f;
        } else {
            r.min[axis] = r.max[axis] - len * f;
            uvLo = uvHi - (uvHi - uvLo) * f;
        }
        if (horizontal) {
            q.uv.x = uvLo;
            q.uv.z = uvHi;
        } else {
            q.uv.y = uvLo;
            q.uv.w = uvHi;
        }
    }
    q.min = r.min;
    q.max = r.max;
    list.overlay.push_back(q);
}

void DrawUi(DrawList& list) {
    // Process arranged the layouts in the input phase; running them again picks up what changed in
    // the frame since then.
    EventSystem::ArrangeLayouts();
    static std::vector<UiVisit> visits;
    // This loop reads the static list of SortedCanvases, so nothing called inside it may call that
    // function again.
    for (Canvas* canvas : SortedCanvases()) {
        float scale = canvas->ScaleFactor();
        EventSystem::DrawOrder(*canvas, visits);
        for (const UiVisit& v : visits) {
            GameObject& go = *v.object;
            auto* rt = go.GetComponent<RectTransform>();
            if (!rt) continue;
            Rect r = rt->ScaledCanvasRect();
            Rect px{r.min * scale, r.max * scale};
            // Image before text, so a label on the same object is drawn over its picture.
            if (auto* img = go.GetComponent<Image>(); img && img->IsActiveAndEnabled())
                EmitImage(list, *img, px, v.alpha);
            if (auto* txt = go.GetComponent<Text>(); txt && txt->IsActiveAndEnabled())
                EmitText(list, *txt, px, scale * rt->GetTransform().LocalScale().y, v.alpha);
        }
    }
}

EventSystem* g_events = nullptr;

}  // namespace

float Text::DrawnFontSize() const {
    const float own = fontSize * GetTransform().LocalScale().y;
    Font& font = Font::Default();
    auto* rt = GetGameObject().GetComponent<RectTransform>();
    if (!font.Loaded() || text.empty() || !rt) return own;
    static std::vector<std::string_view> lines;
    // The same fitting EmitText uses, but in canvas units; the shrink depends on the ratio of text
    // to box, so leaving out the screen scale does not change it.
    return FitLines(font, text, own, rt->ScaledCanvasRect().Size().x, lines);
}

void EventSystem::ArrangeLayouts() {
    for (Canvas* canvas : RenderList<Canvas>::Items()) {
        std::vector<LayoutGroup*> groups;
        canvas->GetGameObject().GetComponentsInChildren(groups);
        for (LayoutGroup* g : groups)
            if (g->IsActiveAndEnabled()) g->Arrange();
    }
}

void EventSystem::Install(Runtime& runtime) {
    auto& es = runtime.SetService(std::make_unique<EventSystem>());
    g_events = &es;
    // The hook holds a reference, so the service has to stay in the runtime for as long as the
    // hook can run.
    runtime.AddHook(Phase::Input, [&es] { es.Process(); });
    static int pass = 0;
    // Installing again, for a new runtime, replaces the overlay pass; otherwise the UI would be
    // drawn twice.
    if (pass) FrameBuilder::RemoveOverlayPass(pass);
    pass = FrameBuilder::AddOverlayPass(100, [](DrawList& l) { DrawUi(l); });
}

bool EventSystem::Shows(const GameObject& go) {
    if (!go.ActiveInHierarchy()) return false;
    Canvas* canvas = go.GetComponentInParent<Canvas>();
    if (!canvas || !canvas->IsActiveAndEnabled()) return false;
    for (Graphic* g : go.GetComponentsInChildren<Graphic>()) {
        // The same alpha limit below which EmitImage draws nothing.
        if (!g->IsActiveAndEnabled() || g->color.a <= 0.001f) continue;
        auto* rt = g->GetGameObject().GetComponent<RectTransform>();
        if (!rt) continue;
        const Vector2 size = rt->ScaledCanvasRect().Size();
        if (size.x < 1 || size.y < 1) continue;
        if (auto* t = dynamic_cast<Text*>(g); t && t->text.empty()) continue;
        return true;
    }
    return false;
}

EventSystem* EventSystem::Current() {
    return Runtime::Exists() ? Runtime::Current().GetService<EventSystem>() : nullptr;
}

void EventSystem::DrawOrder(Canvas& canvas, std::vector<UiVisit>& out) {
    static std::vector<LayerPart> parts;
    static std::vector<size_t> sorted;
    out.clear();
    if (parts.empty()) parts.emplace_back();
    // Part 0 is the canvas's own content, with order 0 and the lowest seq, so it goes ahead of
    // other layers of order 0 but after negative ones.
    parts[0].order = 0;
    parts[0].seq = 0;
    parts[0].visits.clear();
    size_t used = 1;
    Gather(canvas.GetTransform(), 1.0f, true, 0, true, parts, used);
    sorted.clear();
    // Only the first `used` parts belong to this call; any beyond them are left over from a fuller
    // canvas. Indices are sorted, not the parts, so their vectors stay in place. Layers of order 5
    // and 0 met in that turn come out as parts 0, 2, 1.
    for (size_t i = 0; i < used; ++i) sorted.push_back(i);
    // By insertion: a few parts, mostly in order, and no buffer per frame.
    auto before = [](size_t a, size_t b) {
        return parts[a].order != parts[b].order ? parts[a].order < parts[b].order
                                                : parts[a].seq < parts[b].seq;
    };
    for (size_t i = 1; i < sorted.size(); ++i)
        for (size_t j = i; j > 0 && before(sorted[j], sorted[j - 1]); --j)
            std::swap(sorted[j], sorted[j - 1]);
    for (size_t i : sorted) out.insert(out.end(), parts[i].visits.begin(), parts[i].visits.end());
}

void EventSystem::DrawOrder(std::vector<UiVisit>& out) {
    static std::vector<UiVisit> one;  // kept: no list per frame
    out.clear();
    for (Canvas* canvas : SortedCanvases()) {
        DrawOrder(*canvas, one);
        out.insert(out.end(), one.begin(), one.end());
    }
}

Graphic* EventSystem::Raycast(Vector2 screen) const {
    Graphic* hit = nullptr;
    static std::vector<UiVisit> visits;
    for (Canvas* canvas : SortedCanvases()) {
        // Converted for each canvas, as their scales may differ.
        Vector2 p = canvas->ScreenToCanvas(screen);
        DrawOrder(*canvas, visits);
        for (const UiVisit& v : visits) {
            if (!v.blocksRaycasts) continue;
            auto* rt = v.object->GetComponent<RectTransform>();
            if (!rt) continue;
            for (auto& c : v.object->Components()) {
                auto* g = dynamic_cast<Graphic*>(c.get());
                // Colour and alpha are not looked at, so a fully transparent image with
                // raycastTarget still catches the press.
                if (!g || !g->raycastTarget || !g->IsActiveAndEnabled()) continue;
                if (rt->ScaledCanvasRect().Contains(p)) hit = g;  // later in draw order wins
            }
        }
    }
    return hit;
}

bool EventSystem::IsPointerOverUI() const {
    return Raycast(Input::PointerPosition()) != nullptr;
}

namespace {
// Gives the nearest handler from the graphic up to its canvas, whether or not it accepts the
// pointer: a disabled button is returned and does not pass the press on to a handler above it. The
// owner is the same object as a Component, and is left untouched when no handler is found.
PointerHandler* HandlerFor(Graphic* g, Component** owner) {
    for (Transform* t = g ? &g->GetTransform() : nullptr; t; t = t->Parent()) {
        for (auto& c : t->GetGameObject().Components())
            if (auto* h = dynamic_cast<PointerHandler*>(c.get())) {
                *owner = c.get();
                return h;
            }
        if (t->GetGameObject().GetComponent<Canvas>()) break;
    }
    return nullptr;
}
}  // namespace

void EventSystem::Process() {
    // Comes first so the hit tests below see the rectangles as they stand now.
    ArrangeLayouts();
    Vector2 pos = Input::PointerPosition();
    // Down is handled before up, so a tap that begins and ends within one frame still clicks.
    if (Input::PointerDown()) {
        Graphic* g = Raycast(pos);
        // True for any graphic that was hit, even one without a handler, and kept after the
        // release until the next press.
        pressOnUi_ = g != nullptr;
        Component* owner = nullptr;
        PointerHandler* h = HandlerFor(g, &owner);
        pressed_ = (h && h->AcceptsPointer()) ? owner : nullptr;
        if (pressed_) {
            Canvas* c = g->GetGameObject().GetComponentInParent<Canvas>(true);
            h->OnPointerDown(c ? c->ScreenToCanvas(pos) : pos);
        }
    }
    if (Input::PointerUp()) {
        Component* pressed = pressed_.Get();
        // Cleared before the handler runs, so the press is already over whatever the handler does.
        pressed_.Reset();
        if (pressed) {
            auto* h = dynamic_cast<PointerHandler*>(pressed);
            Canvas* c = pressed->GetGameObject().GetComponentInParent<Canvas>(true);
            h->OnPointerUp(c ? c->ScreenToCanvas(pos) : pos);
            Component* owner = nullptr;
            HandlerFor(Raycast(pos), &owner);
            // The release must lead back to the same handler, though it may be over a different
            // graphic of it. Acceptance is asked again because the control may have been disabled
            // since the press.
            if (owner == pressed && h->AcceptsPointer()) h->OnPointerClick();
        }
    }
}

}  // namespace engine

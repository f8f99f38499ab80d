/*
 * Computes pixel rectangles for the items of a panel template, a tree stored as a flat array, in
 * two passes. The first runs from the last item to the first and finds natural sizes, children
 * before parents. The second walks down from the root and gives each child its share of the
 * parent's inner area, cutting off what does not fit. Template lengths are in dialog units and
 * pass through units to become pixels; results are clamped so that they fit the signed 16-bit
 * fields of a rectangle.
 */
#include "host/tslrun/panel_layout.h"

#include <algorithm>
#include <cstdint>

namespace tsl {
namespace {

constexpr int kUnit = 2;  // pixels per dialog unit, either way
constexpr int kCharWidth = 8;
constexpr int kLineHeight = 16;
constexpr int kFrameBorder = 2;
constexpr int kMaxCoord = 0x7FFF;

struct Size {
    int w = 0;
    int h = 0;
};

// Takes a long long so that a sum over many children is cut to the range before it is narrowed to
// int.
int clampCoord(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, 0, kMaxCoord));
}

std::int16_t layoutWord(const TemplateItem& item, std::size_t offset)
{
    // offset is the item offset (10, 12, ...); layout[] starts at item offset 4.
    std::size_t at = offset - 4;
    // The word is little-endian and signed; item offset 10 reads layout[6] and layout[7].
    return static_cast<std::int16_t>(item.layout[at] | (item.layout[at + 1] << 8));
}

int units(std::int16_t v)
{
    // Zero and negative values count as nothing, so a gap or margin cannot make items overlap. 7
    // units give 14 pixels.
    return v > 0 ? v * kUnit : 0;
}
int gapAcross(const TemplateItem& g)
{
    return units(layoutWord(g, 10));
}
int gapDown(const TemplateItem& g)
{
    return units(layoutWord(g, 12));
}
int marginAcross(const TemplateItem& g)
{
    return units(layoutWord(g, 14));
}
int marginDown(const TemplateItem& g)
{
    return units(layoutWord(g, 16));
}
int minWidth(const TemplateItem& i)
{
    return units(layoutWord(i, 22));
}
int minHeight(const TemplateItem& i)
{
    return units(layoutWord(i, 24));
}
bool sideBySide(const TemplateItem& g)
{
    return g.arrangement() == 1;
}
std::uint8_t alignment(const TemplateItem& i)
{
    return i.layout[0];
}

int textWidth(const TemplateItem& i)
{
    // Each byte of the text counts as one character of fixed width: "Cancel" takes 48 pixels, and
    // a push button adds 16 to make 64.
    return clampCoord(static_cast<long long>(i.text.size()) * kCharWidth);
}

bool isGroup(const TemplateItem& i)
{
    return i.kind != ItemKind::Control;
}
bool hasCaption(const TemplateItem& i)
{
    return i.classCode == ClassCode::Frame && !i.text.empty();
}

// Border and caption of a frame group: left, top, right, bottom.
RECT chrome(const TemplateItem& g)
{
    if (g.classCode != ClassCode::Frame) return {0, 0, 0, 0};
    auto b = static_cast<int16_t>(kFrameBorder);
    // A caption takes a text line above the content, so the top is then 18 while the other sides
    // stay at 2.
    return {b, static_cast<int16_t>(b + (hasCaption(g) ? kLineHeight : 0)), b, b};
}

Size controlSize(const TemplateItem& c)
{
    switch (c.classCode) {
    case ClassCode::PushButton: return {textWidth(c) + 16, kLineHeight};
    case ClassCode::RadioButton: return {textWidth(c) + 20, kLineHeight};
    case ClassCode::Text: return {textWidth(c), kLineHeight};
    case ClassCode::Slider: return {104, kLineHeight};
    case ClassCode::PictureButton: {
        int w = 16, h = 16;
        // Bytes 2 to 5 are the face width and height, the same ones initControl reads. A face of
        // 24 by 20 gives a control of 28 by 24; with too little data it is 20 by 20.
        if (c.controlData.size() >= 6) {
            w = std::max<int>(0, static_cast<std::int16_t>(c.controlData[2] | (c.controlData[3] << 8)));
            h = std::max<int>(0, static_cast<std::int16_t>(c.controlData[4] | (c.controlData[5] << 8)));
        }
        return {w + 4, h + 4};
    }
    // Swatches and spacers have no natural size, so they are as large as their minimum width and
    // height say.
    default: return {0, 0};
    }
}

class Layout {
public:
    // The template is held by reference and must outlive this object. run moves rects_ out, so an
    // object serves one call.
    Layout(const PanelTemplate& tpl) : tpl_(tpl), natural_(tpl.items.size()), rects_(tpl.items.size()) {}

    std::vector<RECT> run(int width, int height)
    {
        // Children follow their parent in the stream, so one backward pass sizes every group.
        for (std::size_t i = tpl_.items.size(); i-- > 0;) natural_[i] = measure(tpl_.items[i]);
        // The root gets the size asked for, even when its natural size is larger; the children are
        // then cut to fit.
        place(0, 0, 0, clampCoord(width), clampCoord(height));
        return std::move(rects_);
    }

private:
    Size measure(const TemplateItem& item) const
    {
        Size s;
        if (!isGroup(item)) {
            s = controlSize(item);
        } else {
            long long along = 0, across = 0;
            bool side = sideBySide(item);
            for (std::size_t n = 0; n < item.children.size(); ++n) {
                // A child's index must be higher than its parent's, or its size would still be 0
                // by 0 here.
                const Size& c = natural_[static_cast<std::size_t>(item.children[n])];
                // Gaps go between children, not before the first: three rows of 16 with a gap of 4
                // pixels come to 56.
                along += (side ? c.w : c.h) + (n > 0 ? (side ? gapAcross(item) : gapDown(item)) : 0);
                across = std::max<long long>(across, side ? c.h : c.w);
            }
            RECT ch = chrome(item);
            long long w = (side ? along : across) + 2LL * marginAcross(item) + ch.left + ch.right;
            long long h = (side ? across : along) + 2LL * marginDown(item) + ch.top + ch.bottom;
            // The caption is not a child, so its width has to be brought in here, or a frame with
            // narrow content would be narrower than its title.
            if (hasCaption(item)) w = std::max<long long>(w, textWidth(item) + 16LL);
            s = {clampCoord(w), clampCoord(h)};
        }
        // Applied last, the minimum can raise the natural size but does not limit it.
        return {std::max(s.w, minWidth(item)), std::max(s.h, minHeight(item))};
    }

    void place(std::size_t index, int left, int top, int right, int bottom)
    {
        rects_[index] = {static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
                         static_cast<int16_t>(bottom)};
        const TemplateItem& item = tpl_.items[index];
        if (!isGroup(item)) return;

        // The inner area; an item too small for its chrome has an empty one.
        RECT ch = chrome(item);
        // For example, a group 10 wide with margins of 8 and no chrome gets inLeft 8 and inRight
        // 8, not 2.
        int inLeft = std::min(right, left + ch.left + marginAcross(item));
        int inTop = std::min(bottom, top + ch.top + marginDown(item));
        int inRight = std::max(inLeft, right - ch.right - marginAcross(item));
        int inBottom = std::max(inTop, bottom - ch.bottom - marginDown(item));

        bool side = sideBySide(item);
        // The cursor moves along the direction of the arrangement, while crossStart and crossEnd
        // bound the other one, so a single loop serves rows and columns.
        int cursor = side ? inLeft : inTop;
        const int end = side ? inRight : inBottom;
        const int crossStart = side ? inTop : inLeft;
        const int crossEnd = side ? inBottom : inRight;
        const int gap = side ? gapAcross(item) : gapDown(item);
        for (std::size_t n = 0; n < item.children.size(); ++n) {
            auto c = static_cast<std::size_t>(item.children[n]);
            const Size& nat = natural_[c];
            if (n > 0) cursor = std::min(end, cursor + gap);
            // Later children lose their room first: in 100 pixels without a gap, two children of
            // 70 get 70 and 30, and a third gets 0.
            int length = std::min(side ? nat.w : nat.h, end - cursor);
            int breadth = std::min(side ? nat.h : nat.w, crossEnd - crossStart);
            int from = crossStart;
            switch (alignment(tpl_.items[c])) {
            // Centred: a breadth of 40 in a space of 100 starts 30 in.
            case 1: from = crossStart + (crossEnd - crossStart - breadth) / 2; break;
            case 3: from = crossEnd - breadth; break;
            // Stretched over the whole cross space, whatever the natural size; values without a
            // case stay at the start.
            case 4: breadth = crossEnd - crossStart; break;
            default: break;
            }
            if (side)
                place(c, cursor, from, cursor + length, from + breadth);
            else
                place(c, from, cursor, from + breadth, cursor + length);
            cursor += length;
        }
    }

    const PanelTemplate& tpl_;
    std::vector<Size> natural_;
    std::vector<RECT> rects_;
};

}  // namespace

std::vector<RECT> layoutPanel(const PanelTemplate& tpl, int width, int height)
{
    // run places item 0 without a test, so an empty template has to return before it.
    if (tpl.items.empty()) return {};
    return Layout(tpl).run(width, height);
}

}  // namespace tsl

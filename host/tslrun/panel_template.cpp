/*
 * Turns the flat byte stream into a tree in one forward pass. The loop reads a kind word, readItem
 * takes the rest of a panel, group or control, and a stack of open indices supplies its parent and
 * depth. An end item closes the innermost level, and the one that closes the panel finishes the
 * parse. A refusal at any step gives nullopt, so a caller does not see a half-built tree.
 */
#include "host/tslrun/panel_template.h"

#include <algorithm>
#include <cstring>

namespace tsl {
namespace {

// The nesting a template may reach; deeper streams are refused as malformed.
constexpr int kMaxDepth = 32;

// A cursor over the stream. u16, u16At and take do not check bounds, so has must have succeeded
// for the same bytes first; text does its own check.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // pos_ stays within the size, so the subtraction cannot wrap, while pos_ + n could for a huge
    // n.
    bool has(std::size_t n) const { return bytes_.size() - pos_ >= n; }
    std::size_t pos() const { return pos_; }
    std::uint16_t u16At(std::size_t at) const { return static_cast<std::uint16_t>(bytes_[at] | (bytes_[at + 1] << 8)); }
    std::uint16_t u16()
    {
        std::uint16_t v = u16At(pos_);
        pos_ += 2;
        return v;
    }
    std::span<const std::uint8_t> take(std::size_t n)
    {
        auto s = bytes_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    // A NUL-terminated text that must end inside the resource.
    std::optional<std::string> text()
    {
        auto rest = bytes_.subspan(pos_);
        auto nul = std::find(rest.begin(), rest.end(), std::uint8_t{0});
        if (nul == rest.end()) return std::nullopt;
        std::string s(rest.begin(), nul);
        // Steps over the NUL too: "OK" moves the cursor by 3.
        pos_ += s.size() + 1;
        return s;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

bool knownClass(std::int16_t code)
{
    // Any 16-bit code may be cast to this enum, since its underlying type is fixed; one that
    // matches no case falls through to false.
    switch (static_cast<ClassCode>(code)) {
    case ClassCode::None:
    case ClassCode::Panel:
    case ClassCode::Frame:
    case ClassCode::PushButton:
    case ClassCode::PictureButton:
    case ClassCode::RadioButton:
    case ClassCode::Text:
    case ClassCode::Swatch:
    case ClassCode::Slider: return true;
    }
    return false;
}

std::optional<TemplateItem> readItem(Reader& in, ItemKind kind)
{
    // The kind word is already read: `fixed` holds item offsets 2 to 37.
    if (!in.has(kItemFixedSize - 2)) return std::nullopt;
    auto fixed = in.take(kItemFixedSize - 2);
    // Offsets here count from the start of the item, kind word included, so word(30) reads
    // fixed[28] and fixed[29].
    auto byteAt = [&](std::size_t at) { return fixed[at - 2]; };
    auto word = [&](std::size_t at) { return static_cast<std::uint16_t>(byteAt(at) | (byteAt(at + 1) << 8)); };
    TemplateItem item{};
    item.kind = kind;
    // Class codes are signed: the word 0xFFFF becomes -1, the panel class.
    auto code = static_cast<std::int16_t>(word(2));
    if (!knownClass(code)) return std::nullopt;
    item.classCode = static_cast<ClassCode>(code);
    // Starts at item byte 4, so layout[2] is byte 6, as arrangement() expects.
    std::copy_n(fixed.begin() + 2, item.layout.size(), item.layout.begin());
    item.textClass = static_cast<std::int16_t>(word(30));
    item.style = static_cast<std::uint32_t>(word(32)) | (static_cast<std::uint32_t>(word(34)) << 16);
    item.id = word(36);
    auto text = in.text();
    if (!text) return std::nullopt;
    item.text = std::move(*text);
    return item;
}

}  // namespace

std::optional<PanelTemplate> parsePanelTemplate(std::span<const std::uint8_t> bytes)
{
    Reader in(bytes);
    PanelTemplate tpl;
    std::vector<int> open;  // indices of the open panel and groups
    // True just after a control, the one place where a data item may stand.
    bool lastWasControl = false;

    while (true) {
        if (!in.has(2)) return std::nullopt;
        auto kind = static_cast<ItemKind>(in.u16());
        switch (kind) {
        case ItemKind::End:
            if (open.empty()) return std::nullopt;
            open.pop_back();
            lastWasControl = false;
            if (open.empty()) {
                // The end word is already consumed and so counted; bytes after it are not looked
                // at.
                tpl.streamLength = in.pos();
                return tpl;
            }
            break;
        case ItemKind::Panel:
        case ItemKind::Group:
        case ItemKind::Control: {
            // The panel comes first and only once; everything else lies inside it.
            if ((kind == ItemKind::Panel) != tpl.items.empty()) return std::nullopt;
            auto item = readItem(in, kind);
            if (!item) return std::nullopt;
            // Taken before this item is pushed: the panel gets 0, a group in it 1, a control in
            // that group 2.
            item->depth = static_cast<int>(open.size());
            item->parent = open.empty() ? -1 : open.back();
            int index = static_cast<int>(tpl.items.size());
            // Links are indices because growing the vector moves the items; index is where the
            // push_back below will put this one.
            if (item->parent >= 0) tpl.items[static_cast<std::size_t>(item->parent)].children.push_back(index);
            tpl.items.push_back(std::move(*item));
            if (kind != ItemKind::Control) {
                // The panel counts as a level, so it can hold 31 nested groups; controls open no
                // level and are not limited here.
                if (open.size() >= kMaxDepth) return std::nullopt;
                open.push_back(index);
            }
            lastWasControl = kind == ItemKind::Control;
            break;
        }
        case ItemKind::ControlData: {
            if (!lastWasControl || !in.has(2)) return std::nullopt;
            std::size_t n = in.u16();
            if (!in.has(n)) return std::nullopt;
            auto data = in.take(n);
            tpl.items.back().controlData.assign(data.begin(), data.end());
            // A second data item for the same control is refused.
            lastWasControl = false;
            break;
        }
        default: return std::nullopt;
        }
    }
}

}  // namespace tsl

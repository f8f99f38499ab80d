/*
 * Turns the text of a panel into a flat stream of items, in one pass and with no tree in between.
 * Each line goes through item(), which settles the indentation, writes end items for the levels
 * that closed and sorts the words into fields and a text; emit() then checks these against the
 * kind, class and layout and appends the bytes. The nesting is kept as a mere count, open_, so
 * lines must be handled in source order. The first error throws and ends the compilation.
 */
#include "tools/fxrc/panel_compiler.h"

#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "tools/fxrc/error.h"
#include "tools/fxrc/source_text.h"

namespace fxrc {
namespace {

constexpr std::uint32_t kChildVisible = 0x40000000u | 0x10000000u;  // WS_CHILD | WS_VISIBLE
constexpr std::uint8_t kFlagItem = 0x08, kFlagPanel = 0x10, kFlagData = 0x20;
constexpr std::size_t kFlagsAt = 5, kArrangementAt = 2;  // within LayoutBytes

// The order matters: emit() uses these values as indices into kDataNames.
enum class DataKind { None, Bitmap, Slider, Colour };

struct ClassInfo {
    std::int16_t code;
    DataKind data;  // the control data this class needs (as a control)
};

// Groups may name these classes too, but the data kind counts for controls alone: a group of class
// slider takes no data.
const std::map<std::string, ClassInfo, std::less<>> kClasses = {{"frame", {-2, DataKind::None}},
                                                                {"none", {0, DataKind::None}},
                                                                {"push-button", {-3, DataKind::None}},
                                                                {"picture-button", {-4, DataKind::Bitmap}},
                                                                {"radio-button", {-7, DataKind::None}},
                                                                {"text", {-19, DataKind::None}},
                                                                {"colour-swatch", {-22, DataKind::Colour}},
                                                                {"slider", {-25, DataKind::Slider}}};

// Text classes by what carries them: labels (radio buttons, slider captions,
// read-outs), items with no text of their own (picture buttons, caption
// lines), everything else.
const std::map<std::string, std::int64_t, std::less<>> kTextClasses = {{"default", -6}, {"label", -5}, {"none", 0}};

// The class styles (a style's low word) by what they make of their class:
// frames, picture and radio buttons, texts left or centred, sliders.
const std::map<std::string, std::int64_t, std::less<>> kClassStyles = {
    {"plain", 0x00},   {"outer-frame", 0x15}, {"section-frame", 0x12}, {"caption-line", 0x13},
    {"picture", 0x06}, {"radio", 0x48},       {"centred", 0x01},       {"slider", 0x01}};

// These bits lie above the low word, so they combine with a class style (at most 0xFFFF) without
// changing it.
const std::map<char, std::uint32_t> kStyleLetters = {
    {'S', 0x04000000u}, {'B', 0x00800000u}, {'G', 0x00020000u}, {'T', 0x00010000u}};

// Serves one compilation: nothing resets open_ or started_, and compile() moves the output away.
// It holds references to the file name and the symbols, which must outlive it.
class Compiler {
public:
    Compiler(const std::string& file, const Symbols& symbols) : file_(file), symbols_(symbols) {}

    Bytes compile(std::string_view text)
    {
        for (const SourceLine& line : splitLines(text)) {
            line_ = line.number;
            item(line.text);
        }
        line_ = 0;
        // Blank and comment lines write nothing, so a file of those alone fails here. Otherwise
        // the panel is still open, and its end item comes last.
        if (!started_) fail("no panel item");
        while (open_ > 0) end();
        return std::move(out_);
    }

private:
    [[noreturn]] void fail(const std::string& message) const { throw Error(at(file_, line_, message)); }

    void end()
    {
        put16(out_, ITEM_END);
        --open_;
    }

    // Takes the raw line, because splitWords() drops the blanks. Four spaces give depth 2; three
    // are an error, and so is a tab right after the leading spaces.
    int depthOf(std::string_view line)
    {
        std::size_t spaces = 0;
        while (spaces < line.size() && line[spaces] == ' ') ++spaces;
        if (spaces < line.size() && line[spaces] == '\t') fail("indent with spaces, not tabs");
        if (spaces % 2 != 0) fail("indentation must be a multiple of two spaces");
        return static_cast<int>(spaces / 2);
    }

    // Both bounds are inclusive. Callers choose them to fit the field, so that their narrowing
    // casts lose nothing.
    std::int64_t number(const std::string& key, const std::string& value, std::int64_t lo, std::int64_t hi)
    {
        const auto n = numberOrSymbol(value, symbols_);
        if (!n && !value.empty() && (std::isalpha(static_cast<unsigned char>(value[0])) || value[0] == '_'))
            fail("unknown name '" + value + "' in " + key + " (not in the ids header the resource script includes)");
        if (!n || *n < lo || *n > hi)
            fail("bad " + key + " '" + value + "' (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
        return *n;
    }

    // A field that takes one of its own names, else a number (or an ids
    // header's name for one).
    std::int64_t named(std::optional<std::int64_t> byName, const std::string& key, const std::string& value,
                       std::int64_t lo, std::int64_t hi)
    {
        // A name's number skips the range check, so the tables must hold values that fit the
        // field.
        if (byName) return *byName;
        // With no symbol of that name, layout=slidr is reported as an unknown layout; layout=25
        // goes on to number() and fails against the range 1 to 24.
        if (!value.empty() && std::isalpha(static_cast<unsigned char>(value[0])) && !numberOrSymbol(value, symbols_))
            fail("unknown " + key + " '" + value + "'");
        return number(key, value, lo, hi);
    }
    std::int64_t named(const std::map<std::string, std::int64_t, std::less<>>& names, const std::string& key,
                       const std::string& value, std::int64_t lo, std::int64_t hi)
    {
        const auto n = names.find(value);
        return named(n != names.end() ? std::optional(n->second) : std::nullopt, key, value, lo, hi);
    }

    // Checks each piece between commas first, then the count. An empty piece, as in 1,,2, is
    // passed to number() rather than skipped.
    std::vector<std::int64_t> numbers(const std::string& key, const std::string& value, std::size_t count,
                                      std::int64_t lo, std::int64_t hi)
    {
        std::vector<std::int64_t> out;
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = value.find(',', start);
            out.push_back(number(key, value.substr(start, comma - start), lo, hi));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        if (out.size() != count) fail(key + " needs " + std::to_string(count) + " numbers");
        return out;
    }

    // The value is a class style, by name or number, then optional letters: plain,S gives
    // 0x50000000 | 0x04000000 = 0x54000000, and radio,T gives 0x50010048. Repeating a letter
    // changes nothing.
    std::uint32_t style(const std::string& value)
    {
        const std::size_t comma = value.find(',');
        std::uint32_t s =
            kChildVisible | static_cast<std::uint32_t>(named(kClassStyles, "style", value.substr(0, comma), 0, 0xFFFF));
        std::size_t start = comma;
        // Here start is the comma before the next letter, or npos when none is left. A trailing
        // comma gives an empty letter, which is refused.
        while (start != std::string::npos) {
            const std::size_t next = value.find(',', start + 1);
            const std::string letter = value.substr(start + 1, next == std::string::npos ? next : next - start - 1);
            const auto bit = letter.size() == 1 ? kStyleLetters.find(letter[0]) : kStyleLetters.end();
            if (bit == kStyleLetters.end()) fail("unknown style letter '" + letter + "' (S, B, G or T)");
            s |= bit->second;
            start = next;
        }
        return s;
    }

    void item(std::string_view line)
    {
        const auto words = splitWords(line, '#');
        if (!words) fail("unterminated text");
        if (words->empty()) return;
        // Measured after the empty check, so blank and comment lines may have any indentation.
        const int depth = depthOf(line);

        std::size_t w = 0;
        const std::string kindWord = (*words)[w++];
        std::uint16_t kind;
        if (kindWord == "panel")
            kind = ITEM_PANEL;
        else if (kindWord == "group")
            kind = ITEM_GROUP;
        else if (kindWord == "control")
            kind = ITEM_CONTROL;
        else
            fail("unknown item '" + kindWord + "' (panel, group or control)");

        if ((kind == ITEM_PANEL) != !started_)
            fail(started_ ? "only the first item is the panel" : "the first item must be the panel");
        if (kind == ITEM_PANEL && depth != 0) fail("the panel must not be indented");

        // Levels close when the indentation falls back.
        if (depth > open_)
            fail("inconsistent indentation: " + std::to_string(depth) + " levels deep under " + std::to_string(open_) +
                 " open");
        while (open_ > depth) end();
        // With the panel and one group open, open_ is 2: an item at depth 2 goes into the group,
        // one at depth 1 has just closed the group, and one at depth 0 has closed the panel too
        // and fails here.
        if (started_ && open_ == 0) fail("item after the panel has closed");

        ClassInfo cls{-1, DataKind::None};
        if (kind != ITEM_PANEL) {
            if (w >= words->size()) fail(kindWord + " needs a class");
            const auto c = kClasses.find((*words)[w]);
            if (c == kClasses.end()) fail("unknown class '" + (*words)[w] + "'");
            cls = c->second;
            ++w;
        }

        std::map<std::string, std::string> fields;
        std::optional<std::string> text;
        for (; w < words->size(); ++w) {
            const std::string& word = (*words)[w];
            if (!word.empty() && word.front() == '"') {
                if (text) fail("more than one text");
                text = unquote(word);
                if (!text) fail("bad text " + word);
                continue;
            }
            const std::size_t eq = word.find('=');
            if (eq == std::string::npos || eq == 0) fail("expected key=value, found '" + word + "'");
            if (!fields.emplace(word.substr(0, eq), word.substr(eq + 1)).second)
                fail(word.substr(0, eq) + " given twice");
        }
        emit(kind, cls, fields, text);
    }

    // Appends nothing to out_ until the checks have passed. Children of a panel or group are added
    // by later calls.
    void emit(std::uint16_t kind, const ClassInfo& cls, std::map<std::string, std::string>& fields,
              const std::optional<std::string>& text)
    {
        // Removes the field it returns, so whatever is left once the known keys are taken must be
        // an unknown key.
        auto take = [&](const char* key) -> std::optional<std::string> {
            const auto f = fields.find(key);
            if (f == fields.end()) return std::nullopt;
            std::string v = f->second;
            fields.erase(f);
            return v;
        };
        auto need = [&](const char* key) {
            auto v = take(key);
            if (!v) fail(std::string("missing ") + key + "=");
            return *v;
        };
        const std::string layoutValue = need("layout");
        const int layout = static_cast<int>(named(layoutNamed(layoutValue), "layout", layoutValue, 1, kLayoutCount));
        const auto textClass =
            static_cast<std::int16_t>(named(kTextClasses, "text-class", need("text-class"), -32768, 32767));
        const std::uint32_t windowStyle = style(need("style"));
        const auto id = static_cast<std::uint16_t>(number("id", need("id"), 0, 0xFFFF));
        if (!text) fail("missing text (write \"\" for none)");
        // Also keeps NUL out of the text, since a NUL is written below as its end mark.
        for (unsigned char c : *text)
            if (c < 0x20 || c > 0x7E) fail("the text must be printable ASCII");

        Bytes data;
        const auto bitmap = take("bitmap"), words = take("data"), colour = take("colour");
        const int given = !!bitmap + !!words + !!colour;
        if (given > 1) fail("more than one kind of control data");
        // Has to come after the last take(), or valid keys would still be in the map.
        if (!fields.empty()) fail("unknown field '" + fields.begin()->first + "='");
        const DataKind wanted = kind == ITEM_CONTROL ? cls.data : DataKind::None;
        const DataKind found = bitmap   ? DataKind::Bitmap
                               : words  ? DataKind::Slider
                               : colour ? DataKind::Colour
                                        : DataKind::None;
        static const char* const kDataNames[] = {"no control data", "bitmap=", "data=", "colour="};
        if (found != wanted) {
            if (found == DataKind::None) fail(std::string("missing ") + kDataNames[static_cast<int>(wanted)]);
            fail(std::string(kDataNames[static_cast<int>(found)]) + " does not belong on this item (it takes " +
                 kDataNames[static_cast<int>(wanted)] + ")");
        }
        if (bitmap) {
            put16(data, static_cast<std::uint16_t>(number("bitmap", *bitmap, 1, 0xFFFF)));
            put16(data, 16);
            put16(data, 16);
            put16(data, 0);
            put16(data, 0);
        } else if (words) {
            for (std::int64_t v : numbers("data", *words, 6, -32768, 32767)) put16(data, static_cast<std::uint16_t>(v));
        } else if (colour) {
            const auto rgb = numbers("colour", *colour, 3, 0, 255);
            put16(data, 0xFFFF);
            // For colour=1,2,3 the bytes after the 0xFFFF word are 1 2 3 0 1 2 3 0.
            for (int twice = 0; twice < 2; ++twice) {
                for (std::int64_t c : rgb) put8(data, static_cast<std::uint8_t>(c));
                put8(data, 0);
            }
        }

        const LayoutBytes& lb = layoutBytes(layout);
        // Built from the item itself and then compared with the layout's own byte: a picture
        // button gives 0x08 | 0x20 = 0x28, the panel 0x08 | 0x10 = 0x18. A layout meant for
        // another sort of item is refused this way.
        std::uint8_t flags = kFlagItem;
        if (kind == ITEM_PANEL) flags |= kFlagPanel;
        if (!data.empty()) flags |= kFlagData;
        if (lb[kFlagsAt] != flags)
            fail("layout " + std::to_string(layout) + " is for " +
                 ((lb[kFlagsAt] & kFlagPanel)  ? "the panel"
                  : (lb[kFlagsAt] & kFlagData) ? "a control with control data"
                                               : "an item without control data"));
        if (kind != ITEM_GROUP && lb[kArrangementAt] != 0)
            fail("layout " + std::to_string(layout) + " arranges a group's items; use it on groups only");

        // The fixed part takes 2 + 2 + 26 + 2 + 4 + 2 = 38 bytes, so the text starts at byte 38 of
        // the item. Nothing pads the item after the NUL.
        put16(out_, kind);
        put16(out_, static_cast<std::uint16_t>(cls.code));
        out_.insert(out_.end(), lb.begin(), lb.end());
        put16(out_, static_cast<std::uint16_t>(textClass));
        put32(out_, windowStyle);
        put16(out_, id);
        out_.insert(out_.end(), text->begin(), text->end());
        put8(out_, 0);
        // Control data follows as an item of its own with its size in front. It opens no level and
        // gets no end item.
        if (!data.empty()) {
            put16(out_, ITEM_DATA);
            put16(out_, static_cast<std::uint16_t>(data.size()));
            out_.insert(out_.end(), data.begin(), data.end());
        }
        started_ = true;
        // A control opens no level, so a line indented below one fails in item().
        if (kind != ITEM_CONTROL) ++open_;
    }

    const std::string& file_;
    const Symbols& symbols_;
    int line_ = 0;
    bool started_ = false;
    int open_ = 0;  // panel and groups not yet closed
    Bytes out_;
};

}  // namespace

Bytes compilePanel(std::string_view text, const std::string& fileName, const Symbols& symbols)
{
    return Compiler(fileName, symbols).compile(text);
}

}  // namespace fxrc

// Template streams for the ordinal 8 fuzz table, built at compile time: one
// good stream and its every truncation, and streams that are whole but
// inconsistent. Shared by the fuzz module (which carries them as resources of
// their exact sizes) and the test (which names them).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace fuzz {

struct Stream {
    std::array<std::uint8_t, 2048> bytes{};
    std::size_t size = 0;

    constexpr void u8(int v) { bytes[size++] = static_cast<std::uint8_t>(v & 0xFF); }
    constexpr void u16(int v)
    {
        u8(v);
        u8(v >> 8);
    }
    // A panel, group or control item: kind, class, flags byte, style low word, id, text.
    constexpr void item(int kind, int classCode, int flags, int style, int id, const char* text)
    {
        u16(kind);
        u16(classCode);
        for (int i = 4; i < 9; ++i) u8(0);
        u8(0x08 | flags);
        for (int i = 10; i < 30; ++i) u8(0);
        u16(-6);
        u16(style);
        u16(0x5000);  // WS_CHILD | WS_VISIBLE
        u16(id);
        for (const char* p = text; *p; ++p) u8(*p);
        u8(0);
    }
    constexpr void data(std::initializer_list<int> words)
    {
        u16(6);
        u16(static_cast<int>(2 * words.size()));
        for (int w : words) u16(w);
    }
    constexpr void end() { u16(0); }
};

// panel { help button, frame { text, slider + data, text } }
constexpr Stream goodStream()
{
    Stream s;
    s.item(1, -1, 0x10, 0, 0, "");
    s.item(3, -3, 0, 0, 30000, "Fuzz");
    s.item(2, -2, 0, 0x15, 0, "Frame");
    s.item(3, -19, 0, 0, 0xFFFF, "Level");
    s.item(3, -25, 0x20, 1, 700, "");
    s.data({0, 0, 100, 1, 10, 10});
    s.item(3, -19, 0, 1, 701, "0");
    s.end();
    s.end();
    return s;
}

inline constexpr Stream kGood = goodStream();

// Whole streams that break a rule.
enum Broken : int {
    kStartsWithGroup,
    kSecondPanel,
    kUnknownKind,
    kUnknownClass,
    kDataAfterGroup,
    kDataPastTheEnd,
    kTextWithoutNul,
    kNeverClosed,
    kTooDeep,
    kSliderWithoutData,
    kBrokenCount
};

constexpr Stream brokenStream(int which)
{
    Stream s;
    switch (which) {
    case kStartsWithGroup:
        s.item(2, -2, 0, 0x15, 0, "");
        s.end();
        break;
    case kSecondPanel:
        s.item(1, -1, 0x10, 0, 0, "");
        s.item(1, -1, 0x10, 0, 0, "");
        s.end();
        s.end();
        break;
    case kUnknownKind:
        s.item(1, -1, 0x10, 0, 0, "");
        s.item(4, -3, 0, 0, 1, "x");
        s.end();
        break;
    case kUnknownClass:
        s.item(1, -1, 0x10, 0, 0, "");
        s.item(3, -99, 0, 0, 1, "x");
        s.end();
        break;
    case kDataAfterGroup:
        s.item(1, -1, 0x10, 0, 0, "");
        s.item(2, 0, 0, 0, 0, "");
        s.data({1, 2});
        s.end();
        s.end();
        break;
    case kDataPastTheEnd:
        s.item(1, -1, 0x10, 0, 0, "");
        s.item(3, -25, 0x20, 1, 700, "");
        s.u16(6);
        s.u16(5000);
        s.end();
        break;
    case kTextWithoutNul:
        s.item(1, -1, 0x10, 0, 0, "");
        s.u16(3);
        s.u16(-19);
        for (int i = 4; i < 38; ++i) s.u8(i == 9 ? 0x08 : 0);
        for (int i = 0; i < 8; ++i) s.u8('t');
        break;
    case kNeverClosed:
        s.item(1, -1, 0x10, 0, 0, "");
        s.item(3, -3, 0, 0, 30000, "Fuzz");
        break;
    case kTooDeep:
        s.item(1, -1, 0x10, 0, 0, "");
        for (int i = 0; i < 40; ++i) s.item(2, 0, 0, 0, 0, "");
        for (int i = 0; i < 41; ++i) s.end();
        break;
    case kSliderWithoutData:
        s.item(1, -1, 0x10, 0, 0, "");
        s.item(3, -25, 0, 1, 700, "");
        s.end();
        break;
    }
    return s;
}

constexpr std::array<Stream, kBrokenCount> brokenStreams()
{
    std::array<Stream, kBrokenCount> all{};
    for (int i = 0; i < kBrokenCount; ++i) all[static_cast<std::size_t>(i)] = brokenStream(i);
    return all;
}

inline constexpr std::array<Stream, kBrokenCount> kBroken = brokenStreams();

// Resource ids: the good stream is 1000, its truncation to n bytes is id n
// (n < kGood.size), the broken streams 2000 + their number.
inline constexpr int kGoodId = 1000;
inline constexpr int kBrokenBaseId = 2000;

}  // namespace fuzz

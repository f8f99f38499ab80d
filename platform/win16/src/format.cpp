// wsprintf and wvsprintf with the Windows rules. Written by hand rather than
// on top of printf: the conversions, the size prefix and the output limit
// differ (in particular %ls here is a plain char string, not a wide one).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/win16/win16.h"

namespace {

// Windows never writes more than this, the terminating NUL included.
constexpr size_t kOutputLimit = 1024;
// Width and precision beyond the limit cannot show anyway; capping them
// keeps the parse free of overflow.
constexpr size_t kFieldCap = kOutputLimit;

class Output {
public:
    explicit Output(char* buffer) : buffer_(buffer) {}

    void put(char c)
    {
        if (count_ < kOutputLimit - 1) buffer_[count_++] = c;
    }
    void put(std::string_view text)
    {
        for (char c : text) put(c);
    }
    void repeat(char c, size_t n)
    {
        for (size_t i = 0; i < n && count_ < kOutputLimit - 1; ++i) put(c);
    }
    INT finish()
    {
        buffer_[count_] = '\0';
        return static_cast<INT>(count_);
    }

private:
    char* buffer_;
    size_t count_ = 0;
};

struct Spec {
    bool leftAlign = false;
    bool zeroPad = false;
    bool prefix = false;
    size_t width = 0;
    bool hasPrecision = false;
    size_t precision = 0;
    bool isLong = false;
};

void emitPadded(Output& out, const Spec& spec, std::string_view lead, std::string_view digits, size_t zeros)
{
    const size_t body = lead.size() + zeros + digits.size();
    const size_t pad = spec.width > body ? spec.width - body : 0;
    if (spec.leftAlign) {
        out.put(lead);
        out.repeat('0', zeros);
        out.put(digits);
        out.repeat(' ', pad);
    } else if (spec.zeroPad) {
        // Sign and 0x stay in front of the zeros: "-0005", "0x00ff".
        out.put(lead);
        out.repeat('0', pad + zeros);
        out.put(digits);
    } else {
        out.repeat(' ', pad);
        out.put(lead);
        out.repeat('0', zeros);
        out.put(digits);
    }
}

void emitNumber(Output& out, const Spec& spec, char type, int raw)
{
    uint32_t magnitude = 0;
    bool negative = false;
    unsigned base = 10;
    const char* digitSet = "0123456789abcdef";
    std::string_view lead;

    switch (type) {
    case 'd':
    case 'i': {
        // Without l the value is a 16-bit INT: its low 16 bits, signed.
        const int32_t value = spec.isLong ? static_cast<int32_t>(raw) : static_cast<int16_t>(raw);
        negative = value < 0;
        magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
        break;
    }
    case 'u': magnitude = spec.isLong ? static_cast<uint32_t>(raw) : static_cast<uint16_t>(raw); break;
    default:  // 'x', 'X'
        magnitude = spec.isLong ? static_cast<uint32_t>(raw) : static_cast<uint16_t>(raw);
        base = 16;
        if (type == 'X') digitSet = "0123456789ABCDEF";
        // The prefix is written for every value, zero included.
        if (spec.prefix) lead = type == 'X' ? "0X" : "0x";
        break;
    }
    if (negative) lead = "-";

    char digits[16];
    size_t n = 0;
    do {
        digits[sizeof digits - 1 - n++] = digitSet[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    const std::string_view text(digits + sizeof digits - n, n);
    // Precision is the minimum number of digits; a zero value still shows "0".
    const size_t zeros = spec.hasPrecision && spec.precision > n ? spec.precision - n : 0;
    emitPadded(out, spec, lead, text, zeros);
}

void emitText(Output& out, Spec spec, std::string_view text)
{
    // Precision is the maximum number of characters; strings pad with spaces.
    if (spec.hasPrecision && spec.precision < text.size()) text = text.substr(0, spec.precision);
    spec.zeroPad = false;
    emitPadded(out, spec, {}, text, 0);
}

size_t readCount(const char*& p)
{
    size_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + static_cast<size_t>(*p - '0');
        if (value > kFieldCap) value = kFieldCap;
        ++p;
    }
    return value;
}

}  // namespace

extern "C" INT wvsprintf(LPSTR lpszOutput, LPCSTR lpszFormat, va_list args)
{
    if (lpszOutput == nullptr) return 0;
    Output out(lpszOutput);
    if (lpszFormat == nullptr) return out.finish();

    va_list ap;
    va_copy(ap, args);
    for (const char* p = lpszFormat; *p != '\0'; ++p) {
        if (*p != '%') {
            out.put(*p);
            continue;
        }
        ++p;
        Spec spec;
        for (;; ++p) {
            if (*p == '-')
                spec.leftAlign = true;
            else if (*p == '0')
                spec.zeroPad = true;
            else if (*p == '#')
                spec.prefix = true;
            else
                break;
        }
        spec.width = readCount(p);
        if (*p == '.') {
            ++p;
            spec.hasPrecision = true;
            spec.precision = readCount(p);
        }
        if (*p == 'l') {
            spec.isLong = true;
            ++p;
        }
        const char type = *p;
        switch (type) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X': emitNumber(out, spec, type, va_arg(ap, int)); break;
        case 'c': {
            const char c = static_cast<char>(va_arg(ap, int));
            emitText(out, spec, std::string_view(&c, 1));
            break;
        }
        case 's': {
            const char* s = va_arg(ap, const char*);
            if (s == nullptr) {
                emitText(out, spec, "(null)");
            } else {
                // With a precision the text need not be terminated within it;
                // without one, nothing past the output limit can show.
                const size_t bound = spec.hasPrecision ? spec.precision : kOutputLimit;
                emitText(out, spec, std::string_view(s, strnlen(s, bound)));
            }
            break;
        }
        case '\0':
            // A lone '%' at the end of the format: nothing to copy.
            --p;
            break;
        default:
            // Unknown conversions (and "%%") copy the character itself.
            out.put(type);
            break;
        }
    }
    va_end(ap);
    return out.finish();
}

extern "C" INT wsprintf(LPSTR lpszOutput, LPCSTR lpszFormat, ...)
{
    va_list args;
    va_start(args, lpszFormat);
    const INT result = wvsprintf(lpszOutput, lpszFormat, args);
    va_end(args);
    return result;
}

#include "KelSorn/os/Unicode.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace Kel {
namespace Native {

namespace {

constexpr char32_t kLastCode = 0x10FFFF;

bool IsSurrogate(char32_t code) { return code >= 0xD800 && code <= 0xDFFF; }

// The code point of the sequence at text[at], advancing at past it; false for
// an ill-formed sequence. Each length takes the code points that no shorter
// sequence can hold, so an overlong form is refused with the rest.
bool DecodeUtf8(std::string_view text, std::size_t& at, char32_t& code)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t extra = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        code = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, least = 0x80, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, least = 0x800, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, least = 0x10000, code = lead & 0x07;
    } else {
        return false;
    }
    if (extra > text.size() - at - 1)
        return false;
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80)
            return false;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < least || code > kLastCode || IsSurrogate(code))
        return false;
    at += extra + 1;
    return true;
}

template <class Out>
void EncodeUtf8(char32_t code, Out& out)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
        return;
    }
    const std::size_t extra = code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
    static constexpr unsigned char kLeads[] = {0, 0xC0, 0xE0, 0xF0};
    out += static_cast<char>(kLeads[extra] | (code >> (6 * extra)));
    for (std::size_t k = extra; k-- > 0;)
        out += static_cast<char>(0x80 | ((code >> (6 * k)) & 0x3F));
}

// The code point of the unit (or surrogate pair, for 16-bit units) at
// text[at], advancing at past it; false for an unpaired surrogate or a value
// that is no code point.
template <class Unit>
bool DecodeWide(std::basic_string_view<Unit> text, std::size_t& at, char32_t& code)
{
    code = static_cast<char32_t>(text[at]);
    if (sizeof(Unit) == 2 && code >= 0xD800 && code <= 0xDBFF && at + 1 < text.size()) {
        const auto low = static_cast<char32_t>(text[at + 1]);
        if (low >= 0xDC00 && low <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            at += 2;
            return true;
        }
    }
    if (code > kLastCode || IsSurrogate(code))
        return false;
    ++at;
    return true;
}

template <class Unit, class Out>
void EncodeWide(char32_t code, Out& out)
{
    if (sizeof(Unit) == 2 && code >= 0x10000) {
        out += static_cast<Unit>(0xD800 + ((code - 0x10000) >> 10));
        out += static_cast<Unit>(0xDC00 + ((code - 0x10000) & 0x3FF));
        return;
    }
    out += static_cast<Unit>(code);
}

// Converts text code point by code point into the other form; into is set
// only when every code point decoded.
template <class From, class Into, class Decode, class Encode>
bool Convert(std::basic_string_view<From> text, Into& into, Decode decode, Encode encode)
{
    Into out;
    // Room for the longest result at once; a scratch string instead fills the
    // room it holds inline first, which the result may well fit.
    if constexpr (std::is_same_v<Into, std::basic_string<typename Into::value_type>>)
        out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t code = 0;
        if (!decode(text, at, code))
            return false;
        encode(code, out);
    }
    into = std::move(out);
    return true;
}

template <class Wide>
bool WidenInto(std::string_view text, Wide& wide)
{
    return Convert(text, wide, DecodeUtf8, EncodeWide<typename Wide::value_type, Wide>);
}

template <class Unit, class Narrow>
bool NarrowInto(std::basic_string_view<Unit> text, Narrow& narrow)
{
    return Convert(text, narrow, DecodeWide<Unit>, EncodeUtf8<Narrow>);
}

} // namespace

bool Widen(std::string_view text, std::wstring& wide) { return WidenInto(text, wide); }

bool Widen(std::string_view text, std::u16string& wide) { return WidenInto(text, wide); }

bool Narrow(std::wstring_view text, std::string& narrow) { return NarrowInto(text, narrow); }

bool Narrow(std::u16string_view text, std::string& narrow) { return NarrowInto(text, narrow); }

bool Widen(std::string_view text, ScratchWide& wide) { return WidenInto(text, wide); }

bool Narrow(std::wstring_view text, ScratchText& narrow) { return NarrowInto(text, narrow); }

} // namespace Native
} // namespace Kel

/*
 * Converts UTF-8 to wide text, as UTF-16 where wchar_t has two bytes and one unit per code point
 * otherwise. Malformed input becomes U+FFFD and is no error; only a missing or too small
 * destination returns -1.
 */
#include "KelSorn/platform/objects/OS.h"

#include <cstdint>

namespace Kel {
namespace OS {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at src[i]; advances i past it.
char32_t Decode(const unsigned char* src, std::size_t length, std::size_t& i)
{
    const unsigned char lead = src[i++];
    if (lead < 0x80)
        return lead;
    int extra;
    char32_t code;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, code = lead & 0x07, minimum = 0x10000;
    } else {
        return kReplacement;
    }
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so it is decoded next: E2 41 gives U+FFFD, then 'A'.
        if (i >= length || (src[i] & 0xC0) != 0x80)
            return kReplacement;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        code = (code << 6) | (src[i++] & 0x3F);
    }
    // Rejects overlong forms (C0 80 would give 0, below 0x80), surrogates and values beyond
    // Unicode's range.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return kReplacement;
    return code;
}

} // namespace

int mbstowcs(std::size_t* converted, wchar_t* dst, std::size_t dstCapacity, const char* src,
             std::size_t srcLength) noexcept
{
    if (converted)
        *converted = 0;
    if (!dst || dstCapacity == 0)
        return -1;
    const auto* bytes = reinterpret_cast<const unsigned char*>(src ? src : "");
    if (!src)
        srcLength = 0;
    std::size_t out = 0;
    std::size_t i = 0;
    bool cut = false;
    while (i < srcLength) {
        const char32_t code = Decode(bytes, srcLength, i);
        if constexpr (sizeof(wchar_t) == 2) {
            const std::size_t units = code >= 0x10000 ? 2 : 1;
            // Keeps one element for the terminator and never splits a pair: with capacity 4 and
            // out 2, a pair is cut but a single unit fits.
            if (out + units >= dstCapacity) {
                cut = true;
                break;
            }
            if (units == 2) {
                // U+1F600 gives v = 0xF600, hence D83D and DE00.
                const char32_t v = code - 0x10000;
                dst[out++] = static_cast<wchar_t>(0xD800 + (v >> 10));
                dst[out++] = static_cast<wchar_t>(0xDC00 + (v & 0x3FF));
            } else {
                dst[out++] = static_cast<wchar_t>(code);
            }
        } else {
            if (out + 1 >= dstCapacity) {
                cut = true;
                break;
            }
            dst[out++] = static_cast<wchar_t>(code);
        }
    }
    // Even a cut result is terminated, and converted then counts the units that fitted, without
    // the terminator.
    dst[out] = L'\0';
    if (converted)
        *converted = out;
    return cut ? -1 : 0;
}

} // namespace OS
} // namespace Kel

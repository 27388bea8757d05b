/*
 * Spells raw byte strings so that a terminal, a UTF-8 format or a URI can hold them. AsUtf8,
 * Printable and IsUtf8 walk the bytes with SequenceLength, which leaves the verdict on multi-byte
 * sequences to the OS conversion, so all three agree on what counts as UTF-8. Hex and UriPath work
 * byte by byte and need no such check.
 */
#include "samples/host/Text.h"

#include <algorithm>
#include <string_view>

#include "KelSorn/os/Unicode.h"

namespace SornHost {

namespace {

// The length of the well-formed UTF-8 sequence at bytes[at]; 0 when there is
// none. The OS layer's conversion is the one judge of UTF-8: of the prefixes
// of one to four bytes, only the whole sequence converts.
std::size_t SequenceLength(const std::string& bytes, std::size_t at)
{
    if (static_cast<unsigned char>(bytes[at]) < 0x80)
        return 1;
    std::wstring ignored;
    // A lone byte from 0x80 up is never well formed, so trying starts at two: C3 A9 answers 2. The
    // size test stops at the end of bytes, so a sequence cut off there answers 0.
    for (std::size_t length = 2; length <= 4 && at + length <= bytes.size(); ++length)
        if (Kel::Native::Widen(std::string_view(bytes).substr(at, length), ignored))
            return length;
    return 0;
}

void AppendEscaped(std::string& out, unsigned char byte)
{
    static const char kHex[] = "0123456789ABCDEF";
    out += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
}

// bytes with what is not UTF-8 escaped, and controls too when asked.
std::string Escaped(const std::string& bytes, bool controls)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = SequenceLength(bytes, at);
        const auto lead = static_cast<unsigned char>(bytes[at]);
        // C1 controls take two bytes in UTF-8, C2 80 to C2 9F; length 2 also guarantees that
        // bytes[at + 1] exists.
        const bool control = lead < 0x20 || lead == 0x7f ||
                             (length == 2 && lead == 0xc2 && static_cast<unsigned char>(bytes[at + 1]) < 0xa0);
        if (length == 0 || (controls && control)) {
            // A malformed sequence gives up one byte only, and the walk resumes at the next: E2 82
            // 41 becomes \xE2\x82A.
            for (std::size_t i = 0; i < std::max<std::size_t>(length, 1); ++i)
                AppendEscaped(out, static_cast<unsigned char>(bytes[at + i]));
            at += std::max<std::size_t>(length, 1);
        } else {
            out.append(bytes, at, length);
            at += length;
        }
    }
    return out;
}

} // namespace

std::string AsUtf8(const std::string& bytes) { return Escaped(bytes, false); }

std::string Printable(const std::string& bytes) { return Escaped(bytes, true); }

bool IsUtf8(const std::string& bytes)
{
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = SequenceLength(bytes, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string Hex(const std::string& bytes)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // Plain char may be signed; without the cast a byte such as 0xE9 could index kHex below
        // zero.
        const auto byte = static_cast<unsigned char>(c);
        out += {kHex[byte >> 4], kHex[byte & 15]};
    }
    return out;
}

std::string UriPath(const std::string& bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // '%' is not in the plain set and becomes %25, so a literal "%20" in a name stays distinct
        // from an encoded space.
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                           byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/';
        if (plain)
            out += c;
        else
            out += {'%', kHex[byte >> 4], kHex[byte & 15]};
    }
    return out;
}

} // namespace SornHost

// Conversion between UTF-8 and wide text, plain C++ on every platform. Wide
// text is UTF-16 where wchar_t has 16 bits (Windows) and UTF-32 where it has 32.
//
// The policy is strict: ill-formed input (a truncated, overlong or stray UTF-8
// sequence, an encoded or unpaired surrogate, a code point beyond U+10FFFF)
// fails the whole conversion. Nothing is replaced or dropped, so a name that
// cannot be converted exactly is refused, never opened as some other name.
#pragma once
#include <string>
#include <string_view>

#include "KelSorn/os/Scratch.h"

namespace Kel {
namespace Native {

/// The wide form of UTF-8 text into wide; false for ill-formed text, with wide
/// left alone. Throws std::bad_alloc.
bool Widen(std::string_view text, std::wstring& wide);
/// The UTF-16 form of UTF-8 text, likewise.
bool Widen(std::string_view text, std::u16string& wide);
/// The UTF-8 form of wide text into narrow; false for ill-formed text, with
/// narrow left alone. Throws std::bad_alloc.
bool Narrow(std::wstring_view text, std::string& narrow);
/// The UTF-8 form of UTF-16 text, likewise.
bool Narrow(std::u16string_view text, std::string& narrow);
/// The wide form into the OS layer's scratch memory, likewise.
bool Widen(std::string_view text, ScratchWide& wide);
/// The UTF-8 form into the OS layer's scratch memory, likewise.
bool Narrow(std::wstring_view text, ScratchText& narrow);

} // namespace Native
} // namespace Kel

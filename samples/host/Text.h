// Text from files and modules, spelt for where the report puts it: a terminal,
// or a format that holds only UTF-8. Names are bytes; no spelling here loses one.
#pragma once
#include <string>

namespace SornHost {

/// bytes with each byte that is not part of well-formed UTF-8 (a stray or
/// truncated sequence, an overlong form, a surrogate) written as \xNN.
std::string AsUtf8(const std::string& bytes);

/// As AsUtf8, and control characters too (C0, DEL, and C1 in UTF-8 as
/// \xC2\xNN), so that a terminal shows the text and obeys none of it.
std::string Printable(const std::string& bytes);

/// Whether AsUtf8 leaves bytes as they are.
bool IsUtf8(const std::string& bytes);

/// bytes in lower-case hexadecimal, two digits a byte.
std::string Hex(const std::string& bytes);

/// A path's bytes as the path of a URI: every byte but letters, digits,
/// '-', '.', '_', '~' and '/' percent-encoded, so no byte is lost.
std::string UriPath(const std::string& bytes);

} // namespace SornHost

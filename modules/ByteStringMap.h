// Byte-string keys and the ordered map keyed by them, every block from the
// object model: the library's caches of names and keys.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "KelSorn/modules/ObjModelAllocator.h"

namespace Kel {
namespace Sorn {

/// A copy of a key's bytes, without the terminating NUL.
using ByteString = std::basic_string<char, std::char_traits<char>, ObjModelAllocator<char>>;

/// Byte-wise order that also compares against a plain view, so that a lookup
/// builds no key string.
struct ByteLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return a < b; }
};

/// An ordered map keyed by byte strings, with all blocks from the object model.
template <class Value>
using ByteStringMap = std::map<ByteString, Value, ByteLess, ObjModelAllocator<std::pair<const ByteString, Value>>>;

} // namespace Sorn
} // namespace Kel

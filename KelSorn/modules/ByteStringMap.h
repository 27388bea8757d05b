// Byte-string keys and the ordered map keyed by them, every block from the
// object model: the library's caches of names and keys.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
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

/// The entry of a ByteStringMap found last, so that asking for the same key
/// again (as translations do, again and again) costs one comparison. It views
/// the entry's key inside the map, whose nodes never move, and keeps a copy of
/// its value: entries must never change once recorded. Value is a pointer
/// type; null answers "not this key".
template <class Value>
class LastEntry {
public:
    /// The value remembered for key, or null.
    Value Find(std::string_view key) const noexcept { return mKey.data() && key == mKey ? mValue : nullptr; }
    /// The value remembered when its key is the text up to text's first NUL,
    /// else null. text is NUL-terminated at text[bound] or before, so it is
    /// not measured first.
    Value Find(const char* text, std::size_t bound) const noexcept
    {
        const std::size_t size = mKey.size();
        return mKey.data() && size <= bound && text[size] == '\0' && SameBytes(text, mKey.data(), size) ? mValue
                                                                                                       : nullptr;
    }
    /// Remembers an entry of the map: key must view the map's own key.
    void Remember(std::string_view key, Value value) noexcept
    {
        mKey = key;
        mValue = value;
    }

private:
    // Whether size bytes at a and b are equal. Keys are short: from 4 to 16
    // bytes they are compared as two overlapping words in place, which costs
    // less than a call of memcmp.
    static bool SameBytes(const char* a, const char* b, std::size_t size) noexcept
    {
        if (size >= 8 && size <= 16)
            return Word<std::uint64_t>(a) == Word<std::uint64_t>(b) &&
                   Word<std::uint64_t>(a + size - 8) == Word<std::uint64_t>(b + size - 8);
        if (size >= 4 && size < 8)
            return Word<std::uint32_t>(a) == Word<std::uint32_t>(b) &&
                   Word<std::uint32_t>(a + size - 4) == Word<std::uint32_t>(b + size - 4);
        return std::memcmp(a, b, size) == 0;
    }
    template <class Unsigned>
    static Unsigned Word(const char* at) noexcept
    {
        Unsigned word;
        std::memcpy(&word, at, sizeof word);
        return word;
    }

    std::string_view mKey;
    Value mValue = nullptr;
};

} // namespace Sorn
} // namespace Kel

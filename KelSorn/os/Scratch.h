// Memory for the OS layer's temporaries (the wide forms of paths on Windows).
// A temporary lives on the stack while it is short, as a path mostly is; a
// longer one takes a block from scratch memory, whose heap the layer does not
// choose: each program part that links it defines the two functions below.
// The translator library defines them over the object model's allocator, so
// that its calls into the layer take no block elsewhere; every other user
// links KelOSHeap, which defines them over the global operator new.
#pragma once
#include <algorithm>
#include <cstddef>
#include <new>
#include <string_view>

namespace Kel {
namespace Native {

/// A block of at least size bytes, or null when none can be had.
void* TakeScratch(std::size_t size) noexcept;
/// Gives back a block that TakeScratch answered; null is ignored.
void GiveScratch(void* block) noexcept;

/// Text held for the length of a call into the OS layer: up to kInline units
/// in the object itself, more in one block of scratch memory. Always closed
/// by a zero unit. Growing throws std::bad_alloc when no block can be had.
template <class Unit, std::size_t kInline>
class ScratchString {
public:
    using value_type = Unit;

    ScratchString() noexcept { mInline[0] = Unit(); }
    ~ScratchString() { Release(); }
    ScratchString(ScratchString&& other) noexcept { Take(other); }
    ScratchString& operator=(ScratchString&& other) noexcept
    {
        if (this != &other) {
            Release();
            Take(other);
        }
        return *this;
    }
    ScratchString(const ScratchString&) = delete;
    ScratchString& operator=(const ScratchString&) = delete;

    std::size_t size() const noexcept { return mSize; }
    bool empty() const noexcept { return mSize == 0; }
    Unit* data() noexcept { return mData; }
    const Unit* data() const noexcept { return mData; }
    const Unit* c_str() const noexcept { return mData; }
    Unit& operator[](std::size_t at) noexcept { return mData[at]; }
    const Unit& operator[](std::size_t at) const noexcept { return mData[at]; }
    Unit* begin() noexcept { return mData; }
    Unit* end() noexcept { return mData + mSize; }
    std::basic_string_view<Unit> view() const noexcept { return {mData, mSize}; }

    /// Room for count units.
    void reserve(std::size_t count)
    {
        if (count <= mCapacity)
            return;
        const std::size_t capacity = (std::max)(count, 2 * mCapacity);
        void* const block = capacity < static_cast<std::size_t>(-1) / sizeof(Unit) - 1
                                ? TakeScratch((capacity + 1) * sizeof(Unit))
                                : nullptr;
        if (!block)
            throw std::bad_alloc();
        std::copy(mData, mData + mSize + 1, static_cast<Unit*>(block));
        Release();
        mData = static_cast<Unit*>(block);
        mCapacity = capacity;
    }
    /// count units, those added zero.
    void resize(std::size_t count)
    {
        reserve(count);
        std::fill(mData + (std::min)(mSize, count), mData + count + 1, Unit());
        mSize = count;
    }
    ScratchString& operator+=(Unit unit)
    {
        reserve(mSize + 1);
        mData[mSize++] = unit;
        mData[mSize] = Unit();
        return *this;
    }

private:
    void Release() noexcept
    {
        if (mData != mInline)
            GiveScratch(mData);
    }
    void Take(ScratchString& other) noexcept
    {
        mSize = other.mSize;
        mCapacity = other.mCapacity;
        if (other.mData == other.mInline) {
            std::copy(other.mInline, other.mInline + other.mSize + 1, mInline);
            mData = mInline;
        } else {
            mData = other.mData;
        }
        other.mData = other.mInline;
        other.mSize = 0;
        other.mCapacity = kInline;
        other.mInline[0] = Unit();
    }

    Unit mInline[kInline + 1];
    Unit* mData = mInline;        // mInline, or a block of scratch memory
    std::size_t mSize = 0;        // units before the closing zero
    std::size_t mCapacity = kInline; // units mData holds, the closing zero not counted
};

/// A path's wide form (UTF-16 on Windows): a full path of the OS's classic
/// limit (260 units) fits inline.
using ScratchWide = ScratchString<wchar_t, 260>;
/// A path's UTF-8 form: such a path in any script fits inline.
using ScratchText = ScratchString<char, 3 * 260>;

} // namespace Native
} // namespace Kel

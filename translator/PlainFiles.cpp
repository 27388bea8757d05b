#include "KelSorn/translator/PlainFiles.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Kel {
namespace Sorn {
namespace PlainFiles {

namespace {

// One remembered stamp under a sequence count: odd while a writer fills it, so a
// reader that sees the count change or odd takes what it read for nothing.
struct alignas(64) Slot {
    std::atomic<std::uint32_t> version{0}; // 0: never written
    std::atomic<std::uint64_t> device{0};
    std::atomic<std::uint64_t> inode{0};
    std::atomic<std::uint64_t> size{0};
    std::atomic<std::int64_t> modified{0};
    std::atomic<std::int64_t> changed{0};
};

/// Slots, chosen by file identity; a file evicts only one of the same slot.
constexpr unsigned kSlotBits = 6;
Slot gSlots[std::size_t{1} << kSlotBits];

Slot& SlotOf(const Native::FileStamp& stamp)
{
    const std::uint64_t mixed = (stamp.device * 0x9E3779B97F4A7C15u) ^ (stamp.inode * 0xC2B2AE3D27D4EB4Fu);
    return gSlots[(mixed * 0x9E3779B97F4A7C15u) >> (64 - kSlotBits)];
}

} // namespace

bool Known(const Native::FileStamp& stamp) noexcept
{
    Slot& slot = SlotOf(stamp);
    const std::uint32_t before = slot.version.load(std::memory_order_acquire);
    if (before == 0 || (before & 1) != 0)
        return false;
    Native::FileStamp held;
    held.device = slot.device.load(std::memory_order_relaxed);
    held.inode = slot.inode.load(std::memory_order_relaxed);
    held.size = slot.size.load(std::memory_order_relaxed);
    held.modified = slot.modified.load(std::memory_order_relaxed);
    held.changed = slot.changed.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    // Settled when it was recorded, so settled still: time only adds to that.
    return slot.version.load(std::memory_order_relaxed) == before && held == stamp;
}

void Remember(const Native::FileStamp& stamp) noexcept
{
    if (!Native::IsSettled(stamp))
        return;
    Slot& slot = SlotOf(stamp);
    std::uint32_t version = slot.version.load(std::memory_order_relaxed);
    // Another writer at work: its stamp will do as well as this one.
    if ((version & 1) != 0 ||
        !slot.version.compare_exchange_strong(version, version + 1, std::memory_order_acq_rel))
        return;
    std::atomic_thread_fence(std::memory_order_release);
    slot.device.store(stamp.device, std::memory_order_relaxed);
    slot.inode.store(stamp.inode, std::memory_order_relaxed);
    slot.size.store(stamp.size, std::memory_order_relaxed);
    slot.modified.store(stamp.modified, std::memory_order_relaxed);
    slot.changed.store(stamp.changed, std::memory_order_relaxed);
    slot.version.store(version + 2, std::memory_order_release);
}

} // namespace PlainFiles
} // namespace Sorn
} // namespace Kel

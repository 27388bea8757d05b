/*
 * Keeps attachments in a malloc-grown array of key and pointer slots, searched linearly with keys
 * compared by pointer. Once added, an attachment belongs to this object, which deletes it on
 * replacement, removal or destruction.
 */
#include "KelSorn/platform/objects/AAttachable.h"

#include <cstdlib>

namespace Kel {
namespace Objects {

IAttachment::~IAttachment() = default;

AAttachable::~AAttachable()
{
    for (std::size_t i = 0; i < mCount; ++i)
        delete mSlots[i].attachment;
    std::free(mSlots);
}

// On false nothing was taken over, so the caller still owns attachment.
bool AAttachable::AddAttachment(UString* key, IAttachment* attachment)
{
    if (!key || !attachment)
        return false;
    for (std::size_t i = 0; i < mCount; ++i) {
        if (mSlots[i].key == key) {
            // Adding the same pointer again under its key must not delete it.
            if (mSlots[i].attachment != attachment)
                delete mSlots[i].attachment;
            mSlots[i].attachment = attachment;
            return true;
        }
    }
    if (mCount == mCapacity) {
        // Capacity runs 4, 8, 16; realloc moves slots as raw bytes, so Slot must stay trivially
        // copyable.
        const std::size_t capacity = mCapacity ? mCapacity * 2 : 4;
        auto* slots = static_cast<Slot*>(std::realloc(mSlots, capacity * sizeof(Slot)));
        if (!slots)
            return false;
        mSlots = slots;
        mCapacity = capacity;
    }
    mSlots[mCount++] = Slot{key, attachment};
    return true;
}

bool AAttachable::RemoveAttachment(UString* key)
{
    for (std::size_t i = 0; i < mCount; ++i) {
        if (mSlots[i].key == key) {
            delete mSlots[i].attachment;
            // The last slot fills the gap, so order is not kept: removing A from A, B, C leaves C,
            // B.
            mSlots[i] = mSlots[--mCount];
            return true;
        }
    }
    return false;
}

IAttachment* AAttachable::GetAttachment(UString* key) const noexcept
{
    for (std::size_t i = 0; i < mCount; ++i)
        if (mSlots[i].key == key)
            return mSlots[i].attachment;
    return nullptr;
}

} // namespace Objects
} // namespace Kel

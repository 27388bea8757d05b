// Objects that carry attachments keyed by interned interface names.
#pragma once
#include <cstddef>

#include "KelSorn/platform/objects/Export.h"

KEL_BEGIN_PACKING

namespace Kel {
namespace Objects {

class UString;

/// Data hung on an AAttachable; owned by it once attached.
class KELOBJECTS_API IAttachment {
public:
    virtual ~IAttachment();
};

/// Holds at most one attachment per key; destroys them with itself.
class KELOBJECTS_API AAttachable {
public:
    AAttachable() noexcept = default;
    virtual ~AAttachable();

    /// Attaches under key, replacing (and destroying) an earlier one. False for
    /// a null key or attachment; the attachment is then not taken.
    bool AddAttachment(UString* key, IAttachment* attachment);
    /// Destroys the attachment under key. False when there is none.
    bool RemoveAttachment(UString* key);
    /// The attachment under key, or null.
    IAttachment* GetAttachment(UString* key) const noexcept;
    std::size_t AttachmentCount() const noexcept { return mCount; }

    AAttachable(const AAttachable&) = delete;
    AAttachable& operator=(const AAttachable&) = delete;

private:
    struct Slot {
        UString* key;
        IAttachment* attachment;
    };
    Slot* mSlots = nullptr;
    std::size_t mCount = 0;
    std::size_t mCapacity = 0;

    friend struct AttachableLayout;
};

/// Pins the layout every library that derives from AAttachable compiles.
struct AttachableLayout {
    KEL_BEGIN_OFFSET_CHECKS
    static_assert(offsetof(AAttachable, mSlots) == 8 && offsetof(AAttachable, mCount) == 16 &&
                      offsetof(AAttachable, mCapacity) == 24 && sizeof(AAttachable) == 32,
                  "AAttachable layout");
    KEL_END_OFFSET_CHECKS
    static_assert(offsetof(AAttachable::Slot, key) == 0 && offsetof(AAttachable::Slot, attachment) == 8 &&
                      sizeof(AAttachable::Slot) == 16,
                  "AAttachable::Slot layout");
    static_assert(sizeof(IAttachment) == 8, "an interface is its vtable pointer");
};

} // namespace Objects
} // namespace Kel

KEL_END_PACKING

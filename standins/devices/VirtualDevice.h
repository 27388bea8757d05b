// The stand-in device: a virtual device that keeps every object made through it,
// so that hosts and tests can see what a translation produced.
#pragma once
#include <cstddef>

#include "KelSorn/platform/devices/Device.h"
#include "standins/objects/PointerList.h"

KEL_BEGIN_PACKING

namespace Kel {
namespace Devices {

class KELDEVICES_API VirtualDevice final : public AVirtualDevice {
public:
    /// The objects of one kind the device made, oldest first; the device owns them.
    template <class T>
    using Made = Objects::PointerList<T>;

    VirtualDevice();
    // Not copyable (it owns what it made); said outright because exporting a
    // class under the MSVC ABI defines every special member it does not delete.
    VirtualDevice(const VirtualDevice&) = delete;
    VirtualDevice& operator=(const VirtualDevice&) = delete;
    ~VirtualDevice() override;

    // A device a host makes with new is allocated and freed in this library
    // (whose destructor the deleting call runs), whatever the host's heap.
    static void* KEL_CDECL operator new(std::size_t size);
    static void KEL_CDECL operator delete(void* block) noexcept;

    void Acquire() override;
    void Release() override;
    /// References held by others than the creator.
    int ReferenceCount() const noexcept { return mReferences; }
    int AcquireCalls() const noexcept { return mAcquireCalls; }
    int ReleaseCalls() const noexcept { return mReleaseCalls; }

    Effect* GetEffect(UString* name) override;
    EffectInstance* CreateEffectInstance(Effect& effect) override;
    AFragment* CreateFragment(UString* name) override;
    AFragmentInstance* CreateFragmentInstance(AFragment& fragment) override;
    LightInstance* CreateLightInstance(UString* type) override;
    TextureInstance* CreateTextureInstance(int width, int height) override;
    void SetDebugLabel(const void* object, const char* label) override;
    /// The label last given to object, valid until it gets another or the
    /// device is destroyed; empty, never null, when it has none.
    const char* DebugLabel(const void* object) const;

    // Each list is valid until the device makes another object of its kind.
    Made<EffectInstance> EffectInstances() const noexcept;
    Made<AFragment> Fragments() const noexcept;
    Made<AFragmentInstance> FragmentInstances() const noexcept;
    Made<LightInstance> LightInstances() const noexcept;
    Made<TextureInstance> TextureInstances() const noexcept;

private:
    struct Contents;

    int mReferences = 0;
    int mAcquireCalls = 0;
    int mReleaseCalls = 0;
    Contents* mContents; // owned: every object made, and the labels

    friend struct VirtualDeviceLayout;
};

/// Pins the layout hosts compile against.
struct VirtualDeviceLayout {
    KEL_BEGIN_OFFSET_CHECKS
    static_assert(offsetof(VirtualDevice, mReferences) == 8 && offsetof(VirtualDevice, mAcquireCalls) == 12 &&
                      offsetof(VirtualDevice, mReleaseCalls) == 16 && offsetof(VirtualDevice, mContents) == 24 &&
                      sizeof(VirtualDevice) == 32,
                  "VirtualDevice layout");
    KEL_END_OFFSET_CHECKS
};

} // namespace Devices
} // namespace Kel

KEL_END_PACKING

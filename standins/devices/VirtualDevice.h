// The stand-in device: a virtual device that keeps every object made through it,
// so that hosts and tests can see what a translation produced.
#pragma once
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KelSorn/platform/devices/Device.h"

KEL_BEGIN_PACKING

namespace Kel {
namespace Devices {

class KELDEVICES_API VirtualDevice final : public AVirtualDevice {
public:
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
    /// The label last given to object; empty when it has none.
    std::string DebugLabel(const void* object) const;

    const std::vector<std::unique_ptr<EffectInstance>>& EffectInstances() const noexcept { return mEffectInstances; }
    const std::vector<std::unique_ptr<AFragment>>& Fragments() const noexcept { return mFragments; }
    const std::vector<std::unique_ptr<AFragmentInstance>>& FragmentInstances() const noexcept
    {
        return mFragmentInstances;
    }
    const std::vector<std::unique_ptr<LightInstance>>& LightInstances() const noexcept { return mLightInstances; }
    const std::vector<std::unique_ptr<TextureInstance>>& TextureInstances() const noexcept { return mTextures; }

private:
    int mReferences = 0;
    int mAcquireCalls = 0;
    int mReleaseCalls = 0;
    std::vector<std::unique_ptr<Effect>> mEffects;
    std::vector<std::unique_ptr<EffectInstance>> mEffectInstances;
    std::vector<std::unique_ptr<AFragment>> mFragments;
    std::vector<std::unique_ptr<AFragmentInstance>> mFragmentInstances;
    std::vector<std::unique_ptr<LightInstance>> mLightInstances;
    std::vector<std::unique_ptr<TextureInstance>> mTextures;
    std::map<const void*, std::string> mLabels;
};

} // namespace Devices
} // namespace Kel

KEL_END_PACKING

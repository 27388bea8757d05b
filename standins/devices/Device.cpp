#include "KelSorn/platform/devices/Device.h"

#include "KelSorn/platform/objects/UString.h"
#include "KelSorn/standins/devices/VirtualDevice.h"

namespace Kel {
namespace Devices {

EffectInstance::~EffectInstance() = default;
AFragment::~AFragment() = default;
AFragmentInstance::~AFragmentInstance() = default;
LightInstance::~LightInstance() = default;
TextureInstance::~TextureInstance() = default;
ProceduralTextureData::~ProceduralTextureData() = default;
IReferenceCounted::~IReferenceCounted() = default;
AVirtualDevice::~AVirtualDevice() = default;

UString* ProceduralTextureData::InterfaceID()
{
    static UString* const id = Objects::Intern(L"ProceduralTextureData");
    return id;
}

void* VirtualDevice::operator new(std::size_t size) { return ::operator new(size); }
void VirtualDevice::operator delete(void* block) noexcept { ::operator delete(block); }

VirtualDevice::VirtualDevice() = default;
VirtualDevice::~VirtualDevice() = default;

void VirtualDevice::Acquire()
{
    ++mReferences;
    ++mAcquireCalls;
}

void VirtualDevice::Release()
{
    --mReferences;
    ++mReleaseCalls;
}

Effect* VirtualDevice::GetEffect(UString* name)
{
    for (const auto& effect : mEffects)
        if (effect->Name() == name)
            return effect.get();
    mEffects.push_back(std::make_unique<Effect>(name));
    return mEffects.back().get();
}

EffectInstance* VirtualDevice::CreateEffectInstance(Effect& effect)
{
    static UString* const basic = Objects::Intern(L"Stock_BasicMaterial");
    if (effect.Name() == basic)
        mEffectInstances.push_back(std::make_unique<BasicMaterialEffectInstance>(effect));
    else
        mEffectInstances.push_back(std::make_unique<EffectInstance>(effect));
    return mEffectInstances.back().get();
}

AFragment* VirtualDevice::CreateFragment(UString* name)
{
    mFragments.push_back(std::make_unique<AFragment>(name));
    return mFragments.back().get();
}

AFragmentInstance* VirtualDevice::CreateFragmentInstance(AFragment& fragment)
{
    mFragmentInstances.push_back(std::make_unique<AFragmentInstance>(fragment));
    return mFragmentInstances.back().get();
}

LightInstance* VirtualDevice::CreateLightInstance(UString* type)
{
    mLightInstances.push_back(std::make_unique<LightInstance>(type));
    return mLightInstances.back().get();
}

TextureInstance* VirtualDevice::CreateTextureInstance(int width, int height)
{
    mTextures.push_back(std::make_unique<TextureInstance>(width, height));
    return mTextures.back().get();
}

void VirtualDevice::SetDebugLabel(const void* object, const char* label)
{
    if (object)
        mLabels[object] = label ? label : "";
}

std::string VirtualDevice::DebugLabel(const void* object) const
{
    const auto found = mLabels.find(object);
    return found == mLabels.end() ? std::string() : found->second;
}

} // namespace Devices
} // namespace Kel

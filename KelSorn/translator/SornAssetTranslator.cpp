#include "KelSorn/translator/SornAssetTranslator.h"

#include "KelSorn/modules/ModuleContract.h"
#include "KelSorn/modules/ModuleRegistry.h"
#include "KelSorn/modules/ObjModelPtr.h"
#include "KelSorn/platform/devices/Device.h"
#include "KelSorn/platform/objects/Allocator.h"

namespace Kel {
namespace Sorn {

void* SornAssetTranslator::operator new(std::size_t size) noexcept
{
    return ::operator new(size, Objects::ObjModel::mDefaultAllocator);
}
void* SornAssetTranslator::operator new[](std::size_t size) noexcept
{
    return ::operator new[](size, Objects::ObjModel::mDefaultAllocator);
}
void SornAssetTranslator::operator delete(void* block) noexcept { Objects::KelFree(block); }
void SornAssetTranslator::operator delete[](void* block) noexcept { Objects::KelFree(block); }

SornAssetTranslator::SornAssetTranslator(Devices::AVirtualDevice& device) : mDevice(device), mRegistry(nullptr)
{
    mDevice.Acquire();
    mRegistry = MakeObjModel<ModuleRegistry>().release();
}

SornAssetTranslator::~SornAssetTranslator()
{
    ObjModelDelete()(mRegistry);
    mRegistry = nullptr;
    mDevice.Release();
}

TranslationOptions& SornAssetTranslator::Options() { return mOptions; }

Module* SornAssetTranslator::GetMirelModule()
{
    // Without a registry nothing can be loaded: every translation answers null.
    constexpr std::string_view name(kMirelModuleName);
    return mRegistry ? mRegistry->GetModule(name) : nullptr;
}

} // namespace Sorn
} // namespace Kel

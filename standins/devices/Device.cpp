/*
 * Implements a device that makes effects, fragments, instances and textures as plain heap objects
 * and keeps them all until it is destroyed itself. Each factory method appends to one list in
 * Contents and returns a pointer the caller must not delete. The accessors answer views of those
 * same lists, so what was made can be inspected afterwards in order. Debug labels are kept apart,
 * keyed by object address.
 */
#include "KelSorn/platform/devices/Device.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "KelSorn/platform/objects/UString.h"
#include "standins/devices/VirtualDevice.h"

namespace Kel {
namespace Devices {

// Defaulted here rather than in the class, so these destructors are compiled once, in this file.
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

// Each kind's objects in the order made. The lists hold the owning pointers;
// the pointer lists the accessors answer are views of them.
struct VirtualDevice::Contents {
    template <class T>
    struct Owned {
        std::vector<T*> objects;

        ~Owned()
        {
            for (T* object : objects)
                delete object;
        }
        // Made may be a class derived from T. The list deletes through T*, so T then needs a
        // virtual destructor.
        template <class Made, class... Arguments>
        T* Add(Arguments&&... arguments)
        {
            objects.reserve(objects.size() + 1); // no object made that the list could not take
            objects.push_back(new Made(std::forward<Arguments>(arguments)...));
            return objects.back();
        }
        // The next Add to the same list may move the pointer array and leave an earlier view
        // dangling; the objects themselves stay where they are.
        Objects::PointerList<T> View() const noexcept { return {objects.data(), objects.size()}; }
    };

    // Members are destroyed in reverse order, so instances go before the effects and fragments
    // they were made from. Keep each kind declared ahead of its instances.
    Owned<Effect> effects;
    Owned<EffectInstance> effectInstances;
    Owned<AFragment> fragments;
    Owned<AFragmentInstance> fragmentInstances;
    Owned<LightInstance> lightInstances;
    Owned<TextureInstance> textures;
    std::map<const void*, std::string> labels;
};

void* VirtualDevice::operator new(std::size_t size) { return ::operator new(size); }
void VirtualDevice::operator delete(void* block) noexcept { ::operator delete(block); }

VirtualDevice::VirtualDevice() : mContents(new Contents) {}
VirtualDevice::~VirtualDevice() { delete mContents; }

// Acquire and Release only count: two Acquire calls and one Release raise mReferences by 1, and
// reaching zero destroys nothing here.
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
    // Names are compared as pointers, not as text, so asking again with the same interned name
    // returns the effect made the first time.
    for (Effect* effect : mContents->effects.objects)
        if (effect->Name() == name)
            return effect;
    return mContents->effects.Add<Effect>(name);
}

EffectInstance* VirtualDevice::CreateEffectInstance(Effect& effect)
{
    static UString* const basic = Objects::Intern(L"Stock_BasicMaterial");
    if (effect.Name() == basic)
        return mContents->effectInstances.Add<BasicMaterialEffectInstance>(effect);
    return mContents->effectInstances.Add<EffectInstance>(effect);
}

AFragment* VirtualDevice::CreateFragment(UString* name) { return mContents->fragments.Add<AFragment>(name); }

AFragmentInstance* VirtualDevice::CreateFragmentInstance(AFragment& fragment)
{
    return mContents->fragmentInstances.Add<AFragmentInstance>(fragment);
}

LightInstance* VirtualDevice::CreateLightInstance(UString* type)
{
    return mContents->lightInstances.Add<LightInstance>(type);
}

TextureInstance* VirtualDevice::CreateTextureInstance(int width, int height)
{
    return mContents->textures.Add<TextureInstance>(width, height);
}

void VirtualDevice::SetDebugLabel(const void* object, const char* label)
{
    // A null object is ignored, a null label is stored as empty text, and a second label replaces
    // the first.
    if (object)
        mContents->labels[object] = label ? label : "";
}

const char* VirtualDevice::DebugLabel(const void* object) const
{
    // An unlabelled object gives an empty string, never null. A stored label's pointer holds only
    // until that object is labelled again or the device is destroyed.
    const auto found = mContents->labels.find(object);
    return found == mContents->labels.end() ? "" : found->second.c_str();
}

VirtualDevice::Made<EffectInstance> VirtualDevice::EffectInstances() const noexcept
{
    return mContents->effectInstances.View();
}
VirtualDevice::Made<AFragment> VirtualDevice::Fragments() const noexcept { return mContents->fragments.View(); }
VirtualDevice::Made<AFragmentInstance> VirtualDevice::FragmentInstances() const noexcept
{
    return mContents->fragmentInstances.View();
}
VirtualDevice::Made<LightInstance> VirtualDevice::LightInstances() const noexcept
{
    return mContents->lightInstances.View();
}
VirtualDevice::Made<TextureInstance> VirtualDevice::TextureInstances() const noexcept
{
    return mContents->textures.View();
}

} // namespace Devices
} // namespace Kel

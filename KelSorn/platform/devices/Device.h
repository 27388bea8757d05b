// The graphics device layer: the virtual device and the objects translation
// modules make through it.
#pragma once
#include <cstddef>

#include "KelSorn/platform/devices/Export.h"
#include "KelSorn/platform/objects/AAttachable.h"

KEL_BEGIN_PACKING

namespace Kel {
namespace Objects {
class UString;
}

namespace Devices {

using Objects::UString;

/// A device effect, named by an interned text.
class KELDEVICES_API Effect {
public:
    explicit Effect(UString* name) noexcept : mName(name) {}
    UString* Name() const noexcept { return mName; }

private:
    UString* mName;

    friend struct DeviceLayout;
};

/// An instance of an effect, as a material translation yields it.
class KELDEVICES_API EffectInstance {
public:
    explicit EffectInstance(Effect& effect) noexcept : mEffect(&effect) {}
    virtual ~EffectInstance();
    /// The effect this instance was made from.
    Effect* GetEffect() const noexcept { return mEffect; }

private:
    Effect* mEffect;

    friend struct DeviceLayout;
};

/// The class of every effect instance of the stock basic material.
class KELDEVICES_API BasicMaterialEffectInstance : public EffectInstance {
public:
    using EffectInstance::EffectInstance;
    /// Switches image-based lighting on or off. Off by default.
    void UseIBLFlag(bool on) noexcept { mUseIBL = on; }
    bool UseIBLFlag() const noexcept { return mUseIBL; }

private:
    bool mUseIBL = false;

    friend struct DeviceLayout;
};

/// A shade fragment (scene environment or scene effect).
class KELDEVICES_API AFragment {
public:
    explicit AFragment(UString* name) noexcept : mName(name) {}
    virtual ~AFragment();
    UString* Name() const noexcept { return mName; }

private:
    UString* mName;

    friend struct DeviceLayout;
};

/// An instance of a fragment (environment reflection).
class KELDEVICES_API AFragmentInstance {
public:
    explicit AFragmentInstance(AFragment& fragment) noexcept : mFragment(&fragment) {}
    virtual ~AFragmentInstance();
    AFragment* GetFragment() const noexcept { return mFragment; }

private:
    AFragment* mFragment;

    friend struct DeviceLayout;
};

/// A light of the device.
class KELDEVICES_API LightInstance {
public:
    explicit LightInstance(UString* type) noexcept : mType(type) {}
    virtual ~LightInstance();
    UString* Type() const noexcept { return mType; }

private:
    UString* mType;

    friend struct DeviceLayout;
};

/// A texture of the device; procedural texture data hangs on it as an attachment.
class KELDEVICES_API TextureInstance : public Objects::AAttachable {
public:
    TextureInstance(int width, int height) noexcept : mWidth(width), mHeight(height) {}
    ~TextureInstance() override;
    int Width() const noexcept { return mWidth; }
    int Height() const noexcept { return mHeight; }

private:
    int mWidth;
    int mHeight;

    friend struct DeviceLayout;
};

/// The generator state of a procedurally made texture, attached to its
/// TextureInstance under InterfaceID().
class KELDEVICES_API ProceduralTextureData : public Objects::IAttachment {
public:
    ~ProceduralTextureData() override;
    /// The attachment key of procedural texture data.
    static UString* KEL_CDECL InterfaceID();
};

/// Counted references: a holder acquires once and releases once.
class KELDEVICES_API IReferenceCounted {
public:
    virtual void Acquire() = 0;
    virtual void Release() = 0;

protected:
    virtual ~IReferenceCounted();
};

/// A graphics device. It owns every object made through it; they live until
/// the device is destroyed.
class KELDEVICES_API AVirtualDevice : public IReferenceCounted {
public:
    /// The effect of that name, made on first request.
    virtual Effect* GetEffect(UString* name) = 0;
    /// A new instance of effect; a BasicMaterialEffectInstance for the stock basic material.
    virtual EffectInstance* CreateEffectInstance(Effect& effect) = 0;
    virtual AFragment* CreateFragment(UString* name) = 0;
    virtual AFragmentInstance* CreateFragmentInstance(AFragment& fragment) = 0;
    virtual LightInstance* CreateLightInstance(UString* type) = 0;
    virtual TextureInstance* CreateTextureInstance(int width, int height) = 0;
    /// Gives an object made through this device a text for tools that show the
    /// device's objects; a device that shows none ignores it.
    virtual void SetDebugLabel(const void* /*object*/, const char* /*label*/) {}

protected:
    ~AVirtualDevice() override;
};

/// Pins the layouts that the device layer, the library, modules and hosts
/// each compile: every class is its vtable pointer, if any, then its fields.
struct DeviceLayout {
    static_assert(sizeof(void*) == 8, "the shared layout is that of 64-bit code");
    KEL_BEGIN_OFFSET_CHECKS
    static_assert(offsetof(Effect, mName) == 0 && sizeof(Effect) == 8, "Effect layout");
    static_assert(offsetof(EffectInstance, mEffect) == 8 && sizeof(EffectInstance) == 16, "EffectInstance layout");
    static_assert(offsetof(BasicMaterialEffectInstance, mUseIBL) == 16 && sizeof(BasicMaterialEffectInstance) == 24,
                  "BasicMaterialEffectInstance layout");
    static_assert(offsetof(AFragment, mName) == 8 && sizeof(AFragment) == 16, "AFragment layout");
    static_assert(offsetof(AFragmentInstance, mFragment) == 8 && sizeof(AFragmentInstance) == 16,
                  "AFragmentInstance layout");
    static_assert(offsetof(LightInstance, mType) == 8 && sizeof(LightInstance) == 16, "LightInstance layout");
    static_assert(offsetof(TextureInstance, mWidth) == 32 && offsetof(TextureInstance, mHeight) == 36 &&
                      sizeof(TextureInstance) == 40,
                  "TextureInstance layout");
    KEL_END_OFFSET_CHECKS
    static_assert(sizeof(ProceduralTextureData) == 8 && sizeof(IReferenceCounted) == 8 && sizeof(AVirtualDevice) == 8,
                  "interfaces are their vtable pointer");
};

} // namespace Devices
} // namespace Kel

KEL_END_PACKING

// The translator's settings record. Hosts compile against it and translation
// modules receive it by reference, so member order and widths are interface.
#pragma once
#include <cstddef>
#include <cstdint>

#include "KelSorn/platform/core/Units.h"
#include "KelSorn/platform/objects/KString.h"
#include "KelSorn/platform/objects/Vec3.h"
#include "KelSorn/Export.h"

KEL_BEGIN_PACKING

namespace Kel {
namespace Sorn {

/// Texture resolution preset; only translation modules interpret it.
enum _ETextureResolution : std::int32_t {
    eTextureResolutionDefault = 0,
    eTextureResolutionLow = 1,
    eTextureResolutionMedium = 2,
    eTextureResolutionHigh = 3,
};

static_assert(sizeof(_ETextureResolution) == 4, "_ETextureResolution is 32 bits wide");

/// Every translation reads these at the moment of its call. Setters never
/// report; a value a setter rule rejects is dropped and the old one stays.
class SORN_API TranslationOptions {
public:
    TranslationOptions();

    // A record a host makes with new is allocated in this library (from the
    // object model's allocator), and delete, which runs the destructor the
    // library emits, frees it there, whatever C runtime or global operator new
    // the host has. No block left: null and no record; nothing is thrown.
    // Placement new is ::new.
    static void* KEL_CDECL operator new(std::size_t size) noexcept;
    static void* KEL_CDECL operator new[](std::size_t size) noexcept;
    static void KEL_CDECL operator delete(void* block) noexcept;
    static void KEL_CDECL operator delete[](void* block) noexcept;

    // Modules call the virtual operations by slot: keep this order.
    /// Writes the texture domain: first vector, then second. Defaults to (1,1,1), (-1,-1,-1).
    virtual void GetTextureDomain(Kel::vec3<float>& first, Kel::vec3<float>& second) const;
    /// Stores any pair unchanged, first vector first.
    virtual void SetTextureDomain(const Kel::vec3<float>& first, const Kel::vec3<float>& second);
    virtual ~TranslationOptions();

    /// Defaults to false; passed to the light function and the toolkit's light.
    bool UseFallback() const;
    void UseFallback(bool value);
    /// Defaults to false.
    bool UseExtraLights() const;
    void UseExtraLights(bool value);
    /// Defaults to false.
    bool UseTwoSidedLighting() const;
    void UseTwoSidedLighting(bool value);
    /// Defaults to the unit of value 0x2001.
    qor::IDesignPropertyUnits::teType SceneUnit() const;
    void SceneUnit(qor::IDesignPropertyUnits::teType value);
    /// Defaults to false.
    bool UseLODTexture() const;
    void UseLODTexture(bool value);
    /// Defaults to 1024; values below 16 are dropped.
    int MaxTextureDimension() const;
    void MaxTextureDimension(int value);
    /// Defaults to 512; values below 16 are dropped.
    int ProceduralTextureSize() const;
    void ProceduralTextureSize(int value);
    /// Defaults to false.
    bool UseVertexColors() const;
    void UseVertexColors(bool value);
    /// Defaults to the empty text. The getter answers a copy.
    Kel::Objects::KString FragmentLibraryPath() const;
    void FragmentLibraryPath(const Kel::Objects::KString& value);
    /// Defaults to false; when on, no procedural texture map is lent and
    /// generated textures keep their procedural data.
    bool OnDemandTextures() const;
    void OnDemandTextures(bool value);
    /// Defaults to 16; any value is stored, 0 and negative ones included.
    int MinProceduralTextureDPI() const;
    void MinProceduralTextureDPI(int value);
    /// Defaults to false.
    bool DisableTransformations() const;
    void DisableTransformations(bool value);
    /// Defaults to true.
    bool CutoutIsTransparent() const;
    void CutoutIsTransparent(bool value);
    /// Defaults to false; when on, materials and lights also go to the ray-tracing toolkit.
    bool UseTarvo() const;
    void UseTarvo(bool value);
    /// Defaults to false.
    bool UseAverageDiffuseColor() const;
    void UseAverageDiffuseColor(bool value);
    /// Defaults to true; when on, stock basic materials get image-based lighting.
    bool ReflectionEnabled() const;
    void ReflectionEnabled(bool value);
    /// Defaults to true.
    bool HighlightEnabled() const;
    void HighlightEnabled(bool value);
    /// Defaults to true.
    bool BumpEnabled() const;
    void BumpEnabled(bool value);
    /// Defaults to eTextureResolutionDefault (0).
    _ETextureResolution TextureResolution() const;
    void TextureResolution(_ETextureResolution value);
    /// Defaults to 1.0; only values greater than 0 are stored (not 0, -0, negatives or NaN).
    float PhotometricScale() const;
    void PhotometricScale(float value);

private:
    TranslationOptions(const TranslationOptions&) = delete;
    TranslationOptions& operator=(const TranslationOptions&) = delete;

    bool mUseFallback;
    bool mUseExtraLights;
    bool mUseTwoSidedLighting;
    qor::IDesignPropertyUnits::teType mSceneUnit;
    bool mUseLODTexture;
    std::int32_t mMaxTextureDimension;   // never below 16
    std::int32_t mProceduralTextureSize; // never below 16
    bool mUseVertexColors;
    Kel::Objects::KString mFragmentLibraryPath; // owned
    bool mOnDemandTextures;
    Kel::vec3<float> mTextureDomainFirst;
    Kel::vec3<float> mTextureDomainSecond;
    std::int32_t mMinProceduralTextureDPI;
    bool mDisableTransformations;
    bool mCutoutIsTransparent;
    bool mUseTarvo;
    bool mUseAverageDiffuseColor;
    bool mReflectionEnabled;
    bool mHighlightEnabled;
    bool mBumpEnabled;
    _ETextureResolution mTextureResolution;
    float mPhotometricScale; // always > 0

    friend struct TranslationOptionsLayout;
};

/// Pins the record's layout, which modules read directly and hosts compile
/// against: the vtable pointer, then every setting at its offset, 96 bytes.
struct TranslationOptionsLayout {
    using T = TranslationOptions;
    KEL_BEGIN_OFFSET_CHECKS
    static_assert(offsetof(T, mUseFallback) == 8 && offsetof(T, mUseExtraLights) == 9 &&
                      offsetof(T, mUseTwoSidedLighting) == 10 && offsetof(T, mSceneUnit) == 12 &&
                      offsetof(T, mUseLODTexture) == 16 && offsetof(T, mMaxTextureDimension) == 20 &&
                      offsetof(T, mProceduralTextureSize) == 24 && offsetof(T, mUseVertexColors) == 28 &&
                      offsetof(T, mFragmentLibraryPath) == 32 && offsetof(T, mOnDemandTextures) == 48 &&
                      offsetof(T, mTextureDomainFirst) == 52 && offsetof(T, mTextureDomainSecond) == 64 &&
                      offsetof(T, mMinProceduralTextureDPI) == 76 && offsetof(T, mDisableTransformations) == 80 &&
                      offsetof(T, mCutoutIsTransparent) == 81 && offsetof(T, mUseTarvo) == 82 &&
                      offsetof(T, mUseAverageDiffuseColor) == 83 && offsetof(T, mReflectionEnabled) == 84 &&
                      offsetof(T, mHighlightEnabled) == 85 && offsetof(T, mBumpEnabled) == 86 &&
                      offsetof(T, mTextureResolution) == 88 && offsetof(T, mPhotometricScale) == 92 &&
                      sizeof(T) == 96,
                  "TranslationOptions layout");
    KEL_END_OFFSET_CHECKS
    static_assert(sizeof(T::mSceneUnit) == 4 && sizeof(T::mTextureResolution) == 4 &&
                      sizeof(T::mPhotometricScale) == 4 && sizeof(T::mMaxTextureDimension) == 4 &&
                      sizeof(T::mUseFallback) == 1,
                  "setting widths");
};

} // namespace Sorn
} // namespace Kel

KEL_END_PACKING

/*
 * Holds the defaults of a translation's settings and the rules by which new values are taken. The
 * constructor fills in a complete record, so each getter has a value to answer before a host sets
 * anything. Most setters store what they are given; the two texture sizes and the photometric
 * scale test the value first and keep the old one if it fails. Records made with new take their
 * block from the object model's allocator and return it there.
 */
#include "KelSorn/options/TranslationOptions.h"

#include <cstddef>

#include "KelSorn/platform/objects/Allocator.h"

namespace Kel {
namespace Sorn {

namespace {
// Inclusive lower bound shared by both texture size setters: 16 is stored, 15 is dropped.
constexpr int kMinTextureSize = 16;
}

// Being noexcept makes the new expression test the result for null and skip the constructor,
// rather than build a record at address zero.
void* TranslationOptions::operator new(std::size_t size) noexcept
{
    return ::operator new(size, Objects::ObjModel::mDefaultAllocator);
}
void* TranslationOptions::operator new[](std::size_t size) noexcept
{
    return ::operator new[](size, Objects::ObjModel::mDefaultAllocator);
}
void TranslationOptions::operator delete(void* block) noexcept { Objects::KelFree(block); }
void TranslationOptions::operator delete[](void* block) noexcept { Objects::KelFree(block); }

// These initializers bypass the setters, so a changed default must itself keep their rules: sizes
// of at least 16 and a scale above 0.
TranslationOptions::TranslationOptions()
    : mUseFallback(false),
      mUseExtraLights(false),
      mUseTwoSidedLighting(false),
      mSceneUnit(qor::IDesignPropertyUnits::eMillimeters),
      mUseLODTexture(false),
      mMaxTextureDimension(1024),
      mProceduralTextureSize(512),
      mUseVertexColors(false),
      mFragmentLibraryPath(L""),
      mOnDemandTextures(false),
      mTextureDomainFirst{1.0f, 1.0f, 1.0f},
      mTextureDomainSecond{-1.0f, -1.0f, -1.0f},
      mMinProceduralTextureDPI(16),
      mDisableTransformations(false),
      mCutoutIsTransparent(true),
      mUseTarvo(false),
      mUseAverageDiffuseColor(false),
      mReflectionEnabled(true),
      mHighlightEnabled(true),
      mBumpEnabled(true),
      mTextureResolution(eTextureResolutionDefault),
      mPhotometricScale(1.0f)
{
}

TranslationOptions::~TranslationOptions() = default;

void TranslationOptions::GetTextureDomain(Kel::vec3<float>& first, Kel::vec3<float>& second) const
{
    first = mTextureDomainFirst;
    second = mTextureDomainSecond;
}

// The pair is not sorted or compared: the defaults already have first above second in each
// component, so code here must not assume a minimum and a maximum.
void TranslationOptions::SetTextureDomain(const Kel::vec3<float>& first, const Kel::vec3<float>& second)
{
    mTextureDomainFirst = first;
    mTextureDomainSecond = second;
}

// Defines the getter and setter overloads of a setting that takes any value. The field is found by
// pasting, so UseTarvo needs a member named mUseTarvo; a setting with a rule is written out by
// hand instead.
#define SORN_PLAIN_SETTING(Type, Name)                                                                                 \
    Type TranslationOptions::Name() const { return m##Name; }                                                         \
    void TranslationOptions::Name(Type value) { m##Name = value; }

SORN_PLAIN_SETTING(bool, UseFallback)
SORN_PLAIN_SETTING(bool, UseExtraLights)
SORN_PLAIN_SETTING(bool, UseTwoSidedLighting)
SORN_PLAIN_SETTING(qor::IDesignPropertyUnits::teType, SceneUnit)
SORN_PLAIN_SETTING(bool, UseLODTexture)
SORN_PLAIN_SETTING(bool, UseVertexColors)
SORN_PLAIN_SETTING(bool, OnDemandTextures)
SORN_PLAIN_SETTING(int, MinProceduralTextureDPI)
SORN_PLAIN_SETTING(bool, DisableTransformations)
SORN_PLAIN_SETTING(bool, CutoutIsTransparent)
SORN_PLAIN_SETTING(bool, UseTarvo)
SORN_PLAIN_SETTING(bool, UseAverageDiffuseColor)
SORN_PLAIN_SETTING(bool, ReflectionEnabled)
SORN_PLAIN_SETTING(bool, HighlightEnabled)
SORN_PLAIN_SETTING(bool, BumpEnabled)
SORN_PLAIN_SETTING(_ETextureResolution, TextureResolution)

#undef SORN_PLAIN_SETTING

int TranslationOptions::MaxTextureDimension() const { return mMaxTextureDimension; }

void TranslationOptions::MaxTextureDimension(int value)
{
    if (value >= kMinTextureSize)
        mMaxTextureDimension = value;
}

int TranslationOptions::ProceduralTextureSize() const { return mProceduralTextureSize; }

void TranslationOptions::ProceduralTextureSize(int value)
{
    if (value >= kMinTextureSize)
        mProceduralTextureSize = value;
}

Kel::Objects::KString TranslationOptions::FragmentLibraryPath() const { return mFragmentLibraryPath; }

void TranslationOptions::FragmentLibraryPath(const Kel::Objects::KString& value) { mFragmentLibraryPath = value; }

float TranslationOptions::PhotometricScale() const { return mPhotometricScale; }

void TranslationOptions::PhotometricScale(float value)
{
    // Keep the test in this form: an early return on value <= 0 would let NaN through, since that
    // comparison is false too.
    if (value > 0.0f) // false for NaN, 0 and -0
        mPhotometricScale = value;
}

} // namespace Sorn
} // namespace Kel

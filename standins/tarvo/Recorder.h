// What the stand-in ray-tracing toolkit was handed, and what it answers: tests
// link the toolkit directly and read its record through this header.
#pragma once
#include "KelSorn/platform/core/UTF8String.h"
#include "KelSorn/platform/core/Units.h"
#include "KelSorn/platform/tarvo/Toolkit.h"

namespace Kel {
namespace Tarvo {
namespace Recorder {

/// The map values a material call records, at most.
constexpr int kRecordedTextureValues = 64;

/// The arguments of one TarvoToolkit::TranslateMirelMaterial call.
struct MaterialCall {
    const norvane::platform::assets::IAssetInstance* asset = nullptr;
    norvane::platform::core::string::UTF8String tag;
    qor::IDesignPropertyUnits::teType unit = qor::IDesignPropertyUnits::eUnitless;
    float photometricScale = 0.0f;
    ProceduralTextureMap* textures = nullptr;
    int textureBuckets = -1; // the map's bucket count at the call; -1 without a map
    int textureCount = 0;    // the map's values, read by index at the call; the first of them in textureValues
    Devices::TextureInstance* textureValues[kRecordedTextureValues] = {};
};

/// The arguments of one TarvoToolkit::RegisterMirelEffect call.
struct RegisterCall {
    Devices::EffectInstance* effect = nullptr;
    TarvoShaderInterface::AMaterial* material = nullptr;
};

/// The arguments of one TranslateMirelLight call.
struct LightCall {
    const norvane::platform::assets::IAssetInstance* asset = nullptr;
    Devices::LightInstance* light = nullptr;
    norvane::platform::core::string::UTF8String key;
    qor::IDesignPropertyUnits::teType unit = qor::IDesignPropertyUnits::eUnitless;
    float photometricScale = 0.0f;
    bool fallback = false;
};

/// Call counts since the last Reset, with the arguments of the latest call of each kind.
struct Record {
    int deviceCalls = 0;
    int materialCalls = 0;
    int registerCalls = 0;
    int lightCalls = 0;
    MaterialCall material;
    RegisterCall registration;
    LightCall light;
};

/// The toolkit's four functions, for ThrowFrom.
enum class Function { kNone, kDevice, kTranslateMaterial, kRegisterEffect, kTranslateLight };

/// A copy of the record; safe to take while other threads call the toolkit.
KELTARVO_API Record Recorded();
/// Clears the record and restores the default answers.
KELTARVO_API void Reset();

/// Whether TarvoToolkit::Device() answers RenderDeviceAnswer() or null. Defaults to true.
KELTARVO_API void AnswerDevice(bool answer);
/// Whether TranslateMirelMaterial answers MaterialAnswer() or null. Defaults to true.
KELTARVO_API void AnswerMaterial(bool answer);

/// Makes function throw std::runtime_error once it has recorded its call, as a
/// toolkit written elsewhere may. Defaults to kNone: nothing throws.
KELTARVO_API void ThrowFrom(Function function);

/// The render device Device() answers while it answers one.
KELTARVO_API RenderDevice* RenderDeviceAnswer();
/// The material TranslateMirelMaterial answers while it answers one.
KELTARVO_API TarvoShaderInterface::AMaterial* MaterialAnswer();

} // namespace Recorder
} // namespace Tarvo
} // namespace Kel

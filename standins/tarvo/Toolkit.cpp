// The stand-in ray-tracing toolkit: it renders nothing, records every call and
// answers what the test asked for.
#include "KelSorn/platform/tarvo/Toolkit.h"

#include <mutex>
#include <stdexcept>

#include "KelSorn/containers/TextureMapRecording.h"
#include "KelSorn/platform/core/UTF8String.h"
#include "standins/tarvo/Recorder.h"

namespace Kel {
namespace Tarvo {

// An empty class is enough: the code below only hands out the address of one static object and
// never looks inside it.
class RenderDevice {};

namespace TarvoShaderInterface {
class AMaterial {};
} // namespace TarvoShaderInterface

namespace {

RenderDevice gRenderDevice;
TarvoShaderInterface::AMaterial gMaterial;

std::mutex gMutex; // guards everything below
Recorder::Record gRecord;
bool gAnswerDevice = true;
bool gAnswerMaterial = true;
Recorder::Function gThrowFrom = Recorder::Function::kNone;

// Called with gMutex held, after the call is recorded.
void ThrowIfAsked(Recorder::Function function)
{
    // The choice stays set after a throw, so the same function throws on each further call until
    // ThrowFrom or Reset changes it. No toolkit function passes kNone, which is why that value
    // matches nothing.
    if (gThrowFrom == function)
        throw std::runtime_error("the toolkit was asked to throw");
}

} // namespace

// Built also without the material functions or without the light function, as
// a toolkit that serves one kind only, and without the material registration
// alone, as one whose materials cannot be used.
#if !defined(SORN_TARVO_WITHOUT_MATERIALS)
RenderDevice* TarvoToolkit::Device()
{
    // Held until the function returns, so the count, the throw and the answer come from one state.
    // A throw unwinds through the guard and unlocks gMutex, so the next call does not block.
    std::lock_guard<std::mutex> lock(gMutex);
    ++gRecord.deviceCalls;
    // Counting comes first, so a test still finds the call in the record after catching the
    // exception.
    ThrowIfAsked(Recorder::Function::kDevice);
    return gAnswerDevice ? &gRenderDevice : nullptr;
}

TarvoShaderInterface::AMaterial* TarvoToolkit::TranslateMirelMaterial(norvane::platform::assets::IAssetInstance& asset,
                                                                       norvane::platform::core::string::UTF8String& tag,
                                                                       qor::IDesignPropertyUnits::teType unit,
                                                                       float photometricScale,
                                                                       ProceduralTextureMap* textures)
{
    std::lock_guard<std::mutex> lock(gMutex);
    ++gRecord.materialCalls;
    // Kept as a bare address, like textures below: good for comparing, but the record does not
    // keep the object alive.
    gRecord.material.asset = &asset;
    gRecord.material.tag = tag.value();
    gRecord.material.unit = unit;
    gRecord.material.photometricScale = photometricScale;
    gRecord.material.textures = textures;
    gRecord.material.textureBuckets = textures ? textures->mBucketCount : -1;
    // The record is reused from call to call, so the count must restart or new values would land
    // behind the old ones. Entries at or past the new count may still hold an earlier call's
    // pointers; only those below it belong to this call.
    gRecord.material.textureCount = 0;
    if (textures)
        Objects::VisitInIndexOrder(*textures, [](Devices::TextureInstance* value) {
            Recorder::MaterialCall& call = gRecord.material;
            if (call.textureCount < Recorder::kRecordedTextureValues)
                call.textureValues[call.textureCount] = value;
            // Counts on past the array's end: a map of 70 values gives textureCount 70 with the
            // first 64 stored, so readers must stop at kRecordedTextureValues.
            ++call.textureCount;
        });
    ThrowIfAsked(Recorder::Function::kTranslateMaterial);
    return gAnswerMaterial ? &gMaterial : nullptr;
}
#endif

#if !defined(SORN_TARVO_WITHOUT_MATERIALS) && !defined(SORN_TARVO_WITHOUT_REGISTRATION)
void TarvoToolkit::RegisterMirelEffect(Devices::EffectInstance* effect, TarvoShaderInterface::AMaterial* material)
{
    std::lock_guard<std::mutex> lock(gMutex);
    ++gRecord.registerCalls;
    gRecord.registration.effect = effect;
    gRecord.registration.material = material;
    ThrowIfAsked(Recorder::Function::kRegisterEffect);
}
#endif

#if !defined(SORN_TARVO_WITHOUT_LIGHT)
void TranslateMirelLight(norvane::platform::assets::IAssetInstance& asset, Devices::LightInstance* light,
                         norvane::platform::core::string::UTF8String& key, qor::IDesignPropertyUnits::teType unit,
                         float photometricScale, bool fallback)
{
    std::lock_guard<std::mutex> lock(gMutex);
    ++gRecord.lightCalls;
    gRecord.light.asset = &asset;
    gRecord.light.light = light;
    gRecord.light.key = key.value();
    gRecord.light.unit = unit;
    gRecord.light.photometricScale = photometricScale;
    gRecord.light.fallback = fallback;
    ThrowIfAsked(Recorder::Function::kTranslateLight);
}
#endif

namespace Recorder {

Record Recorded()
{
    // The returned copy is made before the guard unlocks, so it never mixes two calls.
    std::lock_guard<std::mutex> lock(gMutex);
    return gRecord;
}

void Reset()
{
    std::lock_guard<std::mutex> lock(gMutex);
    // A fresh Record also brings back the "no call yet" marks, such as textureBuckets at -1, and
    // empties textureValues.
    gRecord = Record();
    gAnswerDevice = true;
    gAnswerMaterial = true;
    gThrowFrom = Function::kNone;
}

void ThrowFrom(Function function)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gThrowFrom = function;
}

void AnswerDevice(bool answer)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gAnswerDevice = answer;
}

void AnswerMaterial(bool answer)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gAnswerMaterial = answer;
}

// Needs no lock, as the address never changes; it is the same while Device() answers null.
RenderDevice* RenderDeviceAnswer() { return &gRenderDevice; }
TarvoShaderInterface::AMaterial* MaterialAnswer() { return &gMaterial; }

} // namespace Recorder

} // namespace Tarvo
} // namespace Kel

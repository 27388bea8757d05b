// A translation module for tests. One source builds every variant; the
// SORN_PLUGIN_* defines leave entry points out or change their answers.
#if defined(SORN_PLUGIN_EXITS_IN)
#include <pthread.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "KelSorn/containers/TextureMapRecording.h"
#include "KelSorn/modules/ModuleEntryPoints.h"
#include "KelSorn/platform/devices/Device.h"
#include "KelSorn/platform/objects/UString.h"
#include "tests/support/Probe.h"

using namespace Kel;
using namespace Kel::Sorn;
using Kel::Tarvo::ProceduralTextureMap;
using norvane::platform::assets::IAssetInstance;
using SornTest::Call;
using SornTest::Probe;

namespace {

// The one entry point or translation function that throws in this variant
// (SORN_PLUGIN_THROWS_IN names it), or that ends its thread with pthread_exit,
// which unwinds the thread's stack (SORN_PLUGIN_EXITS_IN, glibc only).
enum class Place {
    // Stands for no failure at all: no call passes it to FailIn, so a variant that sets neither
    // define never matches.
    Nowhere,
    Initialize,
    MaterialGetter,
    EnvironmentSceneGetter,
    EnvironmentReflectionGetter,
    LightGetter,
    SceneEffectGetter,
    Lend,     // SetProceduralTextureMap with a map, after taking it
    TakeBack, // SetProceduralTextureMap with null, after letting go
    Material, // after recording its textures in the lent map
    EnvironmentScene,
    EnvironmentReflection,
    Light,
    SceneEffect,
};
#if defined(SORN_PLUGIN_THROWS_IN)
// The define is pasted in as an enumerator's name, so SORN_PLUGIN_THROWS_IN=Light yields
// Place::Light, and a word that is not in Place stops the build.
constexpr Place kThrowingPlace = Place::SORN_PLUGIN_THROWS_IN;
#else
constexpr Place kThrowingPlace = Place::Nowhere;
#endif
#if defined(SORN_PLUGIN_EXITS_IN)
// Needs no Nowhere fallback, because the one use, in FailIn, is compiled under the same define.
constexpr Place kExitingPlace = Place::SORN_PLUGIN_EXITS_IN;
#endif

// A type of the module's own, as a peer's exception would be.
struct ModuleFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Returns quietly unless this variant chose the place. Some callers hold the probe's mutex here;
// their lock_guard releases it while the stack unwinds, for the exception and for pthread_exit
// alike, so later calls can still lock it.
void FailIn(Place place)
{
    if (place == kThrowingPlace)
        throw ModuleFault("the test module throws here");
#if defined(SORN_PLUGIN_EXITS_IN)
    if (place == kExitingPlace)
        pthread_exit(nullptr);
#endif
}

// Turns each char into one wchar_t without decoding, which suits ASCII names; a multi-byte
// character would come out as several wide ones.
std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Records the getter's call; the getter of place fails once it is recorded.
bool Answers(Kind kind, const char* key, Place place)
{
    Probe& probe = Probe::Get();
    std::lock_guard<std::mutex> lock(probe.mutex);
    // The null check has to come first, since a std::string cannot be built from a null pointer.
    probe.getterKeys[kind].push_back(key ? key : "<null>");
    probe.events.push_back("getter");
    FailIn(place);
    // Read under the same lock as the log entries. When answerAllKeys is set for the kind, the key
    // itself no longer matters.
    return probe.answerAllKeys[kind] || probe.answeredKeys[kind].count(key ? key : "");
}

// Logs a translation that got as far as making its object, and hands that object back. The
// caller's argument creates the object before Record is entered, so the device is never called
// under the probe's mutex from here.
template <class Result>
Result* Record(Call call, Result* made)
{
    Probe& probe = Probe::Get();
    std::lock_guard<std::mutex> lock(probe.mutex);
    // returnNull changes the answer, not the work: the object exists by now. The logged result is
    // the pointer actually returned, null included.
    Result* result = probe.returnNull[call.kind] ? nullptr : made;
    call.result = result;
    probe.calls.push_back(call);
    probe.events.push_back("function");
    return result;
}

// The map the translator lent, as a module holds it between the two hook calls
// (per thread: each translation runs on the thread of its translator).
thread_local ProceduralTextureMap* gHeldMap = nullptr;

// Variants without a getter leave its translation function unused.
[[maybe_unused]] Devices::EffectInstance* TranslateMaterial(Devices::AVirtualDevice& device, IAssetInstance& asset,
                                                            TranslationOptions& options)
{
    Probe& probe = Probe::Get();
    // Runs before any lock is taken, so the callback may use the probe's mutex itself, which is
    // not recursive. The callback is read without the lock too, so it must be in place before
    // translations start on other threads.
    if (probe.onMaterialCall)
        probe.onMaterialCall();
    std::vector<const void*> textureAssets;
    std::wstring effectName;
    {
        // Copies what the loop needs and lets go of the mutex at the end of this block; holding it
        // further would deadlock at the lock inside the loop.
        std::lock_guard<std::mutex> lock(probe.mutex);
        textureAssets = probe.textureAssets;
        effectName = Widen(probe.effectName);
    }
    // Every key must have been stored from an IAssetInstance pointer, as the cast back from void
    // relies on it. A key listed twice gets two textures.
    for (const void* key : textureAssets) {
        Devices::TextureInstance* texture = device.CreateTextureInstance(64, 64);
        texture->AddAttachment(Devices::ProceduralTextureData::InterfaceID(), new Devices::ProceduralTextureData);
        // Without a lent map on this thread the texture is still made and listed in texturesMade,
        // but recorded in no map.
        if (gHeldMap)
            Objects::RecordTexture(*gHeldMap, static_cast<const IAssetInstance*>(key), texture);
        std::lock_guard<std::mutex> lock(probe.mutex);
        probe.texturesMade.push_back(texture);
    }
    // Comes after the loop, so a failure here leaves the textures in the map and in texturesMade,
    // while no effect instance is made and no call is logged.
    FailIn(Place::Material);
    Devices::Effect* effect = device.GetEffect(Objects::Intern(effectName.c_str()));
    // The held map goes into the log entry, which shows whether this thread had one on loan during
    // the translation.
    return Record(Call{Kind::Material, &device, &asset, &options, false, 0, nullptr, gHeldMap},
                  device.CreateEffectInstance(*effect));
}

[[maybe_unused]] Devices::AFragment* TranslateEnvironmentScene(Devices::AVirtualDevice& device, IAssetInstance& asset,
                                                               bool flag, TranslationOptions& options)
{
    // Fails before anything is created or logged, unlike the material function, which has made its
    // textures by then.
    FailIn(Place::EnvironmentScene);
    return Record(Call{Kind::EnvironmentScene, &device, &asset, &options, flag, 0, nullptr, nullptr},
                  device.CreateFragment(Objects::Intern(L"EnvironmentScene")));
}

[[maybe_unused]] Devices::AFragmentInstance* TranslateEnvironmentReflection(Devices::AVirtualDevice& device,
                                                                            IAssetInstance& asset, Unit unit)
{
    FailIn(Place::EnvironmentReflection);
    Devices::AFragment* fragment = device.CreateFragment(Objects::Intern(L"EnvironmentReflection"));
    // This signature carries no options and no flag, so the entry holds null and false in their
    // places; the unit is logged as it came.
    return Record(Call{Kind::EnvironmentReflection, &device, &asset, nullptr, false, unit, nullptr, nullptr},
                  device.CreateFragmentInstance(*fragment));
}

[[maybe_unused]] Devices::LightInstance* TranslateLight(Devices::AVirtualDevice& device, IAssetInstance& asset,
                                                        Unit unit, bool fallback)
{
    Probe& probe = Probe::Get();
    // Called ahead of FailIn, so the callback runs even in the variant whose light function fails.
    if (probe.onLightCall)
        probe.onLightCall();
    FailIn(Place::Light);
    // The fallback argument is logged in the field that holds the flag of an environment scene.
    return Record(Call{Kind::Light, &device, &asset, nullptr, fallback, unit, nullptr, nullptr},
                  device.CreateLightInstance(Objects::Intern(L"Point")));
}

[[maybe_unused]] Devices::AFragment* TranslateSceneEffect(Devices::AVirtualDevice& device, IAssetInstance& asset,
                                                          TranslationOptions& options)
{
    FailIn(Place::SceneEffect);
    return Record(Call{Kind::SceneEffect, &device, &asset, &options, false, 0, nullptr, nullptr},
                  device.CreateFragment(Objects::Intern(L"SceneEffect")));
}

} // namespace

// Each of these is left unresolved when the module is loaded: a symbol no
// library defines, or one whose library is not beside the module.
#if defined(SORN_PLUGIN_UNRESOLVED_SYMBOL)
extern "C" bool SornTestSymbolThatNoLibraryDefines();
#elif defined(SORN_PLUGIN_ABSENT_DEPENDENCY)
// KelInitialize holds the one use of this function, so a variant that also leaves KelInitialize
// out would not depend on the library.
extern "C" bool SornTestAbsentDependencyAnswer();
#endif

#if !defined(SORN_PLUGIN_NO_INITIALIZE)
KELMIREL_ENTRY bool KelInitialize()
{
#if defined(SORN_PLUGIN_UNRESOLVED_SYMBOL)
    // The call is what makes the module need the symbol; the declaration alone would leave no
    // reference to resolve.
    if (!SornTestSymbolThatNoLibraryDefines())
        return false;
#elif defined(SORN_PLUGIN_ABSENT_DEPENDENCY)
    if (!SornTestAbsentDependencyAnswer())
        return false;
#endif
    // A child process (the sample host) reports its calls through a file the test names.
    if (const char* record = std::getenv("SORN_TEST_INIT_RECORD")) {
        // Opened for appending, so two initializations leave two lines. A file that cannot be
        // opened is passed over and does not fail the initialization.
        if (std::FILE* file = std::fopen(record, "a")) {
            std::fputs("KelInitialize\n", file);
            std::fclose(file);
        }
    }
    Probe& probe = Probe::Get();
    // Called before the lock, so the callback can wait or use the probe without blocking other
    // threads on the mutex.
    if (probe.onInitialize)
        probe.onInitialize();
    std::lock_guard<std::mutex> lock(probe.mutex);
    // Counted before FailIn and before the answer, so an initialization that throws or returns
    // false still shows up as a call.
    ++probe.initializeCalls;
    probe.events.push_back("init");
    FailIn(Place::Initialize);
#if defined(SORN_PLUGIN_INITIALIZE_FAILS)
    return false;
#else
    return true;
#endif
}
#endif

#if !defined(SORN_PLUGIN_NO_MATERIAL_GETTER)
KELMIREL_ENTRY MaterialTranslationFunction GetMaterialTranslationFunction(const char* key)
{
    // One function serves all keys of a kind; the key just decides whether it is handed out.
    // Nothing is remembered between calls, so a change in the probe shows at the next one.
    return Answers(Kind::Material, key, Place::MaterialGetter) ? &TranslateMaterial : nullptr;
}
#endif

#if !defined(SORN_PLUGIN_NO_ENVIRONMENT_SCENE_GETTER)
KELMIREL_ENTRY EnvironmentSceneTranslationFunction GetEnvironmentSceneTranslationFunction(const char* key)
{
    return Answers(Kind::EnvironmentScene, key, Place::EnvironmentSceneGetter) ? &TranslateEnvironmentScene
                                                                                     : nullptr;
}
#endif

#if !defined(SORN_PLUGIN_NO_ENVIRONMENT_REFLECTION_GETTER)
KELMIREL_ENTRY EnvironmentReflectionTranslationFunction GetEnvironmentReflectionTranslationFunction(const char* key)
{
    return Answers(Kind::EnvironmentReflection, key, Place::EnvironmentReflectionGetter)
               ? &TranslateEnvironmentReflection
               : nullptr;
}
#endif

#if !defined(SORN_PLUGIN_NO_LIGHT_GETTER)
KELMIREL_ENTRY LightTranslationFunction GetLightTranslationFunction(const char* key)
{
    return Answers(Kind::Light, key, Place::LightGetter) ? &TranslateLight : nullptr;
}
#endif

#if !defined(SORN_PLUGIN_NO_SCENE_EFFECT_GETTER)
KELMIREL_ENTRY SceneEffectTranslationFunction GetSceneEffectTranslationFunction(const char* key)
{
    return Answers(Kind::SceneEffect, key, Place::SceneEffectGetter) ? &TranslateSceneEffect : nullptr;
}
#endif

#if !defined(SORN_PLUGIN_NO_HOOK)
KELMIREL_ENTRY void SetProceduralTextureMap(ProceduralTextureMap* map)
{
    // Stored before anything can fail: after a throw at Lend this thread still holds the map until
    // the hook is called with null, and after one at TakeBack it has already let go.
    gHeldMap = map;
    Probe& probe = Probe::Get();
    // Runs before the map is inspected, so whatever the callback does to the map shows in the
    // numbers taken below.
    if (probe.onHook)
        probe.onHook(map);
    // The -1 values mean that no map came, which keeps a null call apart from a map with 0 buckets
    // or 0 entries.
    SornTest::HookCall call{map, -1, -1, false};
    if (map) {
        call.buckets = map->mBucketCount;
        call.entries = map->mEntryCount;
        // Starts true and is and-ed with each bucket, so one mismatch settles it: a bucket with
        // count 1 and capacity 32 makes it false for good. A map with no buckets leaves it true.
        call.bucketsEmptyWith32 = true;
        for (int i = 0; i < map->mBucketCount; ++i)
            call.bucketsEmptyWith32 &= map->mBuckets[i].mCount == 0 && map->mBuckets[i].mCapacity == 32;
    }
    std::lock_guard<std::mutex> lock(probe.mutex);
    probe.hookCalls.push_back(call);
    probe.events.push_back(map ? "hook:map" : "hook:null");
    // Placed after the log entries, so a failing hook call is still recorded with its map and
    // event.
    FailIn(map ? Place::Lend : Place::TakeBack);
}
#endif

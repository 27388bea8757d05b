// The probe: a shared library that the test plug-ins and the tests both link,
// so plug-ins record what they received and tests steer what they answer.
#pragma once
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "KelSorn/modules/ModuleContract.h"
#include "KelSorn/platform/ApiMacros.h"

#if defined(SORNPROBE_EXPORTS)
#define SORNPROBE_API KEL_DLL_EXPORT
#else
#define SORNPROBE_API KEL_DLL_IMPORT
#endif

namespace SornTest {

using Kel::Sorn::Kind;
using Kel::Sorn::KindArray;

/// One call of a translation function, as the plug-in saw it.
struct Call {
    Kind kind;
    const void* device;
    const void* asset;
    const void* options; // null for kinds that get no options
    bool flag;           // environment scene: the caller's flag; light: UseFallback
    int unit;            // reflection and light: the scene unit
    const void* result;
    const void* heldMap; // material: the map the module held during the call
};

/// One call of the texture map hook, with the state of the map it was handed.
struct HookCall {
    const void* map;
    int buckets;             // -1 for null
    int entries;             // -1 for null
    bool bucketsEmptyWith32; // every bucket empty with room for 32 entries
};

struct SORNPROBE_API Probe {
    /// The one probe of the process.
    static Probe& Get();
    /// Back to the defaults: every getter answers every key, nothing recorded.
    void Reset();

    // Steering.
    KindArray<bool> answerAllKeys;
    KindArray<std::set<std::string>> answeredKeys; // used where answerAllKeys is off
    KindArray<bool> returnNull;                    // translation functions answer null
    std::string effectName = "Plain";               // effect of the instances the material function makes
    std::function<void()> onInitialize;             // runs inside KelInitialize, before it answers
    std::function<void()> onMaterialCall;           // runs inside the material function
    std::function<void()> onLightCall;              // runs inside the light function
    std::function<void(const void* map)> onHook;    // runs inside the texture map hook
    /// Texture assets of the material: the material function makes a texture
    /// with procedural data for each and records it in the map it holds.
    std::vector<const void*> textureAssets;

    // Recording.
    int initializeCalls = 0;
    KindArray<std::vector<std::string>> getterKeys; // every key a getter was asked for, in order
    std::vector<Call> calls;
    std::vector<std::string> events; // "init", "getter", "function", "hook" in call order
    std::vector<HookCall> hookCalls;
    std::vector<const void*> texturesMade; // TextureInstance pointers, in order
    const void* heldMap = nullptr;         // the map the module holds now

    /// Plug-ins hold this while they record, so translators on several threads may share the probe.
    std::mutex mutex;

    int GetterCalls(Kind kind) const { return static_cast<int>(getterKeys[kind].size()); }
    int FunctionCalls(Kind kind) const;
};

} // namespace SornTest

// The probe: a shared library that the test plug-ins and the tests both link,
// so plug-ins record what they received and tests steer what they answer.
#pragma once
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/ApiMacros.h"

#if defined(SORNPROBE_EXPORTS)
#define SORNPROBE_API KEL_DLL_EXPORT
#else
#define SORNPROBE_API KEL_DLL_IMPORT
#endif

namespace SornTest {

/// The five kinds of translation function.
enum Kind { kMaterial, kEnvironmentScene, kEnvironmentReflection, kLight, kSceneEffect, kKindCount };

/// One call of a translation function, as the plug-in saw it.
struct Call {
    Kind kind;
    const void* device;
    const void* asset;
    const void* options; // null for kinds that get no options
    bool flag;           // environment scene: the caller's flag; light: UseFallback
    int unit;            // reflection and light: the scene unit
    const void* result;
};

struct SORNPROBE_API Probe {
    /// The one probe of the process.
    static Probe& Get();
    /// Back to the defaults: every getter answers every key, nothing recorded.
    void Reset();

    // Steering.
    bool answerAllKeys[kKindCount];
    std::set<std::string> answeredKeys[kKindCount]; // used where answerAllKeys is off
    bool returnNull[kKindCount];                    // translation functions answer null
    std::string effectName = "Plain";               // effect of the instances the material function makes
    std::function<void()> onMaterialCall;           // runs inside the material function
    std::function<void()> onLightCall;              // runs inside the light function

    // Recording.
    int initializeCalls = 0;
    std::vector<std::string> getterKeys[kKindCount]; // every key a getter was asked for, in order
    std::vector<Call> calls;
    std::vector<std::string> events; // "init", "getter", "function", "hook" in call order
    std::vector<const void*> hookMaps;

    int GetterCalls(Kind kind) const { return static_cast<int>(getterKeys[kind].size()); }
    int FunctionCalls(Kind kind) const;
};

} // namespace SornTest

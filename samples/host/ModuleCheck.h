// The translation module as the host sees it: loaded through the device
// layer's plug-in handler, as the translator loads it, and asked through its own
// entry points, to tell why a translation yielded nothing.
#pragma once
#include <string>

#include "modules/ModuleContract.h"

namespace SornHost {

/// The five kinds of translation function.
enum class Kind { Material, EnvironmentScene, EnvironmentReflection, Light, SceneEffect };

/// "material", "environment-scene", ... as the report names a kind's function.
const char* KindName(Kind kind);

class ModuleCheck {
public:
    /// The module file in folder; nothing is loaded before the first question.
    explicit ModuleCheck(std::string folder);

    /// Empty when the module loads, initialises and has every required entry
    /// point; else why not. Loads on the first call only.
    const std::string& LoadFailure();
    /// Whether the module's getter of kind answers a function for key. False
    /// when the module does not load.
    bool HasFunction(Kind kind, const std::string& key);

private:
    std::string mFolder;
    bool mChecked = false;
    std::string mFailure;
    Kel::Sorn::MaterialGetter mMaterial = nullptr;
    Kel::Sorn::EnvironmentSceneGetter mEnvironmentScene = nullptr;
    Kel::Sorn::EnvironmentReflectionGetter mEnvironmentReflection = nullptr;
    Kel::Sorn::LightGetter mLight = nullptr;
    Kel::Sorn::SceneEffectGetter mSceneEffect = nullptr;
};

} // namespace SornHost

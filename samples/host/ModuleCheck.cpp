#include "samples/host/ModuleCheck.h"

#include <filesystem>

#include "platform/devices/PluginHandler.h"
#include "platform/objects/UString.h"

namespace SornHost {

namespace {

namespace Contract = Kel::Sorn::EntryPoint;

// The one place where a looked-up address becomes a function pointer.
template <class Entry>
Entry EntryPointAs(Kel::Devices::IPluginHandler& handler, Kel::Devices::PluginHandle plugin, const char* name)
{
    return reinterpret_cast<Entry>(handler.GetEntryPoint(plugin, name));
}

} // namespace

const char* KindName(Kind kind)
{
    switch (kind) {
    case Kind::Material:
        return "material";
    case Kind::EnvironmentScene:
        return "environment-scene";
    case Kind::EnvironmentReflection:
        return "environment-reflection";
    case Kind::Light:
        return "light";
    case Kind::SceneEffect:
        return "scene-effect";
    }
    return "";
}

ModuleCheck::ModuleCheck(std::string folder) : mFolder(std::move(folder)) {}

const std::string& ModuleCheck::LoadFailure()
{
    if (mChecked)
        return mFailure;
    mChecked = true;
    const std::string file = Kel::Sorn::kMirelModuleName;
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::u8path(mFolder) / file, error)) {
        mFailure = "there is no " + file + " in " + mFolder;
        return mFailure;
    }

    Kel::Devices::IPluginHandler& handler = *Kel::Devices::Sys::PluginHandler();
    const std::wstring wide(file.begin(), file.end());
    const Kel::Devices::PluginHandle plugin = handler.LoadPlugin(Kel::Objects::Intern(wide.c_str()));
    if (!plugin) {
        mFailure = "the plug-in handler cannot load " + file + " from " + mFolder;
        return mFailure;
    }
    const auto initialize = EntryPointAs<Kel::Sorn::KelInitializeEntry>(handler, plugin, Contract::kInitialize);
    if (!initialize) {
        mFailure = file + " has no entry point " + Contract::kInitialize;
        return mFailure;
    }
    if (!initialize()) {
        mFailure = file + " refused to initialise (" + Contract::kInitialize + " answered false)";
        return mFailure;
    }

    mMaterial = EntryPointAs<Kel::Sorn::MaterialGetter>(handler, plugin, Contract::kMaterialGetter);
    mEnvironmentScene =
        EntryPointAs<Kel::Sorn::EnvironmentSceneGetter>(handler, plugin, Contract::kEnvironmentSceneGetter);
    mEnvironmentReflection =
        EntryPointAs<Kel::Sorn::EnvironmentReflectionGetter>(handler, plugin, Contract::kEnvironmentReflectionGetter);
    mLight = EntryPointAs<Kel::Sorn::LightGetter>(handler, plugin, Contract::kLightGetter);
    mSceneEffect = EntryPointAs<Kel::Sorn::SceneEffectGetter>(handler, plugin, Contract::kSceneEffectGetter);
    const std::pair<bool, const char*> required[] = {
        {mMaterial != nullptr, Contract::kMaterialGetter},
        {mEnvironmentScene != nullptr, Contract::kEnvironmentSceneGetter},
        {mEnvironmentReflection != nullptr, Contract::kEnvironmentReflectionGetter},
        {mLight != nullptr, Contract::kLightGetter},
        {mSceneEffect != nullptr, Contract::kSceneEffectGetter},
    };
    for (const auto& [present, name] : required) {
        if (!present) {
            mFailure = file + " has no entry point " + name;
            break;
        }
    }
    return mFailure;
}

bool ModuleCheck::HasFunction(Kind kind, const std::string& key)
{
    if (!LoadFailure().empty())
        return false;
    const char* const text = key.c_str();
    switch (kind) {
    case Kind::Material:
        return mMaterial(text) != nullptr;
    case Kind::EnvironmentScene:
        return mEnvironmentScene(text) != nullptr;
    case Kind::EnvironmentReflection:
        return mEnvironmentReflection(text) != nullptr;
    case Kind::Light:
        return mLight(text) != nullptr;
    case Kind::SceneEffect:
        return mSceneEffect(text) != nullptr;
    }
    return false;
}

} // namespace SornHost

#include "modules/ModuleRegistry.h"

#include <cstring>

#include "modules/Module.h"
#include "platform/objects/OS.h"
#include "platform/objects/UString.h"

namespace Kel {
namespace Sorn {

namespace {

using Objects::ObjModel;

// The one place where a looked-up address becomes a function pointer.
template <class Entry>
Entry EntryPointAs(Devices::IPluginHandler& handler, Devices::PluginHandle plugin, const char* name)
{
    return reinterpret_cast<Entry>(handler.GetEntryPoint(plugin, name));
}

// The module's file name as interned wide text. The buffer comes from the
// object model and is freed when this goes out of scope.
class WideName {
public:
    WideName(const char* name, std::size_t length) noexcept
    {
        if (length >= static_cast<std::size_t>(-1) / sizeof(wchar_t) - 1)
            return;
        const std::size_t capacity = length + 1;
        mBuffer = static_cast<wchar_t*>(operator new(capacity * sizeof(wchar_t), ObjModel::mDefaultAllocator));
        if (!mBuffer)
            return;
        std::size_t converted = 0;
        Kel::OS::mbstowcs(&converted, mBuffer, capacity, name, length);
    }
    ~WideName() { Objects::KelFree(mBuffer); }

    WideName(const WideName&) = delete;
    WideName& operator=(const WideName&) = delete;

    /// The interned name; null when the buffer could not be had.
    Objects::UString* Intern() const { return mBuffer ? Objects::Intern(mBuffer) : nullptr; }

private:
    wchar_t* mBuffer = nullptr;
};

} // namespace

ModuleRegistry::~ModuleRegistry()
{
    for (auto& entry : mModules)
        Objects::KelDelete(entry.second);
}

Module* ModuleRegistry::GetModule(const char* fileName)
{
    return fileName ? GetModule(std::string_view(fileName, std::strlen(fileName))) : nullptr;
}

Module* ModuleRegistry::GetModule(std::string_view fileName)
{
    if (mLastName.data() && fileName == mLastName)
        return mLastModule;
    return FindOrLoad(fileName);
}

Module* ModuleRegistry::FindOrLoad(std::string_view fileName)
{
    const auto found = mModules.find(fileName);
    if (found == mModules.end())
        return Load(fileName);
    mLastName = found->first;
    mLastModule = found->second;
    return found->second;
}

Module* ModuleRegistry::Load(std::string_view fileName)
{
    Devices::IPluginHandler* const handler = Devices::Sys::PluginHandler();
    const WideName wideName(fileName.data(), fileName.size());
    Objects::UString* const name = wideName.Intern();
    if (!handler || !name)
        return nullptr;

    const Devices::PluginHandle plugin = handler->LoadPlugin(name);
    if (!plugin)
        return nullptr;

    const auto initialize = EntryPointAs<KelInitializeEntry>(*handler, plugin, EntryPoint::kInitialize);
    if (!initialize || !initialize())
        return nullptr;

    // Resolved in contract order; the first one missing ends the attempt.
    const auto material = EntryPointAs<MaterialGetter>(*handler, plugin, EntryPoint::kMaterialGetter);
    if (!material)
        return nullptr;
    const auto scene = EntryPointAs<EnvironmentSceneGetter>(*handler, plugin, EntryPoint::kEnvironmentSceneGetter);
    if (!scene)
        return nullptr;
    const auto reflection =
        EntryPointAs<EnvironmentReflectionGetter>(*handler, plugin, EntryPoint::kEnvironmentReflectionGetter);
    if (!reflection)
        return nullptr;
    const auto light = EntryPointAs<LightGetter>(*handler, plugin, EntryPoint::kLightGetter);
    if (!light)
        return nullptr;
    const auto sceneEffect = EntryPointAs<SceneEffectGetter>(*handler, plugin, EntryPoint::kSceneEffectGetter);
    if (!sceneEffect)
        return nullptr;
    const auto hook =
        EntryPointAs<SetProceduralTextureMapEntry>(*handler, plugin, EntryPoint::kSetProceduralTextureMap);

    Module* const module = new (ObjModel::mDefaultAllocator)
        Module(plugin, material, scene, reflection, light, sceneEffect, hook);
    try {
        mModules.emplace(ByteString(fileName.data(), fileName.size()), module);
    } catch (const std::bad_alloc&) {
        // Unrecorded, the record would have no owner: free it and let the next
        // request load again.
        Objects::KelDelete(module);
        return nullptr;
    }
    return module;
}

} // namespace Sorn
} // namespace Kel

#include "KelSorn/modules/ModuleRegistry.h"

#include <cstring>

#include "KelSorn/modules/Module.h"
#include "KelSorn/modules/PeerCall.h"
#include "KelSorn/os/DynamicLibrary.h"
#include "KelSorn/platform/objects/OS.h"
#include "KelSorn/platform/objects/UString.h"

namespace Kel {
namespace Sorn {

namespace {

using Objects::ObjModel;

template <class Entry>
Entry EntryPointAs(Devices::IPluginHandler& handler, Devices::PluginHandle plugin, const char* name)
{
    return Native::FunctionAt<Entry>(handler.GetEntryPoint(plugin, name));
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

// Out of line: the records' handles need the complete Module.
ModuleRegistry::ModuleRegistry() noexcept = default;
ModuleRegistry::~ModuleRegistry() = default;

Module* ModuleRegistry::GetModule(const char* fileName)
{
    return fileName ? GetModule(std::string_view(fileName, std::strlen(fileName))) : nullptr;
}

Module* ModuleRegistry::FindOrLoad(std::string_view fileName)
{
    const auto found = mModules.find(fileName);
    if (found == mModules.end())
        return Load(fileName);
    mLast.Remember(found->first, found->second.get());
    return found->second.get();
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

    // A KelInitialize that throws rejects the module as false does.
    PeerCalls peer;
    const auto initialize = EntryPointAs<KelInitializeEntry>(*handler, plugin, EntryPoint::kInitialize);
    if (!initialize || !peer(initialize))
        return nullptr;

    // Resolved in kind order; the first one missing ends the attempt.
    Module::Getters getters;
    const bool resolved = EveryKind([&](auto kind) {
        getters.At<kind>() = EntryPointAs<GetterOf<kind>>(*handler, plugin, KindContract<kind>::kGetter);
        return getters.At<kind>() != nullptr;
    });
    if (!resolved)
        return nullptr;
    const auto hook =
        EntryPointAs<SetProceduralTextureMapEntry>(*handler, plugin, EntryPoint::kSetProceduralTextureMap);

    ObjModelPtr<Module> module = MakeObjModel<Module>(plugin, getters, hook);
    try {
        // A request made from inside this load (the handler or KelInitialize
        // calling back) may have recorded the name already: that record stays
        // the only one, and this one is freed with the handle.
        return mModules.try_emplace(ByteString(fileName.data(), fileName.size()), std::move(module))
            .first->second.get();
    } catch (const std::bad_alloc&) {
        // Unrecorded, the record is freed with the handle; the next request loads again.
        return nullptr;
    }
}

} // namespace Sorn
} // namespace Kel

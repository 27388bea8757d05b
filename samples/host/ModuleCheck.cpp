#include "samples/host/ModuleCheck.h"

#include <atomic>
#include <cstring>
#include <filesystem>

#include "KelSorn/modules/PeerCall.h"
#include "KelSorn/os/DynamicLibrary.h"
#include "KelSorn/os/Unicode.h"
#include "KelSorn/platform/devices/PluginHandler.h"
#include "KelSorn/platform/objects/UString.h"
#include "standins/devices/PluginFolders.h"
#include "standins/files/UninterruptedFs.h"

namespace SornHost {

namespace {

namespace Contract = Kel::Sorn::EntryPoint;
using Kel::Sorn::GetterOf;
using Kel::Sorn::KindContract;

template <class Entry>
Entry EntryPointAs(Kel::Devices::IPluginHandler& handler, Kel::Devices::PluginHandle plugin, const char* name)
{
    return Kel::Native::FunctionAt<Entry>(handler.GetEntryPoint(plugin, name));
}

// Forwards to the built-in handler and notes whether a translator looked up the
// texture-map hook: the registry does that only after KelInitialize answered
// true and every required getter was found.
class NotingHandler final : public Kel::Devices::IPluginHandler {
public:
    Kel::Devices::PluginHandle LoadPlugin(const Kel::Objects::UString* fileName) override
    {
        tried = true;
        return Kel::Devices::Sys::BuiltInPluginHandler()->LoadPlugin(fileName);
    }

    void* GetEntryPoint(Kel::Devices::PluginHandle plugin, const char* name) override
    {
        if (name && std::strcmp(name, Contract::kSetProceduralTextureMap) == 0)
            initialised = true;
        return Kel::Devices::Sys::BuiltInPluginHandler()->GetEntryPoint(plugin, name);
    }

    std::atomic<bool> tried{false};       // a translator asked for a plug-in
    std::atomic<bool> initialised{false}; // and the registry took it
};

NotingHandler gNoting;

} // namespace

std::string KindLabel(Kind kind)
{
    // The contract's name, in lower case with its words joined by dashes.
    std::string label;
    for (const char* letter = Kel::Sorn::KindName(kind); *letter; ++letter) {
        const bool capital = *letter >= 'A' && *letter <= 'Z';
        if (capital && !label.empty())
            label += '-';
        label += capital ? static_cast<char>(*letter - 'A' + 'a') : *letter;
    }
    return label;
}

ModuleCheck::ModuleCheck(std::string folder)
    : mFolder(std::move(folder)), mPrevious(Kel::Devices::Sys::SetPluginHandler(&gNoting))
{
}

ModuleCheck::~ModuleCheck() { Kel::Devices::Sys::SetPluginHandler(mPrevious); }

const std::string& ModuleCheck::LoadFailure() const
{
    std::call_once(mDiagnosed, [this] { const_cast<ModuleCheck*>(this)->Diagnose(); });
    return mFailure;
}

void ModuleCheck::Diagnose()
{
    if (!gNoting.tried)
        return; // no translation reached the module: nothing to tell
    const bool translatorLoaded = gNoting.initialised;
    const std::string file = Kel::Sorn::kMirelModuleName;
    std::error_code error;
    if (!translatorLoaded && !Kel::Native::UninterruptedFs(error, [&](std::error_code& e) {
            return std::filesystem::is_regular_file(std::filesystem::u8path(mFolder) / file, e);
        })) {
        mFailure = "there is no " + file + " in " + mFolder;
        return;
    }
    // Loaded already when the translator took it: this only looks its entry points up.
    Kel::Devices::IPluginHandler& handler = *Kel::Devices::Sys::BuiltInPluginHandler();
    std::wstring wide;
    const Kel::Devices::PluginHandle plugin =
        Kel::Native::Widen(file, wide) ? handler.LoadPlugin(Kel::Objects::Intern(wide.c_str())) : nullptr;
    if (!plugin) {
        const std::string reason = Kel::Devices::Sys::LastPluginLoadFailure().string();
        mFailure = file + " in " + mFolder + " cannot be loaded: " +
                   (reason.empty() ? "the plug-in handler refused it" : reason);
        return;
    }
    Kel::Sorn::ForEachKind([&](auto kind) {
        mGetters.At<kind>() = EntryPointAs<GetterOf<kind>>(handler, plugin, KindContract<kind>::kGetter);
    });
    if (translatorLoaded)
        return;
    if (const char* const missing = FirstMissing(handler, plugin)) {
        mFailure = file + " has no entry point " + missing;
        return;
    }
    // Everything is there, so the translator's one call of it answered false.
    mFailure = file + " refused to initialise (" + Contract::kInitialize + " answered false)";
}

const char* ModuleCheck::FirstMissing(Kel::Devices::IPluginHandler& handler, Kel::Devices::PluginHandle plugin) const
{
    if (!EntryPointAs<Kel::Sorn::KelInitializeEntry>(handler, plugin, Contract::kInitialize))
        return Contract::kInitialize;
    const char* missing = nullptr;
    Kel::Sorn::EveryKind([&](auto kind) {
        if (!mGetters.At<kind>())
            missing = KindContract<kind>::kGetter;
        return !missing;
    });
    return missing;
}

ModuleCheck::Lookup ModuleCheck::FindFunction(Kind kind, const std::string& key) const
{
    if (!LoadFailure().empty())
        return Lookup::None;
    // A getter the module lacks stays null (the module then did not load either).
    Kel::Sorn::PeerCalls call;
    const bool found = Kel::Sorn::VisitKind(kind, [&](auto each) {
        const GetterOf<each> getter = mGetters.At<each>();
        return getter && call(getter, key.c_str()) != nullptr;
    });
    return call.Threw() ? Lookup::Threw : found ? Lookup::Found : Lookup::None;
}

} // namespace SornHost

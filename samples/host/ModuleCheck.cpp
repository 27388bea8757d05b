#include "samples/host/ModuleCheck.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "KelSorn/modules/PeerCall.h"
#include "KelSorn/os/DynamicLibrary.h"
#include "KelSorn/platform/devices/PluginHandler.h"
#include "standins/devices/PluginFolders.h"

namespace SornHost {

namespace {

namespace Contract = Kel::Sorn::EntryPoint;
using Kel::Sorn::GetterOf;
using Kel::Sorn::KindContract;

// What the loads a thread asked for since its translation began came to, as
// the handler below saw them. Plain bytes, which a thread's end need not free.
struct LoadNote {
    enum class Initialise { NotCalled, True, False, Threw };

    bool asked = false;            // a load was asked for
    bool loaded = false;           // and the handler answered a plug-in
    char reason[1024] = {};        // else the handler's reason; empty: no file of that name
    const char* missing = nullptr; // a required entry point the plug-in lacks
    Initialise initialise = Initialise::NotCalled;
    bool taken = false; // the registry asked for the texture-map hook: it took the module
};

thread_local LoadNote tNote;

std::atomic<Kel::Sorn::KelInitializeEntry> gInitialize{nullptr}; // the module's own, behind ObservedInitialize

std::mutex gMutex;                        // guards what follows
Kel::Sorn::PerKind<GetterOf> gGetters;    // as a translator got them; null until one did
bool gTaken = false;                      // a translator took the module
std::vector<std::string> gFailedLoads;    // why loads failed, each reason once, in the order met
std::string gLatestFailure;               // why the latest load failed

// KelInitialize as the registry calls it: the module's own, its answer noted.
bool KEL_CDECL ObservedInitialize()
{
    tNote.initialise = LoadNote::Initialise::Threw; // until it answers
    const bool answer = gInitialize.load()();
    tNote.initialise = answer ? LoadNote::Initialise::True : LoadNote::Initialise::False;
    return answer;
}

// The name of a required entry point (KelInitialize or a getter), or null.
const char* RequiredEntryPoint(const char* name)
{
    if (std::strcmp(name, Contract::kInitialize) == 0)
        return Contract::kInitialize;
    const char* required = nullptr;
    Kel::Sorn::ForEachKind([&](auto kind) {
        if (std::strcmp(name, KindContract<kind>::kGetter) == 0)
            required = KindContract<kind>::kGetter;
    });
    return required;
}

// Forwards to the built-in handler and notes what each load came to, on the
// thread that asked: the handler's answer and reason, each entry point the
// registry asks for, KelInitialize's answer, and whether the registry went on
// to the texture-map hook, which it asks for only once it took the module.
class NotingHandler final : public Kel::Devices::IPluginHandler {
public:
    Kel::Devices::PluginHandle LoadPlugin(const Kel::Objects::UString* fileName) override
    {
        tNote = LoadNote();
        tNote.asked = true;
        const Kel::Devices::PluginHandle plugin = Kel::Devices::Sys::BuiltInPluginHandler()->LoadPlugin(fileName);
        tNote.loaded = plugin != nullptr;
        if (!plugin)
            std::snprintf(tNote.reason, sizeof tNote.reason, "%s", Kel::Devices::Sys::LastPluginLoadFailure().value());
        return plugin;
    }

    void* GetEntryPoint(Kel::Devices::PluginHandle plugin, const char* name) override
    {
        void* const address = Kel::Devices::Sys::BuiltInPluginHandler()->GetEntryPoint(plugin, name);
        if (!name)
            return address;
        if (std::strcmp(name, Contract::kSetProceduralTextureMap) == 0) {
            tNote.taken = true;
            std::lock_guard<std::mutex> lock(gMutex);
            gTaken = true;
            return address;
        }
        const char* const required = RequiredEntryPoint(name);
        if (required && !address)
            tNote.missing = required;
        if (!address || !required)
            return address;
        if (required == Contract::kInitialize) {
            gInitialize = Kel::Native::FunctionAt<Kel::Sorn::KelInitializeEntry>(address);
            return reinterpret_cast<void*>(&ObservedInitialize);
        }
        std::lock_guard<std::mutex> lock(gMutex);
        Kel::Sorn::ForEachKind([&](auto kind) {
            if (required == KindContract<kind>::kGetter)
                gGetters.At<kind>() = Kel::Native::FunctionAt<GetterOf<kind>>(address);
        });
        return address;
    }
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

void ModuleCheck::BeginTranslation() const { tNote = LoadNote(); }

std::string ModuleCheck::TranslationFailure() const
{
    const LoadNote& note = tNote;
    if (!note.asked || note.taken)
        return std::string();
    const std::string file = Kel::Sorn::kMirelModuleName;
    std::string failure;
    if (!note.loaded)
        failure = note.reason[0] ? file + " in " + mFolder + " cannot be loaded: " + note.reason
                                 : "there is no " + file + " in " + mFolder;
    else if (note.initialise == LoadNote::Initialise::False)
        failure = file + " refused to initialise (" + Contract::kInitialize + " answered false)";
    else if (note.initialise == LoadNote::Initialise::Threw)
        failure = file + " refused to initialise (" + Contract::kInitialize + " threw)";
    else if (note.missing)
        failure = file + " has no entry point " + note.missing;
    else if (note.initialise == LoadNote::Initialise::True)
        failure = file + " was loaded and initialised, and the translator did not keep it";
    else
        failure = file + " was loaded, and the translator did not keep it";
    std::lock_guard<std::mutex> lock(gMutex);
    if (std::find(gFailedLoads.begin(), gFailedLoads.end(), failure) == gFailedLoads.end())
        gFailedLoads.push_back(failure);
    gLatestFailure = failure;
    return failure;
}

bool ModuleCheck::Taken() const
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gTaken;
}

std::string ModuleCheck::LoadFailure() const
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gTaken ? std::string() : gLatestFailure;
}

std::vector<std::string> ModuleCheck::FailedLoads() const
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gFailedLoads;
}

ModuleCheck::Lookup ModuleCheck::FindFunction(Kind kind, const std::string& key) const
{
    Kel::Sorn::PerKind<GetterOf> getters;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (!gTaken)
            return Lookup::None;
        getters = gGetters;
    }
    Kel::Sorn::PeerCalls call;
    const bool found = Kel::Sorn::VisitKind(kind, [&](auto each) {
        const GetterOf<each> getter = getters.At<each>();
        return getter && call(getter, key.c_str()) != nullptr;
    });
    return call.Threw() ? Lookup::Threw : found ? Lookup::Found : Lookup::None;
}

} // namespace SornHost

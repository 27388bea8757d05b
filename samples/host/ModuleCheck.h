// The translation module as the host sees it: looked up through the device
// layer's plug-in handler, as the translator loads it, and asked through its own
// entry points, to tell why a translation yielded nothing.
#pragma once
#include <mutex>
#include <string>

#include "KelSorn/modules/ModuleContract.h"
#include "KelSorn/platform/devices/PluginHandler.h"

namespace SornHost {

using Kel::Sorn::Kind;

/// "material", "environment-scene", ... as the report names a kind's function.
std::string KindLabel(Kind kind);

class ModuleCheck {
public:
    /// The module file in folder. Puts a handler in front of the plug-in
    /// handler that notes what the translators look up, so that the diagnosis
    /// need not initialise the module itself; the destructor takes it away.
    explicit ModuleCheck(std::string folder);
    ~ModuleCheck();

    /// Empty when the module loaded; else why not, the same for the whole
    /// library. Asks on the first call only, after a translator tried to load
    /// the module; never initialises it. Safe from several threads.
    const std::string& LoadFailure() const;
    /// What the module's getter of kind answers for key.
    enum class Lookup { Found, None, Threw };
    /// Asks the module's getter of kind for key, guarded: a getter that throws
    /// answers Threw. None when the module did not load. Safe from several threads.
    Lookup FindFunction(Kind kind, const std::string& key) const;

    ModuleCheck(const ModuleCheck&) = delete;
    ModuleCheck& operator=(const ModuleCheck&) = delete;

private:
    void Diagnose();
    /// The first required entry point plugin lacks, in the order the registry asks for them; else null.
    const char* FirstMissing(Kel::Devices::IPluginHandler& handler, Kel::Devices::PluginHandle plugin) const;

    std::string mFolder;
    Kel::Devices::IPluginHandler* mPrevious; // the handler before ours, put back at destruction
    mutable std::once_flag mDiagnosed;       // Diagnose runs once, and what it sets below is read only after
    std::string mFailure;
    Kel::Sorn::PerKind<Kel::Sorn::GetterOf> mGetters; // null where the module lacks the getter
};

} // namespace SornHost

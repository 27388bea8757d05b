// The translation module as the host sees it: every load the translators ask
// of the device layer's plug-in handler is watched, so that a translation that
// yielded nothing is told apart from one whose module would not load, with
// what the handler, the loader and the module answered. The host loads and
// initialises nothing itself, and assumes nothing it did not see.
#pragma once
#include <string>
#include <vector>

#include "KelSorn/modules/ModuleContract.h"
#include "KelSorn/platform/devices/PluginHandler.h"

namespace SornHost {

using Kel::Sorn::Kind;

/// "material", "environment-scene", ... as the report names a kind's function.
std::string KindLabel(Kind kind);

class ModuleCheck {
public:
    /// The module file in folder. Puts a handler in front of the plug-in
    /// handler that watches the loads the translators ask for; the destructor
    /// takes it away.
    explicit ModuleCheck(std::string folder);
    ~ModuleCheck();

    /// Starts watching a translation on the calling thread: what follows
    /// answers for the loads made from here on, on this thread.
    void BeginTranslation() const;
    /// Why the calling thread's translation since BeginTranslation had no
    /// module: the load it asked for, as it failed (no file, the loader's
    /// reason, a missing entry point, KelInitialize's false); empty when it
    /// asked for none (its translator has the module) or the module was taken.
    std::string TranslationFailure() const;
    /// Whether a translator has taken the module: loaded, initialised, every
    /// required entry point found.
    bool Taken() const;
    /// Empty when a translator has taken the module or none tried to load it;
    /// else why the latest load failed, as TranslationFailure said it. Safe
    /// from several threads.
    std::string LoadFailure() const;
    /// Why each load that TranslationFailure told of failed, each reason once,
    /// in the order met: once a translator took the module, what the report
    /// says of the loads that failed before or besides. Safe from several threads.
    std::vector<std::string> FailedLoads() const;
    /// What the module's getter of kind answers for key.
    enum class Lookup { Found, None, Threw };
    /// Asks the module's getter of kind, as the translators got it, for key,
    /// guarded: a getter that throws answers Threw. None while no translator
    /// has taken the module. Safe from several threads.
    Lookup FindFunction(Kind kind, const std::string& key) const;

    ModuleCheck(const ModuleCheck&) = delete;
    ModuleCheck& operator=(const ModuleCheck&) = delete;

private:
    std::string mFolder;
    Kel::Devices::IPluginHandler* mPrevious; // the handler before ours, put back at destruction
};

} // namespace SornHost

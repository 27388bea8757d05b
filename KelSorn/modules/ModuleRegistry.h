// The translator's registry of translation modules: loads a module on the
// first request for its file name and keeps its Module for the translator's life.
#pragma once
#include <string_view>

#include "KelSorn/modules/ByteStringMap.h"
#include "KelSorn/modules/ObjModelPtr.h"

namespace Kel {
namespace Sorn {

class Module;

class ModuleRegistry {
public:
    ModuleRegistry() noexcept;
    /// Frees every Module and its caches; the modules themselves stay loaded.
    ~ModuleRegistry();

    ModuleRegistry(const ModuleRegistry&) = delete;
    ModuleRegistry& operator=(const ModuleRegistry&) = delete;

    /// The module recorded for fileName, loading it on the first request. Null
    /// when it cannot be loaded (nothing is recorded: the next request tries
    /// again; a KelInitialize that throws counts as false) or when its record
    /// could not be allocated (recorded as null: no further attempt). A request
    /// made from inside a first load (by the plug-in handler or the module) may
    /// record the name first; the outer load then answers that record.
    Module* GetModule(const char* fileName);
    /// As above, for a name whose length is known. Inline, so that a constant
    /// name's repeat is a comparison of known length.
    Module* GetModule(std::string_view fileName)
    {
        if (Module* const last = mLast.Find(fileName))
            return last;
        return FindOrLoad(fileName);
    }

private:
    Module* FindOrLoad(std::string_view fileName);
    Module* Load(std::string_view fileName);

    ByteStringMap<ObjModelPtr<Module>> mModules; // a null value marks a failed record allocation
    LastEntry<Module*> mLast;                    // of mModules
};

} // namespace Sorn
} // namespace Kel

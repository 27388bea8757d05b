// The translator's registry of translation modules: loads a module on the
// first request for its file name and keeps its Module for the translator's life.
#pragma once
#include <cassert>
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
        assert((!mLastName.data() ||
                (mModules.count(mLastName) && mModules.find(mLastName)->first.data() == mLastName.data())) &&
               "the remembered name views a key of this registry's own records");
        if (mLastName.data() && fileName == mLastName)
            return mLastModule;
        return FindOrLoad(fileName);
    }

private:
    // Out of line, so that the repeated name's path stays a comparison and a return.
#if defined(__GNUC__)
    __attribute__((noinline))
#endif
    Module* FindOrLoad(std::string_view fileName);
    Module* Load(std::string_view fileName);

    ByteStringMap<ObjModelPtr<Module>> mModules; // a null value marks a failed record allocation
    // The entry found last: translations ask for the same name again and again.
    std::string_view mLastName;      // views the key inside mModules, whose nodes never move
    Module* mLastModule = nullptr;   // the value of that entry
};

} // namespace Sorn
} // namespace Kel

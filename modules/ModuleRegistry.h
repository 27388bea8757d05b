// The translator's registry of translation modules: loads a module on the
// first request for its file name and keeps its Module for the translator's life.
#pragma once
#include "modules/ObjModelAllocator.h"

namespace Kel {
namespace Sorn {

class Module;

class ModuleRegistry {
public:
    ModuleRegistry() noexcept = default;
    /// Frees every Module and its caches; the modules themselves stay loaded.
    ~ModuleRegistry();

    ModuleRegistry(const ModuleRegistry&) = delete;
    ModuleRegistry& operator=(const ModuleRegistry&) = delete;

    /// The module recorded for fileName, loading it on the first request. Null
    /// when it cannot be loaded (nothing is recorded: the next request tries
    /// again) or when its record could not be allocated (recorded as null: no
    /// further attempt).
    Module* GetModule(const char* fileName);

private:
    Module* Load(const char* fileName, std::size_t length);

    ByteStringMap<Module*> mModules; // owns every Module; a null value marks a failed record allocation
};

} // namespace Sorn
} // namespace Kel

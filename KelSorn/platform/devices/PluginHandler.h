// The device layer's plug-in handler: loads plug-in libraries by name and
// looks their entry points up.
#pragma once
#include "KelSorn/platform/devices/Export.h"

KEL_BEGIN_PACKING

namespace Kel {
namespace Objects {
class UString;
}

namespace Devices {

/// Opaque handle of a loaded plug-in.
using PluginHandle = void*;

class KELDEVICES_API IPluginHandler {
public:
    /// Loads the plug-in library of that file name, or finds it loaded. Null
    /// when it cannot be loaded. Plug-ins are never unloaded.
    virtual PluginHandle LoadPlugin(const Objects::UString* fileName) = 0;
    /// The address of the plug-in's exported entry point of that name, or null.
    virtual void* GetEntryPoint(PluginHandle plugin, const char* name) = 0;

protected:
    virtual ~IPluginHandler();
};

static_assert(sizeof(IPluginHandler) == 8, "an interface is its vtable pointer");

namespace Sys {
/// The process-wide plug-in handler; never null.
KELDEVICES_API IPluginHandler* KEL_CDECL PluginHandler();
} // namespace Sys

} // namespace Devices
} // namespace Kel

KEL_END_PACKING

// A host's own header with the name and folder of one of the library's: only
// the host's sources (through HostHeaders.h) may get it, never a library header.
#pragma once
#if !defined(HOST_OWN_HEADERS)
#error "a header other than the host's own included the host's platform/Forward.h"
#endif

namespace host {
inline const char* OwnForward() { return "platform/Forward.h"; }
} // namespace host

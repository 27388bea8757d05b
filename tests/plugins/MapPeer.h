// A peer library that knows the procedural texture map only from its published
// layout, as a module or toolkit built elsewhere does: it never sees the map's
// header, and calls the map's virtual operations by their slot order.
#pragma once
#include "KelSorn/platform/ApiMacros.h"

#if defined(SORNMAPPEER_EXPORTS)
#define SORNMAPPEER_API KEL_DLL_EXPORT
#else
#define SORNMAPPEER_API KEL_DLL_IMPORT
#endif

extern "C" {
/// The map's second slot (Clone): a copy, or null.
SORNMAPPEER_API void* SornMapPeerClone(const void* map);
/// The map's third slot.
SORNMAPPEER_API void* SornMapPeerThird(const void* map);
/// The map's first slot (the destructor), then its block back to the object model.
SORNMAPPEER_API void SornMapPeerDestroy(void* map);
/// A bucket list's second slot (Clone): a copy, or null.
SORNMAPPEER_API void* SornMapPeerCloneList(const void* list);
/// A list's first slot (the destructor), then its block back to the object model.
SORNMAPPEER_API void SornMapPeerDestroyList(void* list);
}

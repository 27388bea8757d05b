// A peer library that knows the options record only from its published layout,
// as a module built with Microsoft's compiler does: it never sees the record's
// header, and calls its virtual operations by their slot order.
#pragma once
#include "KelSorn/platform/ApiMacros.h"

#if defined(SORNOPTIONSPEER_EXPORTS)
#define SORNOPTIONSPEER_API KEL_DLL_EXPORT
#else
#define SORNOPTIONSPEER_API KEL_DLL_IMPORT
#endif

extern "C" {
/// The first slot, GetTextureDomain: three floats to each of first and second.
SORNOPTIONSPEER_API void SornOptionsPeerGetDomain(const void* options, float* first, float* second);
/// The second slot, SetTextureDomain, from three floats each.
SORNOPTIONSPEER_API void SornOptionsPeerSetDomain(void* options, const float* first, const float* second);
/// The third slot, the destructor, as delete calls it: the record is destroyed and its block freed.
SORNOPTIONSPEER_API void SornOptionsPeerDelete(void* options);
/// The record's virtual table, as the peer reads it from the record's first word.
SORNOPTIONSPEER_API void* const* SornOptionsPeerTable(const void* options);
/// The first setting after the table pointer (UseFallback), read at the published offset.
SORNOPTIONSPEER_API bool SornOptionsPeerUseFallback(const void* options);
}

/*
 * Makes QORCORE_API export under QORCORE_EXPORTS, else import; UTF8String applies it per member.
 */
#pragma once
#include "KelSorn/platform/ApiMacros.h"

#if defined(QORCORE_EXPORTS)
#define QORCORE_API KEL_DLL_EXPORT
#else
#define QORCORE_API KEL_DLL_IMPORT
#endif

/*
 * Resolves KELOBJECTS_API to export if KELOBJECTS_EXPORTS is defined, to import if not.
 */
#pragma once
#include "KelSorn/platform/ApiMacros.h"

#if defined(KELOBJECTS_EXPORTS)
#define KELOBJECTS_API KEL_DLL_EXPORT
#else
#define KELOBJECTS_API KEL_DLL_IMPORT
#endif

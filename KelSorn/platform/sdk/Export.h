/*
 * Sets SORNSDK_API to export where SORNSDK_EXPORTS is defined and to import elsewhere.
 */
#pragma once
#include "KelSorn/platform/ApiMacros.h"

#if defined(SORNSDK_EXPORTS)
#define SORNSDK_API KEL_DLL_EXPORT
#else
#define SORNSDK_API KEL_DLL_IMPORT
#endif

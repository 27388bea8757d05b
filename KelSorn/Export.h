// Export macro of the translator library.
#pragma once
#include "KelSorn/platform/ApiMacros.h"

#if defined(KELSORN_EXPORTS)
#define SORN_API KEL_DLL_EXPORT
#else
#define SORN_API KEL_DLL_IMPORT
#endif

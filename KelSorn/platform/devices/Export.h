/*
 * Selects export for KELDEVICES_API when KELDEVICES_EXPORTS is defined before inclusion, import
 * otherwise.
 */
#pragma once
#include "KelSorn/platform/ApiMacros.h"

#if defined(KELDEVICES_EXPORTS)
#define KELDEVICES_API KEL_DLL_EXPORT
#else
#define KELDEVICES_API KEL_DLL_IMPORT
#endif

/*
 * Turns KELTARVO_API into export given KELTARVO_EXPORTS, whatever its value, and import without
 * it.
 */
#pragma once
#include "KelSorn/platform/ApiMacros.h"

#if defined(KELTARVO_EXPORTS)
#define KELTARVO_API KEL_DLL_EXPORT
#else
#define KELTARVO_API KEL_DLL_IMPORT
#endif

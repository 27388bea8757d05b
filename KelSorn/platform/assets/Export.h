/*
 * Switches NORVANEASSETS_API to export when NORVANEASSETS_EXPORTS is defined, otherwise to import.
 */
#pragma once
#include "KelSorn/platform/ApiMacros.h"

#if defined(NORVANEASSETS_EXPORTS)
#define NORVANEASSETS_API KEL_DLL_EXPORT
#else
#define NORVANEASSETS_API KEL_DLL_IMPORT
#endif

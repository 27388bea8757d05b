// Wine's <winnt.h> defines _InterlockedCompareExchange128 as an inline
// function for every compiler but Microsoft's, and clang has it built in under
// this target. Wine's definition is compiled under another name; after it,
// the name is clang's built-in again.
#pragma once

#define _InterlockedCompareExchange128 SornWineInterlockedCompareExchange128
#include_next <winnt.h>
#undef _InterlockedCompareExchange128

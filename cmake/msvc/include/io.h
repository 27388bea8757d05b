// Wine's <io.h>, with the POSIX names open and sopen left as C functions'
// macros for C only: as macros they also rename every C++ member called open
// (std::basic_fstream::open among them). Microsoft's header declares them as
// functions instead; nothing in C++ here calls them.
#pragma once

#include_next <io.h>

#if defined(__cplusplus)
#undef open
#undef sopen
#endif

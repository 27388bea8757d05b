// Adds struct timespec, which libc++'s thread support names and the C
// runtime's <time.h> here leaves out; the layout is the runtime's own.
#pragma once

#include_next <time.h>

#ifndef _TIMESPEC_DEFINED
#define _TIMESPEC_DEFINED
struct timespec {
    time_t tv_sec;
    long tv_nsec;
};
#endif

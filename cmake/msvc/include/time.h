// Adds struct timespec, which libc++'s thread support names, and
// _strftime_l, which its locales call: the C runtime's <time.h> here leaves
// both out. The layout and the function are the runtime's own.
#pragma once

#include_next <time.h>

#ifndef _TIMESPEC_DEFINED
#define _TIMESPEC_DEFINED
struct timespec {
    time_t tv_sec;
    long tv_nsec;
};
#endif

#ifdef __cplusplus
extern "C" {
#endif
_ACRTIMP size_t __cdecl _strftime_l(char* out, size_t size, const char* format, const struct tm* time, _locale_t locale);
#ifdef __cplusplus
}
#endif

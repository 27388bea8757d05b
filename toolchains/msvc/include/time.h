// Adds struct timespec, which libc++'s thread support names, _strftime_l,
// which its locales call, and localtime_s: the C runtime's <time.h> here leaves
// them out. The layout and the functions are the runtime's own (localtime_s
// is its 64-bit _localtime64_s, as time_t is 64 bits).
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

static inline errno_t localtime_s(struct tm* out, const time_t* time)
{
    return _localtime64_s(out, time);
}

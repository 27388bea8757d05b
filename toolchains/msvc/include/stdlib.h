// Declares what libc++ needs from <stdlib.h> and the runtime's header omits:
// MB_CUR_MAX, the error message table, locale-taking conversions,
// _set_abort_behavior, _dupenv_s (the sample host's command line reads the
// environment with it); ucrtbase.dll exports them all.
#pragma once

#include_next <stdlib.h>

#ifndef MB_CUR_MAX
#define MB_CUR_MAX ___mb_cur_max_func()
#endif

#ifdef __cplusplus
extern "C" {
#endif
_ACRTIMP double __cdecl _strtod_l(const char* text, char** end, _locale_t locale);
_ACRTIMP float __cdecl _strtof_l(const char* text, char** end, _locale_t locale);
_ACRTIMP int __cdecl ___mb_cur_max_l_func(_locale_t locale);
_ACRTIMP int* __cdecl __sys_nerr(void);
_ACRTIMP char** __cdecl __sys_errlist(void);
_ACRTIMP unsigned int __cdecl _set_abort_behavior(unsigned int flags, unsigned int mask);
_ACRTIMP errno_t __cdecl _dupenv_s(char** value, size_t* size, const char* name);
#ifdef __cplusplus
}
#endif

#ifndef _sys_nerr
#define _sys_nerr (*__sys_nerr())
#define _sys_errlist (__sys_errlist())
#endif

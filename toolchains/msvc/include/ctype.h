// Declares the classification functions that libc++'s Windows locale support
// calls; ucrtbase.dll exports them, the runtime's header omits them.
#pragma once

#include_next <ctype.h>

#ifdef __cplusplus
extern "C" {
#endif
_ACRTIMP int __cdecl _isalnum_l(int c, _locale_t locale);
_ACRTIMP int __cdecl _isalpha_l(int c, _locale_t locale);
_ACRTIMP int __cdecl _iscntrl_l(int c, _locale_t locale);
_ACRTIMP int __cdecl _isdigit_l(int c, _locale_t locale);
_ACRTIMP int __cdecl _isgraph_l(int c, _locale_t locale);
_ACRTIMP int __cdecl _islower_l(int c, _locale_t locale);
_ACRTIMP int __cdecl _ispunct_l(int c, _locale_t locale);
_ACRTIMP int __cdecl _isupper_l(int c, _locale_t locale);
_ACRTIMP int __cdecl _isxdigit_l(int c, _locale_t locale);
_ACRTIMP int __cdecl _iswcntrl_l(wint_t c, _locale_t locale);
_ACRTIMP int __cdecl _iswxdigit_l(wint_t c, _locale_t locale);
_ACRTIMP const unsigned short* __cdecl __pctype_func(void);
#ifdef __cplusplus
}
#endif

// Completes the C runtime's <math.h> for libc++'s <cmath>: under this ABI
// libc++ leaves the classification and comparison functions to the C
// runtime's C++ overloads, and the runtime's header has macros only.
#pragma once

#include_next <math.h>

#ifdef __cplusplus
// An integer argument is taken as double, a floating one as it is.
template <class T> struct SornMsvcFloating { using type = double; };
template <> struct SornMsvcFloating<float> { using type = float; };
template <> struct SornMsvcFloating<long double> { using type = long double; };
template <class T, class U>
using SornMsvcCommonFloating = decltype(typename SornMsvcFloating<T>::type() + typename SornMsvcFloating<U>::type());

#define SORN_MSVC_CLASSIFY(name) \
    template <class T> inline bool name(T x) noexcept \
    { \
        return __builtin_##name(static_cast<typename SornMsvcFloating<T>::type>(x)); \
    }
#define SORN_MSVC_COMPARE(name) \
    template <class T, class U> inline bool name(T x, U y) noexcept \
    { \
        using Common = SornMsvcCommonFloating<T, U>; \
        return __builtin_##name(static_cast<Common>(x), static_cast<Common>(y)); \
    }

#undef isfinite
#undef isinf
#undef isnan
#undef isnormal
#undef isgreater
#undef isgreaterequal
#undef isless
#undef islessequal
#undef islessgreater
#undef isunordered
extern "C++" {
SORN_MSVC_CLASSIFY(isfinite)
SORN_MSVC_CLASSIFY(isinf)
SORN_MSVC_CLASSIFY(isnan)
SORN_MSVC_CLASSIFY(isnormal)
SORN_MSVC_COMPARE(isgreater)
SORN_MSVC_COMPARE(isgreaterequal)
SORN_MSVC_COMPARE(isless)
SORN_MSVC_COMPARE(islessequal)
SORN_MSVC_COMPARE(islessgreater)
SORN_MSVC_COMPARE(isunordered)
}
#undef SORN_MSVC_CLASSIFY
#undef SORN_MSVC_COMPARE
#endif

// The long-double functions that libc++ calls and ucrtbase.dll does not
// export (Microsoft's headers define them inline). long double is double on
// this ABI, so each forwards to the double function exactly.
#include <math.h>

static_assert(sizeof(long double) == sizeof(double), "long double is double on this ABI");

#define SORN_FORWARD_1(name) \
    extern "C" long double __cdecl name##l(long double x) { return name(static_cast<double>(x)); }
#define SORN_FORWARD_2(name) \
    extern "C" long double __cdecl name##l(long double x, long double y) \
    { \
        return name(static_cast<double>(x), static_cast<double>(y)); \
    }

SORN_FORWARD_1(acos)
SORN_FORWARD_1(asin)
SORN_FORWARD_1(atan)
SORN_FORWARD_1(ceil)
SORN_FORWARD_1(cos)
SORN_FORWARD_1(cosh)
SORN_FORWARD_1(exp)
SORN_FORWARD_1(fabs)
SORN_FORWARD_1(floor)
SORN_FORWARD_1(log)
SORN_FORWARD_1(log10)
SORN_FORWARD_1(sin)
SORN_FORWARD_1(sinh)
SORN_FORWARD_1(sqrt)
SORN_FORWARD_1(tan)
SORN_FORWARD_1(tanh)
SORN_FORWARD_2(atan2)
SORN_FORWARD_2(fmod)
SORN_FORWARD_2(hypot)
SORN_FORWARD_2(pow)

extern "C" long double __cdecl frexpl(long double x, int* exponent)
{
    return frexp(static_cast<double>(x), exponent);
}

extern "C" long double __cdecl ldexpl(long double x, int exponent)
{
    return ldexp(static_cast<double>(x), exponent);
}

extern "C" long double __cdecl modfl(long double x, long double* whole)
{
    double part = 0;
    const double fraction = modf(static_cast<double>(x), &part);
    *whole = part;
    return fraction;
}

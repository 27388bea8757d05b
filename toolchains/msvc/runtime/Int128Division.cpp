// The 128-bit division helpers that clang calls for __int128 / and % (libc++'s
// filesystem clock needs them). Their usual home, compiler-rt's builtins
// library, is not packaged for this target. Arguments arrive by reference and
// the result returns in XMM0, as clang passes __int128 on Win64.
namespace {
using Unsigned = unsigned __int128;
using Signed = __int128;

constexpr Unsigned low64 = ~static_cast<unsigned long long>(0);

// Long division one bit at a time; 64-bit operands take the processor's
// division. A zero divisor traps, as the processor's division does.
Unsigned divide(Unsigned dividend, Unsigned divisor, Unsigned* remainder)
{
    if (divisor == 0)
        __builtin_trap();
    if (dividend <= low64 && divisor <= low64) {
        const auto n = static_cast<unsigned long long>(dividend);
        const auto d = static_cast<unsigned long long>(divisor);
        *remainder = n % d;
        return n / d;
    }
    Unsigned quotient = 0;
    Unsigned rest = 0;
    for (int bit = 127; bit >= 0; --bit) {
        rest = (rest << 1) | ((dividend >> bit) & 1);
        if (rest >= divisor) {
            rest -= divisor;
            quotient |= Unsigned(1) << bit;
        }
    }
    *remainder = rest;
    return quotient;
}

Unsigned magnitude(Signed value)
{
    return value < 0 ? Unsigned(0) - static_cast<Unsigned>(value) : static_cast<Unsigned>(value);
}
} // namespace

extern "C" Unsigned __udivti3(Unsigned dividend, Unsigned divisor)
{
    Unsigned remainder = 0;
    return divide(dividend, divisor, &remainder);
}

extern "C" Unsigned __umodti3(Unsigned dividend, Unsigned divisor)
{
    Unsigned remainder = 0;
    divide(dividend, divisor, &remainder);
    return remainder;
}

// The quotient truncates toward zero; the remainder takes the dividend's sign.
extern "C" Signed __divti3(Signed dividend, Signed divisor)
{
    Unsigned remainder = 0;
    const Unsigned quotient = divide(magnitude(dividend), magnitude(divisor), &remainder);
    return (dividend < 0) != (divisor < 0) ? -static_cast<Signed>(quotient) : static_cast<Signed>(quotient);
}

extern "C" Signed __modti3(Signed dividend, Signed divisor)
{
    Unsigned remainder = 0;
    divide(magnitude(dividend), magnitude(divisor), &remainder);
    return dividend < 0 ? -static_cast<Signed>(remainder) : static_cast<Signed>(remainder);
}

// mathops.h - the arithmetic of one sample and its fault rules (internal to
// formula/).
//
// Faults are found by testing each result, not by trapping: a non-finite
// result from finite operands is exactly an invalid operation, a division
// by zero or an overflow.  Non-finite operands only arise after such a
// fault in the same sample, so a NaN argument is always already marked.
// Each operation adds its fault to `bad` (a flag, or the evaluator's
// FaultProbe); the evaluator stores it into mathFault once per sample.
// The rules the results do not show (0^0 and 0^-n) are added here; the
// total loss of significance is the evaluator's (applyKeepingLoss).
#pragma once

#include "formula.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace mathops {

inline bool faulty(double r) { return !std::isfinite(r); }

// The faults of a sample in an integer register, without a branch or a
// constant per operation: r - r is +0 (all bits clear) for a finite r and
// NaN otherwise, and an OR keeps any bit once set.
struct FaultProbe {
    uint64_t bits = 0;
};
inline void note(bool& bad, double r) { bad |= faulty(r); }
inline void note(FaultProbe& f, double r)
{
    const double d = r - r;
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);   // std::bit_cast, which emscripten's library lacks
    f.bits |= bits;
}
inline void raise(bool& bad, bool fault) { bad |= fault; }
inline void raise(FaultProbe& f, bool fault) { f.bits |= uint64_t(fault); }
inline bool any(const FaultProbe& f) { return f.bits != 0; }

// Sine, cosine and tangent beyond 2^31 (or infinite) have lost every
// significant digit: they give 0 and a "TLOSS error" line, not a fault.
// The evaluator tests this before it calls them.
constexpr double totalLossBound = 0x1p31;

template <class Fault>
[[gnu::always_inline]] inline double sine(double a, Fault& bad)
{
    const double r = std::sin(a);
    note(bad, r);
    return r;
}

template <class Fault>
[[gnu::always_inline]] inline double cosine(double a, Fault& bad)
{
    const double r = std::cos(a);
    note(bad, r);
    return r;
}

template <class Fault>
[[gnu::always_inline]] inline double tangent(double a, Fault& bad)
{
    const double r = std::tan(a);
    note(bad, r);
    return r;
}

// 1/tan: the zero tangent at 0 divides by zero.
template <class Fault>
[[gnu::always_inline]] inline double cotangent(double a, Fault& bad)
{
    const double r = 1.0 / tangent(a, bad);
    note(bad, r);
    return r;
}

template <class Fault>
[[gnu::always_inline]] inline double exponential(double a, Fault& bad)
{
    const double r = std::exp(a);
    note(bad, r);
    return r;
}

// log 0 is -inf (singularity), log of a negative NaN (domain).
template <class Fault>
[[gnu::always_inline]] inline double logarithm(double a, Fault& bad)
{
    const double r = std::log(a);
    note(bad, r);
    return r;
}

template <class Fault>
[[gnu::always_inline]] inline double squareRoot(double a, Fault& bad)
{
    const double r = std::sqrt(a);
    note(bad, r);
    return r;
}

// |a| never faults.
template <class Fault>
[[gnu::always_inline]] inline double absolute(double a, Fault&)
{
    return std::fabs(a);
}

// a*a when that is provably what pow(a, 2) returns.  glibc's pow is not
// correctly rounded: its worst case is 0.54 ULP, so at and near the
// midpoints between doubles it can differ from a*a.  The exact residual of
// a*a (Dekker's product, no FMA needed) tells how far a*a lies from a^2;
// below 0.46 ULP every other double is more than 0.54 ULP from a^2, so pow
// can only return a*a.  Near a power of two the spacing changes: pow then.
inline bool squareFast(double a, double& square)
{
    // 2^-400 <= |a| <= 2^400 as one unsigned test on the bits of |a|.
    uint64_t abits;
    std::memcpy(&abits, &a, sizeof abits);
    constexpr uint64_t low = 0x26F0000000000000ull, high = 0x58F0000000000000ull;   // 2^-400, 2^400
    if ((abits & 0x7FFFFFFFFFFFFFFFull) - low > high - low) return false;
    const double p = a * a;
    const double c = 134217729.0 * a;   // 2^27 + 1 splits a in halves
    const double hi = c - (c - a), lo = a - hi;
    const double residual = ((hi * hi - p) + 2.0 * hi * lo) + lo * lo;
    uint64_t bits;
    std::memcpy(&bits, &p, sizeof bits);
    if ((bits & 0x000FFFFFFFFFFFFFull) == 0) return false;
    const uint64_t exponentBits = bits & 0x7FF0000000000000ull;
    double binade;   // 2^E, the power of two below p
    std::memcpy(&binade, &exponentBits, sizeof binade);
    if (!(std::fabs(residual) < 0.46 * 0x1p-52 * binade)) return false;
    square = p;
    return true;
}

// The standard power function, plus the domain rule C leaves out: pow(0, 0)
// is 1 there, but base 0 with an exponent of 0 or below is a fault.  A
// negative base with a non-integer exponent gives NaN; an overflow infinity.
template <class Fault>
inline double power(double a, double b, Fault& bad)
{
    double r;
    if (!(b == 2.0 && squareFast(a, r))) {
        raise(bad, a == 0.0 && b <= 0.0);
        // The compiler turns pow(a, 2.0) into a*a once it knows the exponent
        // is 2, as it does on this path: hide the exponent's value from it.
#if defined(__x86_64__) || defined(__i386__)
        asm("" : "+x"(b));
#else
        asm("" : "+r"(b));
#endif
        r = std::pow(a, b);
    }
    note(bad, r);
    return r;
}

template <class Fault>
inline double divide(double a, double b, Fault& bad)
{
    const double r = a / b;
    note(bad, r);
    return r;
}

template <class Fault>
inline double times(double a, double b, Fault& bad)
{
    const double r = a * b;
    note(bad, r);
    return r;
}

template <class Fault>
inline double minus(double a, double b, Fault& bad)
{
    const double r = a - b;
    note(bad, r);
    return r;
}

template <class Fault>
inline double plus(double a, double b, Fault& bad)
{
    const double r = a + b;
    note(bad, r);
    return r;
}

}   // namespace mathops

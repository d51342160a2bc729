#include "detectability/FastDouble.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/Number.h"

namespace {

// kScale[k + 16] = 10^k for k = -16 to 22, each the double nearest to it.
constexpr double kScale[] = {1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4,
                             1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,   1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                             1e10,  1e11,  1e12,  1e13,  1e14,  1e15,  1e16,  1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// a * 10^k with two roundings at most (that of 10^k and that of the product): a relative error
// below 2^-52.
inline double ScaleByPow10(double a, int k)
{
    return a * kScale[k + 16];
}

} // namespace

char* WriteDoubleFast(char* p, double d)
{
    const double a = std::fabs(d);
    // Zero, NaN, infinities and magnitudes beyond the scale table.
    if (!(a >= 1e-15 && a < 1e16)) {
        return WriteDouble(p, d);
    }
    // The decimal exponent e, such that 100000 <= a * 10^(5 - e) < 1000000. From the binary exponent
    // b of a, floor(b * log10(2)) is e or e - 1 (78913 / 2^18 is log10(2) to seven digits).
    uint64_t uBits;
    std::memcpy(&uBits, &a, sizeof(uBits));
    const int iBinaryExponent = static_cast<int>((uBits >> 52) & 0x7ff) - 1023;
    int iExponent = (iBinaryExponent * 78913) >> 18;
    double dScaled = ScaleByPow10(a, 5 - iExponent);
    if (dScaled >= 1000000.0) {
        ++iExponent;
        dScaled = ScaleByPow10(a, 5 - iExponent);
    } else if (dScaled < 100000.0) {
        --iExponent;
        dScaled = ScaleByPow10(a, 5 - iExponent);
    }
    if (!(dScaled >= 100000.0 && dScaled < 1000000.0)) {
        return WriteDouble(p, d);
    }
    // dScaled is below 2^20 and off the exact scaled value by less than 2^-32. Away from a half the
    // rounding to an integer is therefore the exact one; near a half it is left to WriteDouble.
    const uint32_t uFloor = static_cast<uint32_t>(dScaled);
    const double dFraction = dScaled - static_cast<double>(uFloor);
    if (std::fabs(dFraction - 0.5) < 1e-6) {
        return WriteDouble(p, d);
    }
    uint32_t uDigits = uFloor + (dFraction > 0.5 ? 1u : 0u);
    if (uDigits == 1000000u) {
        uDigits = 100000u;
        ++iExponent;
    }

    char acDigits[6];
    for (int i = 5; i >= 0; --i) {
        acDigits[i] = static_cast<char>('0' + uDigits % 10u);
        uDigits /= 10u;
    }
    // %g drops trailing zeros of the fraction, and the point with them.
    int iDigitNum = 6;
    while (iDigitNum > 1 && acDigits[iDigitNum - 1] == '0') {
        --iDigitNum;
    }

    if (d < 0) {
        *p++ = '-';
    }
    if (iExponent >= -4 && iExponent < 6) {
        if (iExponent >= 0) {
            for (int i = 0; i <= iExponent; ++i) {
                *p++ = acDigits[i];
            }
            if (iDigitNum > iExponent + 1) {
                *p++ = '.';
                for (int i = iExponent + 1; i < iDigitNum; ++i) {
                    *p++ = acDigits[i];
                }
            }
        } else {
            *p++ = '0';
            *p++ = '.';
            for (int i = -1; i > iExponent; --i) {
                *p++ = '0';
            }
            for (int i = 0; i < iDigitNum; ++i) {
                *p++ = acDigits[i];
            }
        }
        return p;
    }
    *p++ = acDigits[0];
    if (iDigitNum > 1) {
        *p++ = '.';
        for (int i = 1; i < iDigitNum; ++i) {
            *p++ = acDigits[i];
        }
    }
    *p++ = 'e';
    *p++ = iExponent < 0 ? '-' : '+';
    const int iAbsExponent = iExponent < 0 ? -iExponent : iExponent;
    *p++ = static_cast<char>('0' + iAbsExponent / 10);
    *p++ = static_cast<char>('0' + iAbsExponent % 10);
    return p;
}

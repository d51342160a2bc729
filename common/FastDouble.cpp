#include "common/FastDouble.h"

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

// The three digits of every number below 1000 (with leading zeros) and their trailing zeros.
struct CDigitTable {
    char m_acDigits[1000][4];
    unsigned char m_acTrailingZeros[1000];

    CDigitTable()
    {
        for (int i = 0; i < 1000; ++i) {
            m_acDigits[i][0] = static_cast<char>('0' + i / 100);
            m_acDigits[i][1] = static_cast<char>('0' + i / 10 % 10);
            m_acDigits[i][2] = static_cast<char>('0' + i % 10);
            m_acDigits[i][3] = 0;
            m_acTrailingZeros[i] = i == 0 ? 3 : i % 100 == 0 ? 2 : i % 10 == 0 ? 1 : 0;
        }
    }
};

const CDigitTable& DigitTable()
{
    static const CDigitTable s_table;
    return s_table;
}

// The six significant digits of a (finite, 1e-15 <= a < 1e16) as an integer 100000 <= uDigits <=
// 999999 and the decimal exponent of the first, so that %.6g writes uDigits x 10^(iExponent - 5).
// False when plain double arithmetic cannot decide the rounding (the seventh digit onwards too close
// to a half): the caller then asks WriteDouble.
bool SixDigits(double a, uint32_t& uDigits, int& iExponent)
{
    // The decimal exponent e, such that 100000 <= a * 10^(5 - e) < 1000000. From the binary exponent
    // b of a, floor(b * log10(2)) is e or e - 1 (78913 / 2^18 is log10(2) to seven digits).
    uint64_t uBits;
    std::memcpy(&uBits, &a, sizeof(uBits));
    const int iBinaryExponent = static_cast<int>((uBits >> 52) & 0x7ff) - 1023;
    iExponent = (iBinaryExponent * 78913) >> 18;
    double dScaled = ScaleByPow10(a, 5 - iExponent);
    if (dScaled >= 1000000.0) {
        ++iExponent;
        dScaled = ScaleByPow10(a, 5 - iExponent);
    } else if (dScaled < 100000.0) {
        --iExponent;
        dScaled = ScaleByPow10(a, 5 - iExponent);
    }
    if (!(dScaled >= 100000.0 && dScaled < 1000000.0)) {
        return false;
    }
    // dScaled is below 2^20 and off the exact scaled value by less than 2^-32. Away from a half the
    // rounding to an integer is therefore the exact one; near a half it is left to WriteDouble.
    const uint32_t uFloor = static_cast<uint32_t>(dScaled);
    const double dFraction = dScaled - static_cast<double>(uFloor);
    if (std::fabs(dFraction - 0.5) < 1e-6) {
        return false;
    }
    uDigits = uFloor + (dFraction > 0.5 ? 1u : 0u);
    if (uDigits == 1000000u) {
        uDigits = 100000u;
        ++iExponent;
    }
    return true;
}

} // namespace

char* WriteDoubleFast(char* p, double d)
{
    // Zero is the most common value of a row (the composition of absent residues).
    if (d == 0.0 && !std::signbit(d)) {
        *p = '0';
        return p + 1;
    }
    const double a = std::fabs(d);
    // Negative zero, NaN, infinities and magnitudes beyond the scale table.
    uint32_t uDigits = 0;
    int iExponent = 0;
    if (!(a >= 1e-15 && a < 1e16) || !SixDigits(a, uDigits, iExponent)) {
        return WriteDouble(p, d);
    }

    // The six digits, as two groups of three from a table, and the count of trailing zeros.
    const CDigitTable& table = DigitTable();
    const uint32_t uHigh = uDigits / 1000u;
    const uint32_t uLow = uDigits - uHigh * 1000u;
    char acDigits[16] = {};
    std::memcpy(acDigits, table.m_acDigits[uHigh], 4);
    std::memcpy(acDigits + 3, table.m_acDigits[uLow], 4);
    // %g drops trailing zeros of the fraction, and the point with them.
    const int iDigitNum = uLow != 0 ? 6 - table.m_acTrailingZeros[uLow] : 3 - table.m_acTrailingZeros[uHigh];

    // The text is put together from fixed-size copies, which stay within the caller's room: a sign,
    // at most five characters before the digits, and eight bytes copied from acDigits.
    if (d < 0) {
        *p++ = '-';
    }
    if (iExponent >= 0 && iExponent < 6) {
        const int iIntegerNum = iExponent + 1;
        std::memcpy(p, acDigits, 8);
        p += iIntegerNum;
        if (iDigitNum > iIntegerNum) {
            *p = '.';
            std::memcpy(p + 1, acDigits + iIntegerNum, 8);
            p += 1 + iDigitNum - iIntegerNum;
        }
        return p;
    }
    if (iExponent < 0 && iExponent >= -4) {
        std::memcpy(p, "0.000000", 8);
        p += 1 - iExponent;
        std::memcpy(p, acDigits, 8);
        return p + iDigitNum;
    }
    *p = acDigits[0];
    if (iDigitNum > 1) {
        p[1] = '.';
        std::memcpy(p + 2, acDigits + 1, 8);
        p += 1 + iDigitNum;
    } else {
        p += 1;
    }
    *p++ = 'e';
    *p++ = iExponent < 0 ? '-' : '+';
    const int iAbsExponent = iExponent < 0 ? -iExponent : iExponent;
    *p++ = static_cast<char>('0' + iAbsExponent / 10);
    *p++ = static_cast<char>('0' + iAbsExponent % 10);
    return p;
}

double RoundAsWrittenFast(double d)
{
    const double a = std::fabs(d);
    uint32_t uDigits = 0;
    int iExponent = 0;
    // Zero, NaN and infinities read back as themselves; far magnitudes and near-halves go the slow way.
    if (!(a >= 1e-15 && a < 1e16)) {
        return a == 0.0 || !std::isfinite(a) ? d : RoundAsWritten(d);
    }
    if (!SixDigits(a, uDigits, iExponent)) {
        return RoundAsWritten(d);
    }
    // The written number is uDigits x 10^k. Reading it back rounds that number once to a double, and
    // so does one product or quotient of two exactly held doubles (uDigits and 10^|k| <= 10^22): the
    // same double, whatever digits the reader saw.
    const int k = iExponent - 5;
    const double dDigits = static_cast<double>(uDigits);
    const double dValue = k < 0 ? dDigits / kScale[16 - k] : dDigits * kScale[16 + k];
    return d < 0 ? -dValue : dValue;
}

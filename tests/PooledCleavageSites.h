#pragma once
// Hand-made cleavage training sets of two runs, shared by the unit and end-to-end tests of the
// pooled cleavage training: run A cuts exactly when D follows the site, run B shares ten of its sites.
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "cleavage/predictor/CleavageTrainSet.h"
#include "tests/TestSupport.h"

namespace pooledsites {

using namespace testsupport;

constexpr int kLetterD = 3; // letter indexes in ANKDCQEGIRLMFPSTWYVHZ
constexpr int kLetterE = 6;
constexpr int kLetterG = 7;
constexpr int kLetterP = 13;

// A site with letter iBefore four residues before it and iAfter right after it, A elsewhere.
inline std::string Site(int iBefore, int iAfter, int iLabel)
{
    std::vector<char> vValues(168, '0');
    for (int i : {iBefore, 21, 42, 63, 84 + iAfter, 105, 126, 147}) {
        vValues[static_cast<size_t>(i)] = '1';
    }
    std::string strLine;
    for (char c : vValues) {
        strLine += c;
        strLine += '\t';
    }
    return strLine + std::to_string(iLabel) + "\n";
}

// Run A: every letter before the site with D, E or G after it; cut exactly when D follows (21 cut,
// 42 missed). Run B: the first ten letters before the site with D (cut) or P (missed) after it; its
// ten D sites are identical to ten sites of run A.
inline std::string RunA()
{
    std::string str;
    for (int iBefore = 0; iBefore < 21; ++iBefore) {
        for (int iAfter : {kLetterD, kLetterE, kLetterG}) {
            str += Site(iBefore, iAfter, iAfter == kLetterD ? 1 : 0);
        }
    }
    return str;
}

inline std::string RunB()
{
    std::string str;
    for (int iBefore = 0; iBefore < 10; ++iBefore) {
        str += Site(iBefore, kLetterD, 1) + Site(iBefore, kLetterP, 0);
    }
    return str;
}

inline CCleavageTrainSet Read(const std::string& strText, const std::string& strName)
{
    std::istringstream iss(strText);
    CCleavageTrainSet set;
    EXPECT_NO_THROW(set = ReadCleavageTrainSet(iss, strName));
    return set;
}

inline CCleavageTrainSet PooledAB()
{
    CCleavageTrainSet pooled;
    AppendCleavageTrainSet(pooled, Read(RunA(), "A"), "A");
    AppendCleavageTrainSet(pooled, Read(RunB(), "B"), "B");
    return pooled;
}

} // namespace pooledsites

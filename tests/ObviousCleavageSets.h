#pragma once
// A cleavage training set that a model cannot miss (cut exactly when D follows the site), shared by
// the unit and end-to-end tests of the cleavage trainer.
#include <string>
#include <vector>

#include "tests/TestSupport.h"

namespace obvioussets {

using namespace testsupport;

constexpr int kLetterD = 3; // index of D in ANKDCQEGIRLMFPSTWYVHZ
constexpr int kLetterA = 0;

inline std::string Line(const std::vector<int>& vOnes, int iLabel)
{
    std::vector<char> vValues(168, '0');
    for (int i : vOnes) {
        vValues[i] = '1';
    }
    std::string strLine;
    for (char c : vValues) {
        strLine += c;
        strLine += '\t';
    }
    return strLine + std::to_string(iLabel) + "\n";
}

// Every pair of letters in block 0 (four residues before the site) and block 4 (the residue right
// after it), A everywhere else. A site is cut exactly when D follows it: 21 cleavage sites and 420
// likely missed sites. The best model puts a large positive weight on D in block 4, and weights
// that do not tell the block-0 letters apart.
inline std::string ObviousTrainingSet()
{
    std::string strText;
    for (int iBefore = 0; iBefore < 21; ++iBefore) {
        for (int iAfter = 0; iAfter < 21; ++iAfter) {
            strText += Line({iBefore, 21 + kLetterA, 42 + kLetterA, 63 + kLetterA, 84 + iAfter, 105 + kLetterA,
                             126 + kLetterA, 147 + kLetterA},
                            iAfter == kLetterD ? 1 : 0);
        }
    }
    return strText;
}

} // namespace obvioussets

#pragma once
// Feature rows a detectability model can learn: the label is column 10 below 1.5, beside a length
// column and a second, noisy column, so that the scores spread.
#include <vector>

#include "results/DetectabilityTableReader.h"

namespace testsupport {

inline void LearnableRows(CFeatureMatrix& rows, std::vector<unsigned char>& vLabels, int iRows)
{
    for (int i = 0; i < iRows; ++i) {
        std::vector<float> vRow(CFeatureMatrix::kColumnNum, 0.0f);
        vRow[0] = static_cast<float>(7 + i % 5);
        vRow[10] = static_cast<float>(i % 4);
        vRow[587] = static_cast<float>((i * 37) % 11) / 11.0f;
        rows.m_vValues.insert(rows.m_vValues.end(), vRow.begin(), vRow.end());
        vLabels.push_back(i % 4 < 2 ? 1 : 0);
    }
}

} // namespace testsupport

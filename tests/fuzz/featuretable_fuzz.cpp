// The reader of the detectability feature tables that TrainDetectabilityModel trains on. Besides not
// crashing, the reader must not depend on how the text is cut between threads: one thread and three
// threads must give the same rows, labels and message, bit for bit.
#include <cstring>

#include "results/DetectabilityTableReader.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

struct CReadOutcome {
    CFeatureMatrix m_matrix;
    std::vector<unsigned char> m_vLabels;
    std::string m_strFault;
};

CReadOutcome Read(const std::string& strText, bool bTestLayout, int iThreads)
{
    CReadOutcome outcome;
    try {
        ReadFeatureText(strText.data(), strText.data() + strText.size(), "DetectTestForAllPeptides.txt", bTestLayout,
                        iThreads, &outcome.m_matrix, outcome.m_vLabels, 1);
    } catch (const CDetectabilityError& e) {
        outcome.m_strFault = e.what();
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    if (iSize == 0) {
        return 0;
    }
    // The first byte picks the layout; the rest is the table.
    const bool bTestLayout = (pData[0] & 1) != 0;
    const std::string strText = FuzzText(pData + 1, iSize - 1);
    const CReadOutcome single = Read(strText, bTestLayout, 1);
    const CReadOutcome parallel = Read(strText, bTestLayout, 3);
    const bool bSame = single.m_strFault == parallel.m_strFault && single.m_vLabels == parallel.m_vLabels &&
                       single.m_matrix.m_vValues.size() == parallel.m_matrix.m_vValues.size() &&
                       (single.m_matrix.m_vValues.empty() ||
                        std::memcmp(single.m_matrix.m_vValues.data(), parallel.m_matrix.m_vValues.data(),
                                    single.m_matrix.m_vValues.size() * sizeof(float)) == 0);
    if (!bSame) {
        __builtin_trap();
    }
    return 0;
}

// The site counting from a peptide table's residue windows, and the encoding of the clear sites.
#include "cleavage/predictor/TableTrainSet.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    RunGuarded([&] {
        const std::string strText = FuzzText(pData, iSize);
        CSiteThresholds thresholds;
        thresholds.m_iMinLeft = 1;
        thresholds.m_iMinRight = 1;
        thresholds.m_iMinMiss = 1;
        CTableTrainSet tableSet;
        try {
            tableSet = BuildTableTrainSet(strText, "peptides.txt", CTableRowFilter(), thresholds);
        } catch (const CError&) {
            return; // a table the trainer refuses with a reason
        }
        std::string strOut;
        AppendTableSiteList(strOut, tableSet);
        AppendTableTrainLines(strOut, tableSet);
    });
    return 0;
}

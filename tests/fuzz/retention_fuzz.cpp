// The reader of retentionTimes.txt and the pooling of its runs: any table the reader takes must
// pool without a fault, every run either kept or left out, and each peptide's time finite whenever
// the table's times are not huge. A modified sequence read as a peptide form reads back from the
// form's own text as the same form.
#include <cmath>

#include "results/RetentionTimes.h"
#include "retention/PeptideForms.h"
#include "retention/RunAlignment.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    if (iSize == 0) {
        return 0;
    }
    RunGuarded([&] {
        // The first byte sets how many shared peptides a run needs.
        std::istringstream iss(FuzzText(pData + 1, iSize - 1));
        std::vector<CRetentionObservation> vRows;
        try {
            vRows = ReadRetentionTimes(iss, "fuzz");
        } catch (const CError&) {
            return;
        }
        bool bModest = true;
        for (const CRetentionObservation& row : vRows) {
            bModest = bModest && std::fabs(row.m_dRetentionTime) < 1e6;
            CPeptideForm form;
            CPeptideForm again;
            if (ReadPeptideForm(row.m_strModifiedSequence, form) &&
                (!ReadPeptideForm(form.m_strText, again) || again.m_strText != form.m_strText ||
                 again.m_strSequence != form.m_strSequence)) {
                __builtin_trap();
            }
        }
        const CRetentionSet set = PoolRetentionTimes(vRows, pData[0] % 8);
        for (const CRetentionPeptide& peptide : set.m_vPeptides) {
            if (bModest && !std::isfinite(peptide.m_dMinutes)) {
                __builtin_trap();
            }
            if (peptide.m_iRunNum < 1 || static_cast<size_t>(peptide.m_iRunNum) > set.m_vRuns.size()) {
                __builtin_trap();
            }
        }
    });
    return 0;
}

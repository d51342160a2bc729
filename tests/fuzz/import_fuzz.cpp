// The engine readers of ImportIdentification and the folder built from what they read. The first
// byte picks the engine, the rest is its table; the rows are placed in two fixed proteins and both
// tables formatted. A refused table is an expected outcome, not a finding.
#include "import/EngineTable.h"
#include "import/IdentificationFolder.h"
#include "input/Records.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    if (iSize == 0) {
        return 0;
    }
    static const std::vector<CProtein>* s_pProteins = [] {
        auto* pProteins = new std::vector<CProtein>(2);
        (*pProteins)[0].m_strProteinName = "P1";
        (*pProteins)[0].m_strSequence = "MPEPTIDEKAAGRLLK";
        (*pProteins)[1].m_strProteinName = "HPRR4120251_poolB";
        (*pProteins)[1].m_strSequence = "GGGAAGRKEVPKQQAAYRSSS";
        return pProteins;
    }();
    RunGuarded([&] {
        const EEngine eEngine = static_cast<EEngine>(pData[0] % 7);
        std::istringstream iss(FuzzText(pData + 1, iSize - 1));
        CIdentificationFolder folder;
        CImportTally tally;
        try {
            MakeEngineReader(eEngine, CImportOptions())->Read(iss, "fuzz", tally, [&](CPsmRow& row) { folder.Add(row); });
        } catch (const CImportError&) {
            return;
        }
        folder.Place(*s_pProteins, tally);
        if (tally.m_iRowsRead != tally.m_iRowsKept + tally.SkippedTotal()) {
            __builtin_trap();
        }
        folder.FormatPeptideTable();
        folder.FormatExperimentalDesign();
        // The retention times read back as written: no field of a row may break its line.
        const std::vector<CRetentionObservation> vTimes = folder.RetentionObservations();
        std::stringstream ss;
        WriteRetentionTimes(ss, vTimes);
        if (ReadRetentionTimes(ss, "fuzz").size() != vTimes.size()) {
            __builtin_trap();
        }
    });
    return 0;
}

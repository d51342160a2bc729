// The spectral library readers of DesignAssayPanel (TSV assay libraries and NIST .msp) and the
// transitions chosen from what they read. The first byte picks the format, the rest is the file; the
// transitions of a fixed peptide are then chosen with every precursor the library holds. A refused
// file is an expected outcome, not a finding.
#include "assay/AssayRules.h"
#include "assay/AssayTransitions.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    if (iSize == 0) {
        return 0;
    }
    static const CResidueMasses* s_pMasses = [] {
        std::string strTable = "Name\tMonoisotopicMass\n";
        const char* pResidues = "ACDEFGHIKLMNPQRSTVWY";
        for (int i = 0; i < 20; ++i) {
            strTable += std::string(1, pResidues[i]) + "\t" + std::to_string(57.0 + 7.0 * i) + "\n";
        }
        strTable += "Water\t18.010565\nProton\t1.007276\nCarbamidomethyl\t57.021464\n";
        std::istringstream iss(strTable);
        return new CResidueMasses(CResidueMasses::Read(iss, "masses"));
    }();
    RunGuarded([&] {
        std::istringstream iss(FuzzText(pData + 1, iSize - 1));
        CSpectralLibrary library;
        try {
            if (pData[0] % 2 == 0) {
                library.ReadTsv(iss, "fuzz.tsv");
            } else {
                library.ReadMsp(iss, "fuzz.msp");
            }
        } catch (const CAssayError&) {
            return;
        }
        CIonSettings settings;
        settings.m_bBIons = true;
        settings.m_bHeavyK = true;
        for (const char* pPeptide : {"PEPTIDEK", "ACDCK", "LLLPLLLLK"}) {
            DesignPeptideAssay(pPeptide, *s_pMasses, true, {1, 2, 3, 4, -1}, settings, &library);
        }
    });
    return 0;
}

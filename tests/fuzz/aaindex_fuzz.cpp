// The amino-acid index table reader. The calculator is built once without a table; every input is
// read into it through the non-fatal reader, and a peptide is featurised with whatever was read.
#include "features/FeatureCalculator.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    static CFeatureCalculator* s_pCalculator = new CFeatureCalculator(CFeatureCalculator::CWithoutIndexFile{});
    RunGuarded([&] {
        std::istringstream iss(FuzzText(pData, iSize));
        std::string strError;
        if (s_pCalculator->ReadAAIndexStream(iss, strError)) {
            double adFeatures[CFeatureCalculator::kFeatureNum];
            s_pCalculator->CalculatePeptideFeatures("PEPTIDEK", "AKPEPTIDEKRW", adFeatures);
        }
    });
    return 0;
}

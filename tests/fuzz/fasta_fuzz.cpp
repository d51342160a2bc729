// The FASTA reader with an identifier rule: the first line of the input is the rule, the rest the
// database. Every identifier of the form Pn is an identified group.
#include "input/FastaReader.h"
#include "input/Records.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    const std::string strText = FuzzText(pData, iSize);
    const size_t iLineEnd = strText.find('\n');
    const std::string strRule = strText.substr(0, iLineEnd);
    const std::string strFasta = iLineEnd == std::string::npos ? std::string() : strText.substr(iLineEnd + 1);
    CBasicParameters parameters;
    if (!parameters.m_regIdentifierParsingRule.Compile(strRule)) {
        return 0;
    }
    const CProteinGroupMap mapGroups = {{"P1", 1}, {"P2", 2}, {"", 3}, {"sp|P1|A", 4}};
    RunGuarded([&] {
        CNullReporter silent;
        std::istringstream iss(strFasta);
        std::vector<CProtein> vProteins;
        std::string strMissing;
        ReadFastaStream(parameters, iss, "db.fasta", vProteins, mapGroups, &strMissing, silent);
    });
    return 0;
}

#include "input/ProteinGroups.h"

#include "common/Text.h"
#include "input/FastaReader.h"

CIdentifierCount LoadProteinGroups(const CBasicParameters& basicParameters, std::vector<CProtein>& vProteins,
                                   const std::vector<CPeptide>& vPeptides, const std::string& strParameterFilePath,
                                   CRunReporter& reporter)
{
    CProteinGroupMap mapGroups;
    for (const CPeptide& peptide : vPeptides) {
        mapGroups[peptide.m_strProteinName] += peptide.m_iSpectralCount;
    }
    reporter.Report("Load " + std::to_string(mapGroups.size()) + " protein groups.\n");

    ReadFastaFile(basicParameters, vProteins, mapGroups, reporter);
    const std::vector<std::string> vWithout = GroupsWithoutSequence(vProteins, mapGroups);
    WriteIdentProteinsWithoutSeq(basicParameters, vWithout, reporter);
    reporter.Report("There are " + std::to_string(vProteins.size()) + " proteins which have sequence in the fasta file.\n");

    CIdentifierCount count;
    count.m_iGroupNum = mapGroups.size();
    count.m_iFoundNum = mapGroups.size() - vWithout.size();
    if (count.MostMissing()) {
        // The database is read again only here, to find a header line that shows what went wrong.
        std::ifstream ifs;
        if (OpenInputFile(ifs, basicParameters.m_strProteinSequenceFilePath)) {
            reporter.Diagnostic(IdentifierRuleAdvice(ifs, basicParameters.m_strProteinSequenceFilePath,
                                                     basicParameters.m_regIdentifierParsingRule, count, vWithout,
                                                     strParameterFilePath));
        }
    }
    return count;
}

CIdentifierCount LoadProteinGroups(const CBasicParameters& basicParameters, std::vector<CProtein>& vProteins,
                                   const std::vector<CPeptide>& vPeptides, CRunReporter& reporter)
{
    return LoadProteinGroups(basicParameters, vProteins, vPeptides, "the parameter file", reporter);
}

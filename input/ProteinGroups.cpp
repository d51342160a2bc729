/*
 * Sums the peptides' spectral counts into protein groups, has the FASTA reader look for the
 * groups' sequences, and reports how many were found. The reading step gathers counts and
 * accessions into one record, which the reporting step only reads, so reading must come first. The
 * last function runs both and hands back just the counts.
 */
#include "input/ProteinGroups.h"

#include "common/Text.h"
#include "input/FastaReader.h"
#include "input/Records.h"

CProteinGroupReading ReadProteinGroups(const CBasicParameters& basicParameters, std::vector<CProtein>& vProteins,
                                       const std::vector<CPeptide>& vPeptides, CRunReporter& reporter)
{
    CProteinGroupMap mapGroups;
    for (const CPeptide& peptide : vPeptides) {
        // The key is the peptide's first accession alone: two peptides led by the same accession,
        // with counts 3 and 2, give one group with 5.
        mapGroups[peptide.m_strProteinName] += peptide.m_iSpectralCount;
    }
    reporter.Report("Load " + std::to_string(mapGroups.size()) + " protein groups.\n");

    CProteinGroupReading reading;
    ReadFastaFile(basicParameters, vProteins, mapGroups, &reading.m_strMissingEntries, reporter);
    reading.m_vWithoutSequence = GroupsWithoutSequence(vProteins, mapGroups);
    reading.m_count.m_iGroupNum = mapGroups.size();
    // Found is derived as the rest, so it relies on the list naming each group at most once.
    reading.m_count.m_iFoundNum = mapGroups.size() - reading.m_vWithoutSequence.size();
    return reading;
}

void ReportProteinGroups(const CBasicParameters& basicParameters, const CProteinGroupReading& reading,
                         size_t iProteinNum, const std::string& strParameterFilePath, CRunReporter& reporter)
{
    reporter.Report("There are " + std::to_string(iProteinNum) + " proteins which have sequence in the fasta file.\n");
    // With 7 groups, 3 found gives the advice (6 < 7) and 4 does not; zero groups never do.
    if (reading.m_count.MostMissing()) {
        // The database is read again only here, to find a header line that shows what went wrong.
        std::ifstream ifs;
        // If the database cannot be opened again, the advice is left out and the run goes on.
        if (OpenInputFile(ifs, basicParameters.m_strProteinSequenceFilePath)) {
            reporter.Diagnostic(IdentifierRuleAdvice(ifs, basicParameters.m_strProteinSequenceFilePath,
                                                     basicParameters.m_regIdentifierParsingRule, reading.m_count,
                                                     reading.m_vWithoutSequence, strParameterFilePath));
        }
    }
}

CIdentifierCount LoadProteinGroups(const CBasicParameters& basicParameters, std::vector<CProtein>& vProteins,
                                   const std::vector<CPeptide>& vPeptides, CRunReporter& reporter)
{
    const CProteinGroupReading reading = ReadProteinGroups(basicParameters, vProteins, vPeptides, reporter);
    ReportProteinGroups(basicParameters, reading, vProteins.size(), "the parameter file", reporter);
    return reading.m_count;
}

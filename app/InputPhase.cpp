/*
 * Loads the identified peptides and the protein groups, filters the proteins by abundance, narrows
 * the peptides to the proteins kept and splits those into two halves. The context's lists are
 * changed in place, so each count is noted before a later step shortens the list. The group counts
 * stored here also serve the later phases, whose warnings ask MissingSequenceCause whether absent
 * sequences explain an empty result.
 */
#include "app/Phases.h"

#include "app/RunSummary.h"
#include "results/InputFiles.h"
#include "results/OutputCatalogue.h"
#include "input/PeptideTable.h"
#include "input/ProteinGroups.h"
#include "input/Records.h"
#include "selection/ProteinFilter.h"
#include "selection/TrainingSplit.h"

void RunInputPhase(CRunContext& context)
{
    const CBasicParameters& basicParameters = context.m_basicParameters;
    const std::string& strResultPath = basicParameters.m_strResultPath;
    std::vector<CProtein>& vProteins = context.m_vProteins;
    std::vector<CPeptide>& vIdentifiedPeptides = context.m_vIdentifiedPeptides;
    CRunReporter& reporter = context.m_reporter;
    CStageCounts& stageCounts = context.m_facts.m_stageCounts;
    const long long iStart = NowMilliseconds();
    stageCounts.m_strPeptideTablePath = PeptideTablePath(basicParameters.m_strIdentResultDirectoryPath);
    stageCounts.m_strResultPathAsWritten = strResultPath;
    LoadIdentifiedPeptides(basicParameters, vIdentifiedPeptides, context.m_iThreadNum, reporter);
    // Noted now because FilterIdentifiedPeptides shortens this same list further down; the summary
    // would otherwise see only the later size.
    context.m_facts.m_vCounts.emplace_back("groupUniquePeptides", vIdentifiedPeptides.size());
    stageCounts.m_iGroupUniquePeptides = static_cast<long long>(vIdentifiedPeptides.size());

    // The protein groups and their sequences, with the two lists of what found no partner.
    const CProteinGroupReading reading = ReadProteinGroups(basicParameters, vProteins, vIdentifiedPeptides, reporter);
    WriteMissingProteins(OutputPath(strResultPath, EOutputFile::MissingProteins), reading.m_strMissingEntries);
    WriteIdentProteinsWithoutSeq(OutputPath(strResultPath, EOutputFile::IdentProteinsWithoutSeq),
                                 reading.m_vWithoutSequence, reporter);
    ReportProteinGroups(basicParameters, reading, vProteins.size(), context.m_strParameterFilePath, reporter);
    // MissingSequenceCause reads this copy, so it must be stored before a later phase builds its
    // warnings.
    context.m_identifierCount = reading.m_count;
    context.m_facts.m_vCounts.emplace_back("proteinsWithSequence", vProteins.size());
    stageCounts.m_iProteinGroups = static_cast<long long>(reading.m_count.m_iGroupNum);
    stageCounts.m_iProteinsWithSequence = static_cast<long long>(vProteins.size());

    // The abundance filter: the protein table before and after it.
    const std::vector<CProtein> vRanked =
        DeleteLowAbundanceProteins(vProteins, vIdentifiedPeptides, context.m_iThreadNum, reporter);
    // vRanked holds the table from before the filter, while vProteins has already been cut in
    // place.
    SaveProteinGroups(OutputPath(strResultPath, EOutputFile::AllIdentProteins), vRanked, reporter);
    SaveProteinGroups(OutputPath(strResultPath, EOutputFile::RemainIdentProteins), vProteins, reporter);
    reporter.Report("After deleting low abundance proteins, leave " + std::to_string(vProteins.size()) + " proteins\n");
    stageCounts.m_iKeptProteins = static_cast<long long>(vProteins.size());
    // The run goes on with an empty list. The training half then holds no protein either, so the
    // cleavage phase warns about its empty site classes as well.
    if (vProteins.empty()) {
        reporter.Diagnostic(
            "Warning:\tThe protein filter kept no protein: it keeps the proteins in the upper halves by "
            "spectral count and by sequence coverage, of those with a sequence in the FASTA database. Check that "
            "IdentifierParsingRule gives the accessions of the Proteins column and that ProteinSequenceFilePath "
            "is the database of the search.\n");
    }

    // The peptides of the kept proteins, and the split into the two halves.
    SaveStringList(OutputPath(strResultPath, EOutputFile::FilteredProteins),
                   FilterIdentifiedPeptides(vProteins, vIdentifiedPeptides));
    reporter.Report("After deleting proteins, leave " + std::to_string(vIdentifiedPeptides.size()) +
                    " identified peptides\n");
    // Has to follow the filter, so that only kept proteins are shared out. The first kept protein
    // goes to the half not used for cleavage training, so a single kept protein leaves the
    // training half empty.
    SelectTrainProteins(vProteins, reporter);
    WriteIdentifiedProteins(OutputPath(strResultPath, EOutputFile::IdentifiedProteins), vProteins, reporter);
    WriteIdentifiedPeptides(OutputPath(strResultPath, EOutputFile::IdentifiedPeptides), vIdentifiedPeptides, reporter);
    ReportPhaseTime("Preprocess the input data using ", iStart, " s\n\n");
}

// The text starts with a space because callers append it straight to a warning sentence. Callers
// test for an empty result and then fall back to their own cause or threshold advice. With 12 of
// 300 groups found, it begins " Only 12 of 300 identified protein groups".
std::string MissingSequenceCause(const CRunContext& context)
{
    const CIdentifierCount& count = context.m_identifierCount;
    if (!count.MostMissing()) {
        return "";
    }
    return " Only " + std::to_string(count.m_iFoundNum) + " of " + std::to_string(count.m_iGroupNum) +
           " identified protein groups found a sequence in the FASTA database: fix IdentifierParsingRule or "
           "ProteinSequenceFilePath (see the warnings above); the thresholds are not the cause.";
}

// ImportIdentification: turns the identification tables of other search engines (FragPipe, DIA-NN,
// Sage, Percolator, mzTab, mokapot, MaxQuant's evidence.txt) into the identification folder the run
// and the cleavage trainer read.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "common/FolderLock.h"
#include "common/OutputSet.h"
#include "common/Report.h"
#include "common/Text.h"
#include "common/ToolMain.h"
#include "tools/OptionChecks.h"
#include "import/EngineTable.h"
#include "import/IdentificationFolder.h"
#include "input/HeaderStyle.h"
#include "input/Protein.h"

namespace {

// Copies only the keys of the map, in its iteration order. The counts are dropped because
// ChooseRule needs nothing but the accession names.
std::vector<std::string> AccessionList(const CProteinGroupMap& mapAccessions)
{
    std::vector<std::string> vAccessions;
    vAccessions.reserve(mapAccessions.size());
    for (const auto& [strAccession, iCount] : mapAccessions) {
        vAccessions.push_back(strAccession);
    }
    return vAccessions;
}

// The rule for the FASTA headers and the engine's accessions, said on standard error.
CIdentifierChoice ChooseRule(const std::string& strFasta, const std::vector<std::string>& vAccessions)
{
    std::ifstream ifs;
    // Opened here rather than in ChooseIdentifierRule, which takes a stream, so that the error can
    // name the file.
    if (!OpenInputFile(ifs, strFasta)) {
        throw CImportError(strFasta, 0, "cannot open the FASTA file");
    }
    // The choice carries two results that Run needs together: the rule for reading the headers,
    // and the map of accessions to rename in the folder so that both sides match.
    CIdentifierChoice choice = ChooseIdentifierRule(ifs, vAccessions);
    WriteDiagnostic(strFasta + ": " + choice.Describe() + "\n");
    return choice;
}

// The likely cause when no row is left, for the one line that ends the tool.
std::string NothingKeptCause(const CImportTally& beforeFasta, const CImportTally& total,
                             const std::vector<CProtein>& vProteins, size_t iAccessions, const std::string& strFasta,
                             bool bRuleGiven)
{
    // The tests follow the order of the import, from reading to placing, and each one relies on
    // those above it having failed. Keep that order when adding a cause.
    if (total.m_iRowsRead == 0) {
        return "the inputs hold no identification row (a table with its header only, or an archive without a table)";
    }
    if (beforeFasta.m_iRowsKept == 0) {
        // Finds the skip reason with the highest count. The comparison is strict, so a tie goes to
        // the lower index: counts of 3, 7 and 7 give index 1.
        size_t iLargest = 0;
        for (size_t i = 1; i < kSkipReasonNum; ++i) {
            if (beforeFasta.m_aSkipped[i] > beforeFasta.m_aSkipped[iLargest]) {
                iLargest = i;
            }
        }
        const ESkipReason eReason = static_cast<ESkipReason>(iLargest);
        // Only reasons that an option or the table's notation can explain get advice; the others
        // add an empty text. Each branch is a string literal, so the pointer stays valid.
        const char* pAdvice = eReason == ESkipReason::AboveQValue        ? " (check --max-q-value)"
                              : eReason == ESkipReason::BelowProbability ? " (check --min-probability)"
                              : eReason == ESkipReason::Decoy || eReason == ESkipReason::Contaminant
                                  ? " (check --decoy-prefix and --contaminant-prefix)"
                              : eReason == ESkipReason::UnparsableModification
                                  ? " (a notation the reader does not know, or a modified sequence that disagrees with "
                                    "the plain one: is the header in step with the rows?)"
                                  : "";
        return "every row was skipped before the FASTA was read, most as " + std::string(SkipReasonText(eReason)) + pAdvice;
    }
    // Rows were kept, but no FASTA entry matched their accessions. With a rule from the user that
    // rule is the first suspect; otherwise the choice of FASTA file is.
    if (vProteins.empty()) {
        return "none of the " + std::to_string(iAccessions) + " accessions of the tables names an entry of " + strFasta +
               (bRuleGiven ? ": check --rule against the accessions and the FASTA headers"
                           : ": is it the FASTA the engine searched?");
    }
    // all_of is true for an empty list, so this test has to come after the one for no proteins, or
    // that case would be reported as entries without residues.
    if (std::all_of(vProteins.begin(), vProteins.end(),
                    [](const CProtein& protein) { return protein.m_strSequence.empty(); })) {
        return "the entries of " + strFasta + " hold no residues (a file of header lines only?)";
    }
    // What remains: entries matched and at least one has residues, yet no peptide could be placed.
    return "no peptide lies in the sequence of its proteins in " + strFasta + ": is it the FASTA the engine searched?";
}

// What one call of the tool asks for, parsed once from its command line: the readers' own options
// (CImportOptions) and, beside them, the inputs and the output.
class CImportSettings {
public:
    // The name as typed; CompleteImportSettings turns it into m_eEngine.
    std::string m_strEngine;
    std::vector<std::string> m_vInputs;
    std::string m_strFasta;
    std::string m_strOutput;
    // Empty: the rule is read from the FASTA headers and the engine's accessions.
    std::string m_strRule;
    std::string m_strContaminants;
    // The parser writes the prefixes and limits straight into this object, while m_setContaminants
    // is filled later by CompleteImportSettings.
    CImportOptions m_importOptions;
    // The initial value is only a placeholder: --engine is required, and its name is resolved
    // after parsing.
    EEngine m_eEngine = EEngine::FragPipe;
};

// Binds each option to a field by reference, so settings must stay alive and in place until the
// parse is over.
void AddImportOptions(CLI::App& app, CImportSettings& settings)
{
    CImportOptions& options = settings.m_importOptions;
    // IsMember refuses other names during parsing, so a new engine has to be added to this list as
    // well as to ParseEngine.
    app.add_option("--engine", settings.m_strEngine,
                   "fragpipe, diann, sage, percolator, mztab, mokapot or maxquant (evidence.txt)")
        ->required()
        ->check(CLI::IsMember({"fragpipe", "diann", "sage", "percolator", "mztab", "mokapot", "maxquant"}));
    app.add_option(
           "TABLE", settings.m_vInputs,
           "the engine's tables (psm.tsv, report.tsv, results.sage.tsv, the PSM tables, .mztab, evidence.txt), or zip "
           "archives of them")
        ->required();
    app.add_option("--fasta", settings.m_strFasta, "the FASTA file the engine searched")->required();
    app.add_option("-o,--output", settings.m_strOutput, "the identification folder to write")->required();
    app.add_option("--rule", settings.m_strRule,
                   "regular expression whose group 1 gives, from a FASTA header, the accession the engine writes "
                   "(default: read from the header's style: UniProt, UPS, ENSEMBL, RefSeq or the first word)");
    app.add_option("--decoy-prefix", options.m_strDecoyPrefix,
                   "accessions of decoys start with this (default: any of DECOY_, rev_, REV__, XXX_)");
    app.add_option("--contaminant-prefix", options.m_strContaminantPrefix,
                   "accessions of contaminants start with this (default: any of CON__, CONTAMINANT_, "
                   "sp|CONTAMINANT_, contam_)");
    app.add_option("--contaminants", settings.m_strContaminants,
                   "FILE: a FASTA of common contaminants (cRAP); accessions of its entries are contaminants "
                   "whatever their prefix");
    // Both ends of the range are accepted. The default shown in the help is the value the field
    // holds at this point.
    app.add_option("--max-q-value", options.m_dMaxQValue,
                   "rows of a larger q-value are skipped (diann, sage, percolator, mokapot)")
        ->check(CLI::Range(0.0, 1.0))
        ->capture_default_str();
    app.add_option("--min-probability", options.m_dMinProbability,
                   "rows of a smaller PeptideProphet probability are skipped (fragpipe; default: none)")
        ->check(CLI::Range(0.0, 1.0));
    NameOptionValues(app, {{"--fasta", "FILE"},
                           {"--output", "DIR"},
                           {"--rule", "REGEX"},
                           {"--decoy-prefix", "PREFIX"},
                           {"--contaminant-prefix", "PREFIX"},
                           {"--max-q-value", "Q"}});
}

// After parsing (and once the output folder is held): the engine by its name and the accessions of
// the contaminants' FASTA. Throws when the file cannot be read.
void CompleteImportSettings(CImportSettings& settings)
{
    ParseEngine(settings.m_strEngine, settings.m_eEngine);
    // Without this option the set keeps its initial state.
    if (!settings.m_strContaminants.empty()) {
        settings.m_importOptions.m_setContaminants = ContaminantAccessions(settings.m_strContaminants);
    }
}

// Reads all tables into one folder object, settles the identifier rule, places the peptides in the
// FASTA sequences and only then writes. Failures along the way are thrown as exceptions, which
// leave Run before the output set is committed.
int Run(int argc, char** argv)
{
    CLI::App app{"Writes the identification folder (peptides.txt and experimentalDesignTemplate.txt) that\n"
                 "ConstructOrvanSeparateTrainSet and TrainCleavageModel --from-peptides read, from the PSM or\n"
                 "precursor tables of another search engine and the FASTA file it searched."};
    CImportSettings settings;
    AddImportOptions(app, settings);
    // --help on standard output, option errors on standard error.
    if (int iStatus = 0; !optionchecks::ParseToolOptions(app, argc, argv, ToolStandardOutput(), iStatus)) {
        return iStatus;
    }
    const std::string& strOutput = settings.m_strOutput;
    const std::string& strFasta = settings.m_strFasta;
    // The folder is this run's alone from here on (created when missing).
    LockToolOutputFolder(strOutput, true);
    // Has to come before MakeEngineReader, which is handed the options with the contaminant
    // accessions already in them.
    CompleteImportSettings(settings);

    const std::unique_ptr<CEngineReader> pReader = MakeEngineReader(settings.m_eEngine, settings.m_importOptions);
    CIdentificationFolder folder;
    CImportTally total;
    std::vector<std::pair<std::string, CImportTally>> vTables;
    // One object serves all the inputs, so what it records for one is known when the next is read.
    CSeenInputs seen;
    const CPsmRowSink sink = [&](CPsmRow& row) { folder.Add(row); };
    for (const std::string& strInput : settings.m_vInputs) {
        // The callback works per table, not per input: an archive may hold several tables, so
        // vTables can be longer than the list of inputs.
        ReadEngineInput(
            *pReader, strInput, sink, total,
            [&](const std::string& strName, const CImportTally& tally) {
                for (const std::string& strNote : tally.m_vNotes) {
                    WriteDiagnostic("Note:\t" + strNote + "\n");
                }
                // One entry is added for each NextTable call, so the order of vTables is the order
                // in which the folder met the tables. The tallies handed to Place depend on that.
                vTables.emplace_back(strName, tally);
                folder.NextTable();
            },
            &seen);
    }
    // A copy, because Place changes total. NothingKeptCause needs the earlier state to tell rows
    // skipped while reading from peptides lost against the FASTA.
    const CImportTally beforeFasta = total;
    // Ends here without opening the FASTA, since there is nothing to look up in it.
    if (total.m_iRowsKept == 0) {
        for (const auto& [strName, tally] : vTables) {
            WriteDiagnostic(strName + ": " + tally.Describe() + "\n");
        }
        WriteDiagnostic("All inputs: " + total.Describe() + "\n");
        // With no row kept, NothingKeptCause returns from one of its first two cases, so the empty
        // protein list, the 0 and the false are never used.
        throw CImportError(strOutput, 0,
                           "not written: no peptide was kept: " + NothingKeptCause(total, total, {}, 0, strFasta, false));
    }
    // Taken before any renaming: these are the accessions as the tables gave them, and their
    // number appears in the message when nothing is kept.
    const CProteinGroupMap mapAccessions = folder.Accessions();
    std::string strRule = settings.m_strRule;
    const bool bRuleGiven = !strRule.empty();
    // A rule given by the user is used as it stands, and the folder's accessions are not renamed
    // to fit it.
    if (!bRuleGiven) {
        const CIdentifierChoice choice = ChooseRule(strFasta, AccessionList(mapAccessions));
        strRule = choice.m_strRule;
        folder.RenameProteins(choice.m_mapRenamed);
    }
    CConsoleLogReporter reporter;
    // Asks the folder for its accessions again instead of using mapAccessions, which would still
    // hold the names from before RenameProteins.
    const std::vector<CProtein> vProteins = ReadFastaProteins(strFasta, strRule, folder.Accessions(), reporter);
    // Place takes the tallies without their names, so they are copied in the order of vTables; the
    // same index then joins name and tally below.
    std::vector<CImportTally> vTableTallies;
    for (const auto& [strName, tally] : vTables) {
        vTableTallies.push_back(tally);
    }
    // Updates total and the tally of each table together, so the lines printed afterwards include
    // what the FASTA step dropped.
    folder.Place(vProteins, total, &vTableTallies);
    // The tables' lines after the FASTA, so that they add up to the line of all inputs.
    for (size_t i = 0; i < vTables.size(); ++i) {
        WriteDiagnostic(vTables[i].first + ": " + vTableTallies[i].Describe() + "\n");
    }
    WriteDiagnostic("All inputs: " + total.Describe() + "\n");
    // Rows were kept while reading, so an empty folder here means that the FASTA step removed the
    // last peptides.
    if (folder.PeptideNum() == 0) {
        throw CImportError(strOutput, 0,
                           "not written: no peptide was kept: " +
                               NothingKeptCause(beforeFasta, total, vProteins, mapAccessions.size(), strFasta, bRuleGiven));
    }
    // The tables appear together: an interrupted import never pairs new peptides with an older design.
    COutputSet outputs(strOutput);
    folder.Write(strOutput);
    WriteDiagnostic("Wrote " + strOutput + "/peptides.txt: " + std::to_string(folder.PeptideNum()) + " peptides of " +
                    std::to_string(folder.ProteinNum()) + " proteins in " + std::to_string(folder.ExperimentNum()) +
                    " experiments, and " + strOutput + "/experimentalDesignTemplate.txt\n");
    // Written before Commit so that the retention times belong to the same output set as the
    // peptides. A count of 0 means that no such file is written.
    const size_t iTimes = folder.WriteRetentionTimes(strOutput);
    outputs.Commit();
    if (iTimes > 0) {
        WriteDiagnostic("Wrote " + strOutput + "/" + kRetentionTimesFileName + ": " + std::to_string(iTimes) +
                        " identifications with their retention time\n");
    } else {
        WriteDiagnostic("Note:\tthe tables give no retention time: no " + std::string(kRetentionTimesFileName) +
                        " is written\n");
    }
    // Prints the rule actually used, given or chosen, so that the run can read the FASTA headers
    // the same way as this import did.
    WriteDiagnostic("In the run's parameter file: IdentResultDirectoryPath=\"" + strOutput +
                    "\" and IdentifierParsingRule=\"" + strRule + "\"\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Exceptions thrown in Run end in this shared frame, which reports the reason on standard
    // error.
    return RunQuietToolMain("ImportIdentification", argc, argv, Run);
}

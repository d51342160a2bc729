// ImportIdentification: turns the identification tables of other search engines (FragPipe, DIA-NN,
// Sage, Percolator, mzTab) into the identification folder the run and the cleavage trainer read.
#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

#include "common/Report.h"
#include "common/ToolMain.h"
#include "tools/OptionChecks.h"
#include "import/EngineTable.h"
#include "import/IdentificationFolder.h"

namespace {

// Rows of all tables are gathered in one folder object, then matched to the FASTA proteins, then
// written. The order is fixed: the accessions to look for are known only after the last table, and
// the peptides can be placed only once the proteins are read.
int Run(int argc, char** argv)
{
    CLI::App app{"Writes the identification folder (peptides.txt and experimentalDesignTemplate.txt) that\n"
                 "ConstructOrvanSeparateTrainSet and TrainCleavageModel --from-peptides read, from the PSM or\n"
                 "precursor tables of another search engine and the FASTA file it searched."};
    std::string strEngine;
    std::vector<std::string> vInputs;
    std::string strFasta;
    std::string strOutput;
    // Group 1 must equal the accession in the table, character for character:
    // ">sp|P02768|ALBU_HUMAN Albumin" gives "sp|P02768|ALBU_HUMAN", which is not the same as a
    // table's "P02768".
    std::string strRule = ">(\\S+)";
    CImportOptions options;
    // A new engine needs its name here as well as in ParseEngine, or the option is refused before
    // ParseEngine sees it.
    app.add_option("--engine", strEngine, "fragpipe, diann, sage, percolator or mztab")
        ->required()
        ->check(CLI::IsMember({"fragpipe", "diann", "sage", "percolator", "mztab"}));
    app.add_option(
           "inputs", vInputs,
           "the engine's tables (psm.tsv, report.tsv, results.sage.tsv, the PSM tables, .mztab), or zip archives of them")
        ->required();
    app.add_option("--fasta", strFasta, "the FASTA file the engine searched")->required();
    app.add_option("-o,--output", strOutput, "the identification folder to write")->required();
    app.add_option("--rule", strRule,
                   "regular expression whose group 1 gives, from a FASTA header, the accession the engine writes")
        ->capture_default_str();
    // No default is captured for the two prefixes, because it depends on the engine; the help text
    // states it instead.
    app.add_option("--decoy-prefix", options.m_strDecoyPrefix,
                   "accessions of decoys start with this (default: rev_, or REV__ for percolator and mztab)");
    app.add_option("--contaminant-prefix", options.m_strContaminantPrefix,
                   "accessions of contaminants start with this (default: contam_, or CON__ for percolator and mztab)");
    app.add_option("--max-q-value", options.m_dMaxQValue, "rows of a larger q-value are skipped (diann, sage, percolator)")
        ->check(CLI::Range(0.0, 1.0))
        ->capture_default_str();
    // --help on standard output, option errors on standard error.
    if (int iStatus = 0; !optionchecks::ParseToolOptions(app, argc, argv, ToolStandardOutput(), iStatus)) {
        return iStatus;
    }
    // The starting value only keeps the variable defined; strEngine has already passed IsMember
    // and decides the engine.
    EEngine eEngine = EEngine::FragPipe;
    ParseEngine(strEngine, eEngine);

    const std::unique_ptr<CEngineReader> pReader = MakeEngineReader(eEngine, options);
    CIdentificationFolder folder;
    CImportTally total;
    // Hands each row straight to the folder, so the tables need no common row list in memory.
    const CPsmRowSink sink = [&](CPsmRow& row) { folder.Add(row); };
    for (const std::string& strInput : vInputs) {
        // The same total goes into each call and grows over all inputs, while the callback reports
        // a single table. It prints the name it is given rather than strInput, since one zip
        // archive can hold several tables.
        ReadEngineInput(*pReader, strInput, sink, total, [](const std::string& strName, const CImportTally& tally) {
            WriteDiagnostic(strName + ": " + tally.Describe() + "\n");
        });
    }
    CConsoleLogReporter reporter;
    const std::vector<CProtein> vProteins = ReadFastaProteins(strFasta, strRule, folder.Accessions(), reporter);
    // Place also takes the total, so the summary of all inputs is printed only after it.
    folder.Place(vProteins, total);
    WriteDiagnostic("All inputs: " + total.Describe() + "\n");
    folder.Write(strOutput);
    WriteDiagnostic("Wrote " + strOutput + "/peptides.txt: " + std::to_string(folder.PeptideNum()) + " peptides of " +
                    std::to_string(folder.ProteinNum()) + " proteins in " + std::to_string(folder.ExperimentNum()) +
                    " experiments, and " + strOutput + "/experimentalDesignTemplate.txt\n");
    // An empty result is a warning, not a failure: the folder has been written by now and the
    // status stays 0.
    if (folder.PeptideNum() == 0) {
        WriteDiagnostic("Warning:\tno peptide was kept: check --rule against the accessions of the table and the "
                        "FASTA headers\n");
    }
    // Repeats the rule used here, so that the run takes the same identifiers from the FASTA
    // headers as this import did.
    WriteDiagnostic("In the run's parameter file: IdentResultDirectoryPath=\"" + strOutput +
                    "\" and IdentifierParsingRule=\"" + strRule + "\"\n");
    return 0;
}

} // namespace

// The frame calls Run and reports what it throws.
int main(int argc, char** argv)
{
    return RunQuietToolMain("ImportIdentification", argc, argv, Run);
}

// PredictDetectability: ranks the candidate peptides of every protein of a FASTA file with a trained
// detectability model, the list a researcher picks targeted-assay peptides from.
#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <unordered_set>

#include "cleavage/predictor/CleavageModelFile.h"
#include "common/OutputFile.h"
#include "common/Report.h"
#include "common/ToolMain.h"
#include "detectability/model/ProteinScoring.h"
#include "input/FastaCheck.h"
#include "input/FastaReader.h"

namespace {

// A stream that drops everything: the run log of the reused stages, which this tool does not keep.
class CNullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Every entry of the FASTA text, whatever its identifier: the reader keeps the entries whose
// identifier is in the map, so the map is filled with every identifier first.
std::vector<CProtein> ReadAllProteins(const std::string& strPath, const std::string& strRule)
{
    std::ifstream ifs(strPath, std::ios::binary);
    if (!ifs.is_open()) {
        throw CDetectabilityError("Cannot open " + strPath);
    }
    std::ostringstream oss;
    oss << ifs.rdbuf();
    const std::string strText = oss.str();

    CBasicParameters basicParameters;
    if (!basicParameters.m_regIdentifierParsingRule.Compile(strRule)) {
        throw CDetectabilityError("The identifier rule " + strRule + " is not a valid regular expression.");
    }
    CProteinGroupMap mapIdentifiers;
    std::istringstream issHeaders(strText);
    std::string strLine;
    while (std::getline(issHeaders, strLine)) {
        if (!strLine.empty() && strLine[0] == '>') {
            std::string strIdentifier;
            const std::string strHeader = (strLine.back() == '\r' ? strLine.substr(0, strLine.size() - 1) : strLine) + "\n";
            if (basicParameters.m_regIdentifierParsingRule.Search(strHeader, strIdentifier) ==
                CIdentifierRule::ESearch::Found) {
                mapIdentifiers.emplace(strIdentifier, 0);
            }
        }
    }
    // Checked whole before any work: a wrong file stops here with its place named.
    CFastaCheck check;
    std::string strError;
    if (!CheckFastaText(strText, strPath, basicParameters.m_regIdentifierParsingRule, check, strError)) {
        throw CDetectabilityError(strError);
    }
    for (const std::string& strWarning : check.m_vWarnings) {
        WriteDiagnostic("Warning:\t" + strWarning + "\n");
    }
    std::vector<CProtein> vProteins;
    std::istringstream issEntries(strText);
    ReadFastaStream(basicParameters, issEntries, strPath, vProteins, mapIdentifiers, nullptr);
    // An entry repeated exactly is ranked once, under its first place.
    std::unordered_set<std::string> setSeen;
    std::erase_if(vProteins, [&](const CProtein& protein) { return !setSeen.insert(protein.m_strProteinName).second; });
    return vProteins;
}

int Run(int argc, char** argv)
{
    CLI::App app{"Ranks the candidate peptides of every protein of a FASTA file by their predicted\n"
                 "detectability (the model of TrainDetectabilityModel): per protein, its tryptic peptides\n"
                 "in the model's length range, best first."};
    std::string strModelPath;
    std::string strFastaPath;
    std::string strRule = ">(\\S+)";
    std::string strCleavageModelPath = "CleavageModel.mat";
    std::string strOutput;
    int iTop = 0;
    int iThreads = 2;
    app.add_option("--model", strModelPath, "DetectabilityModel.json")->required();
    app.add_option("--fasta", strFastaPath, "protein sequences (FASTA)")->required();
    app.add_option("--rule", strRule, "regular expression whose group 1 is the protein identifier of a header")
        ->capture_default_str();
    app.add_option("--cleavage-model", strCleavageModelPath, "the cleavage model of the run (MAT-file)")
        ->capture_default_str();
    app.add_option("--top", iTop, "keep the N best peptides per protein (0: all)")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    app.add_option("-o,--output", strOutput, "table to write (standard output when not given)");
    app.add_option("--threads", iThreads, "threads for the features and the scoring")
        ->check(CLI::Range(1, 256))
        ->capture_default_str();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int iStatus = app.exit(e);
        return iStatus == 0 ? 0 : 2;
    }

    // Every input is checked, and the output place too, before the digestion and the features.
    if (!strOutput.empty()) {
        const std::string strRefusal = SpecialFileReason(strOutput);
        if (!strRefusal.empty()) {
            throw CDetectabilityError(strRefusal);
        }
    }
    const CDetectabilityModel model = CDetectabilityModel::Load(strModelPath, iThreads);
    int iMinLength = 0;
    int iMaxLength = 0;
    ModelLengthRange(model, iMinLength, iMaxLength);
    const std::string strAAIndexPath = FindAAIndexFile(argv[0]);
    if (strAAIndexPath.empty()) {
        throw CDetectabilityError("aaindex.ini is neither in the working directory nor in the installed data folder.");
    }
    {
        CCleavageModel cleavageModel;
        std::string strReason;
        if (!ReadCleavageModel(strCleavageModelPath, cleavageModel, strReason)) {
            throw CDetectabilityError("The cleavage model cannot be used: " + strReason);
        }
    }
    const CFeatureCalculator calculator(strAAIndexPath);
    const std::vector<CProtein> vProteins = ReadAllProteins(strFastaPath, strRule);
    const std::vector<CScoredPeptide> vScored =
        ScoreProteins(vProteins, iMinLength, iMaxLength, strCleavageModelPath, calculator, model, iThreads);
    // Nothing to rank is no result: no table is written and the status says so.
    if (vScored.empty()) {
        throw CDetectabilityError("No peptide of the " + std::to_string(vProteins.size()) + " proteins of " + strFastaPath
                                  + " lies in the model's length range " + std::to_string(iMinLength) + " to "
                                  + std::to_string(iMaxLength) + "; no table is written.");
    }
    const std::string strTable = FormatPredictionTable(vScored, iTop);
    std::string strReason;
    if (strOutput.empty()) {
        if (!WriteStandardOutput(strTable)) {
            throw CDetectabilityError("Cannot write the table to standard output (a full disk or a closed pipe).");
        }
    } else if (!SaveResultFile(strOutput, strTable, strReason)) {
        throw CDetectabilityError(strReason);
    }
    WriteDiagnostic("Scored " + std::to_string(vScored.size()) + " peptides of " + std::to_string(vProteins.size()) +
                    " proteins\n");
    return 0;
}

} // namespace

namespace {

int ToolMain(int argc, char** argv)
{
    // The reused stages report their steps on the console and in a run log; here the console text
    // goes to standard error and the log nowhere, so that standard output carries the table alone.
    std::cout.rdbuf(std::cerr.rdbuf());
    CNullBuffer nullBuffer;
    std::ostream osNullLog(&nullBuffer);
    AttachLogStream(&osNullLog);
    try {
        return Run(argc, argv);
    } catch (const CDetectabilityError& e) {
        FatalConsoleOnly(std::string("Error:\t") + e.what() + "\n", EExitStatus::InputError);
    } catch (const std::bad_alloc&) {
        FatalConsoleOnly("Error:\tOut of memory.\n", EExitStatus::Stopped);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return RunToolMain("PredictDetectability", argc, argv, ToolMain);
}

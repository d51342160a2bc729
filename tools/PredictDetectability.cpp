// PredictDetectability: ranks the candidate peptides of every protein of a FASTA file with a trained
// detectability model, the list a researcher picks targeted-assay peptides from.
#include <CLI/CLI.hpp>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <limits>
#include <string>

#include "app/RunSummary.h"
#include "results/CleavageModelFile.h"
#include "common/InstalledData.h"
#include "common/Number.h"
#include "common/OutputFile.h"
#include "common/Error.h"
#include "common/Report.h"
#include "common/RunReporter.h"
#include "common/ToolMain.h"
#include "detectability/DefaultDetectabilityModel.h"
#include "detectability/model/Calibration.h"
#include "detectability/model/ProteinScoring.h"
#include "tools/OptionChecks.h"
#include "input/Protein.h"

namespace {

// What one call of the tool asks for, parsed once from its command line; the shipped models stand
// in for the ones not given.
class CPredictionSettings {
public:
    std::string m_strModelPath;
    std::string m_strFastaPath;
    std::string m_strRule;
    std::string m_strCleavageModelPath = kCleavageModelFileName;
    std::string m_strOutput;
    int m_iTop = 0;
    int m_iThreads = 2;
    // NaN: no share stated, the probabilities stay as calibrated.
    double m_dIdentifiedShare = std::numeric_limits<double>::quiet_NaN();
    bool m_bModelGiven = false;
    bool m_bCleavageModelGiven = false;
};

void AddPredictionOptions(CLI::App& app, CPredictionSettings& settings)
{
    app.add_option("--model", settings.m_strModelPath,
                   "DetectabilityModel.json of TrainDetectabilityModel (default: the shipped model, trained on "
                   "pooled runs of several labs)");
    app.add_option("--fasta", settings.m_strFastaPath, "protein sequences (FASTA)")->required();
    app.add_option("--rule", settings.m_strRule,
                   "regular expression whose group 1 is the protein identifier of a header (default: read from the "
                   "header's style: UniProt, UPS, ENSEMBL, RefSeq or the first word)");
    app.add_option("--cleavage-model", settings.m_strCleavageModelPath,
                   "the cleavage model of the run (MAT-file); with the shipped detectability model and no "
                   "CleavageModel.mat here, the shipped cleavage model it was trained with")
        ->capture_default_str();
    app.add_option("--top", settings.m_iTop, "keep the N best peptides per protein (0: all)")
        ->check(optionchecks::WholeAtLeast(0, "give 0 or more peptides per protein (0: all)"))
        ->capture_default_str();
    app.add_option("--identified-share", settings.m_dIdentifiedShare,
                   "the share of the FASTA's digested peptides your run identifies (0 to 1, exclusive): the "
                   "probabilities are shifted in log-odds until their mean over the digest is this share")
        ->type_name("SHARE")
        ->check(optionchecks::Between(0.0, 1.0, "give a share between 0 and 1, such as 0.1"));
    app.add_option("-o,--output", settings.m_strOutput, "table to write (standard output when not given)");
    app.add_option("--threads", settings.m_iThreads, "threads for the features and the scoring")
        ->check(optionchecks::WholeBetween(1, 256, "give 1 to 256 threads"))
        ->capture_default_str();
    NameOptionValues(
        app,
        {{"--model", "FILE"}, {"--fasta", "FILE"}, {"--rule", "REGEX"}, {"--cleavage-model", "FILE"}, {"--output", "FILE"}});
}

// After parsing: what was given, and the checks the parser cannot make. Throws the first refusal.
void CompletePredictionSettings(const CLI::App& app, CPredictionSettings& settings)
{
    settings.m_bModelGiven = app.count("--model") > 0;
    settings.m_bCleavageModelGiven = app.count("--cleavage-model") > 0;
    const double dShare = settings.m_dIdentifiedShare;
    if (!std::isnan(dShare) && !(dShare > 0.0 && dShare < 1.0)) {
        throw CDetectabilityError("--identified-share " + FormatDouble(dShare) +
                                  ": a run identifies more than none and less than all of its digest; give a share "
                                  "between 0 and 1, such as 0.1.");
    }
    if (!settings.m_strOutput.empty()) {
        const std::string strRefusal = SpecialFileReason(settings.m_strOutput);
        if (!strRefusal.empty()) {
            throw CDetectabilityError(strRefusal);
        }
    }
}

int Run(int argc, char** argv)
{
    CLI::App app{"Ranks the candidate peptides of every protein of a FASTA file by their predicted\n"
                 "detectability (the model of TrainDetectabilityModel): per protein, its tryptic peptides\n"
                 "in the model's length range, best first."};
    CPredictionSettings settings;
    AddPredictionOptions(app, settings);
    // --help on standard output, option errors on standard error.
    if (int iStatus = 0; !optionchecks::ParseToolOptions(app, argc, argv, ToolStandardOutput(), iStatus)) {
        return iStatus;
    }
    // Every input is checked, and the output place too, before the digestion and the features.
    CompletePredictionSettings(app, settings);
    std::string& strModelPath = settings.m_strModelPath;
    std::string& strCleavageModelPath = settings.m_strCleavageModelPath;
    const std::string& strFastaPath = settings.m_strFastaPath;
    const std::string& strOutput = settings.m_strOutput;
    const double dIdentifiedShare = settings.m_dIdentifiedShare;
    const std::string strAAIndexPath = FindAAIndexFile("");
    if (strAAIndexPath.empty()) {
        throw CDetectabilityError(DataNotFoundText(kAAIndexFileName) + ": set ORVAN_DATA to the data folder.");
    }
    if (!settings.m_bModelGiven) {
        for (const std::string& strNote :
             UseDefaultModels(argv[0], settings.m_bCleavageModelGiven, strModelPath, strCleavageModelPath)) {
            WriteDiagnostic(strNote);
        }
    }
    // Each worker scores the blocks it computed on its own thread: the model itself uses one.
    const CDetectabilityModel model = CDetectabilityModel::Load(strModelPath, 1);
    int iMinLength = 0;
    int iMaxLength = 0;
    ModelLengthRange(model, iMinLength, iMaxLength, strModelPath);
    // A model trained before models held a calibration map ranks as before, without the probability.
    CCalibrationMap calibration = ModelCalibration(model);
    if (calibration.Empty() && !std::isnan(dIdentifiedShare)) {
        throw CDetectabilityError("--identified-share needs a model with a calibration map; this one was trained by an "
                                  "earlier version: train it again.");
    }
    if (calibration.Empty()) {
        WriteDiagnostic("Note:\tThe model holds no calibration map (an earlier version trained it): the table has "
                        "no Probability column; train it again to have one.\n");
    }
    {
        try {
            ReadCleavageModel(strCleavageModelPath);
        } catch (const CError& error) {
            throw CDetectabilityError(std::string("The cleavage model cannot be used: ") + error.what());
        }
    }
    CConsoleLogReporter reporter;
    const CFeatureCalculator calculator(strAAIndexPath, reporter);
    const std::vector<CProtein> vProteins = ReadFastaProteins(strFastaPath, settings.m_strRule, reporter);
    // A stated share moves the probabilities by the shift under which the whole digest's mean is that
    // share: the digest is scored once for it, before the table is.
    if (!std::isnan(dIdentifiedShare)) {
        // Without a peptide in range the scoring below says so.
        std::string strNote;
        calibration = CalibrationForDigestShare(calibration, dIdentifiedShare, vProteins, iMinLength, iMaxLength,
                                                strCleavageModelPath, calculator, model, settings.m_iThreads, strNote);
        WriteDiagnostic(strNote);
    }
    // The table is written a block of proteins at a time, as it is ranked; its file gets its final
    // name only when it is complete.
    COutputFile file;
    bool bStarted = false;
    const auto fnWrite = [&](const std::vector<CScoredPeptide>& vRanked) {
        std::string strText = bStarted ? std::string() : PredictionTableHeader(&calibration);
        if (!bStarted && !strOutput.empty()) {
            std::string strReason;
            if (!file.Open(strOutput, strReason)) {
                throw CDetectabilityError(strReason);
            }
        }
        bStarted = true;
        strText += FormatPredictionRows(vRanked, settings.m_iTop, &calibration);
        if (strOutput.empty()) {
            if (!WriteStandardOutput(strText)) {
                throw CDetectabilityError("Cannot write the table to standard output (a full disk or a closed pipe).");
            }
        } else {
            file.Write(strText);
        }
    };
    const std::size_t iScored = ScoreProteins(vProteins, iMinLength, iMaxLength, strCleavageModelPath, calculator, model,
                                              settings.m_iThreads, reporter, fnWrite);
    // Nothing to rank is no result: no table is written and the status says so.
    if (iScored == 0) {
        throw CDetectabilityError("No peptide of the " + std::to_string(vProteins.size()) + " proteins of " + strFastaPath +
                                  " lies in the model's length range " + std::to_string(iMinLength) + " to " +
                                  std::to_string(iMaxLength) + "; no table is written.");
    }
    if (!strOutput.empty() && !file.CloseChecked()) {
        throw CDetectabilityError("Cannot write " + strOutput + " (the disk may be full); the unfinished file is removed");
    }
    WriteDiagnostic("Scored " + std::to_string(iScored) + " peptides of " + std::to_string(vProteins.size()) +
                    " proteins\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Standard output carries the table alone; every error ends the tool through the shared frame
    // with "Error:\t" and its reason on standard error.
    return RunQuietToolMain("PredictDetectability", argc, argv, Run);
}

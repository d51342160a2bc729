// The cleavage model's views: its weights, its cross-validated ROC curve and score distributions.
#include "report/QcReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "results/CleavageModelFile.h"
#include "common/Error.h"
#include "results/MultiQcFiles.h"
#include "results/QcInputs.h"
#include "report/QcViewSupport.h"
#include "results/ResultFiles.h"

namespace fs = std::filesystem;
using namespace qc;

namespace {

// The order is that of the blocks of 21 weights in the model, so a position's place here is its
// block number.
const char* const kSitePositions[8] = {"P5", "P4", "P3", "P2", "P1'", "P2'", "P3'", "P4'"};

// "P at P1' (-2.31)": a weight by the residue and the position it stands for.
std::string WeightText(const CCleavageModel& model, size_t iIndex)
{
    // The weights lie position by position, 21 letters each: index 85 is block 4 (85 / 21), which
    // is P1', and the second letter (85 % 21 = 1).
    return std::string(1, model.m_strLetterOrder[iIndex % 21]) + " at " + kSitePositions[iIndex / 21] + " (" +
           Fixed(model.m_vWeights[iIndex], 2) + ")";
}

// A weight's colour on a scale from red (dRange below zero) through white to blue (dRange above).
std::string WeightColour(double dWeight, double dRange)
{
    // dRange must be above zero. A weight beyond it takes the end colour.
    const double t = std::clamp(dWeight / dRange, -1.0, 1.0);
    // #b2182b for -1, #ffffff for 0, #2166ac for +1.
    const int aEnd[3] = {t < 0 ? 0xb2 : 0x21, t < 0 ? 0x18 : 0x66, t < 0 ? 0x2b : 0xac};
    // Room for the hash sign, six hexadecimal digits and the closing zero.
    char acColour[8];
    int aChannel[3];
    for (int i = 0; i < 3; ++i) {
        // Each channel moves from 255 towards its end value by the size of t. For t = -0.5 the red
        // one is 255 - 77 * 0.5 = 216.5, rounded to 217, and the whole colour is #d98c95.
        aChannel[i] = static_cast<int>(std::lround(255.0 + (aEnd[i] - 255.0) * std::fabs(t)));
    }
    std::snprintf(acColour, sizeof acColour, "#%02x%02x%02x", aChannel[0], aChannel[1], aChannel[2]);
    return acColour;
}

// The 8 x 21 weights as a table of coloured cells. MultiQC 1.14 cannot take a heat map's rows from
// a custom-content file (it reads the data of every file as a dictionary), so the heat map is drawn
// here, as HTML the report shows as it is.
std::string WeightsTable(const CCleavageModel& model, double dRange)
{
    std::string strHtml = "<div class=\"table-responsive\"><table class=\"table table-condensed\" "
                          "style=\"width:auto;font-size:11px;text-align:center\"><thead><tr><th>Position</th>";
    for (char c : model.m_strLetterOrder) {
        strHtml += "<th style=\"text-align:center\">" + std::string(1, c) + "</th>";
    }
    strHtml += "</tr></thead><tbody>";
    for (size_t iBlock = 0; iBlock < 8; ++iBlock) {
        strHtml += std::string("<tr><th>") + kSitePositions[iBlock] + "</th>";
        for (size_t iLetter = 0; iLetter < 21; ++iLetter) {
            // The same layout that WeightText takes apart: block times 21 plus letter. A change to
            // one has to be made in the other.
            const size_t iIndex = iBlock * 21 + iLetter;
            const double dWeight = model.m_vWeights[iIndex];
            // Dark cells take white text.
            const std::string strText = std::fabs(dWeight) > 0.6 * dRange ? ";color:#ffffff" : "";
            // The cell shows two decimals; its tooltip names the residue and the position and
            // gives three.
            strHtml += "<td style=\"background-color:" + WeightColour(dWeight, dRange) + strText + "\" title=\"" +
                       std::string(1, model.m_strLetterOrder[iLetter]) + " at " + kSitePositions[iBlock] + ": " +
                       Fixed(dWeight, 3) + "\">" + Fixed(dWeight, 2) + "</td>";
        }
        strHtml += "</tr>";
    }
    strHtml += "</tbody></table></div>";
    return strHtml;
}

// Fills section and returns true, or leaves it as it was and returns false. The caller relies on
// this later: a section that is still null tells it that no model could be read.
bool CleavageWeightsSection(const std::string& strResultPath, CJson& section, CRunReporter& reporter)
{
    const std::string strPath = ResultFile(strResultPath, kCleavageModelFileName);
    std::error_code ec;
    // With the error code given, exists does not throw, and a path that cannot be examined counts
    // as absent. An absent model drops the view without a warning; an unreadable one gives a
    // warning.
    if (!fs::exists(strPath, ec)) {
        return false;
    }
    CCleavageModel model;
    try {
        model = ReadCleavageModel(strPath);
    } catch (const CError& error) {
        Warn(std::string("the cleavage weights view is left out: ") + error.what(), reporter);
        return false;
    }
    // The model has to hold 168 weights (8 x 21) and 21 letters, as the table and the texts index
    // them without a check of their own.
    const auto itMin = std::min_element(model.m_vWeights.begin(), model.m_vWeights.end());
    const auto itMax = std::max_element(model.m_vWeights.begin(), model.m_vWeights.end());
    // One range for both signs keeps zero white: with weights from -2.31 to 1.50 it is 2.31, and
    // 1.50 gets about 65% of full blue. The 1e-9 keeps WeightColour from dividing by zero when all
    // weights are zero.
    const double dRange = std::max({std::fabs(*itMin), std::fabs(*itMax), 1e-9});
    section = QcSection("orvan_cleavage_weights", kCleavageParent, "Cleavage model weights",
                        "The weight of each residue at each of the eight positions around a K or R (P1, the K or R "
                        "itself, is not encoded; P1' is the residue right after the site). Blue raises the "
                        "predicted chance of a cut, red lowers it. Strongest penalty: " +
                            WeightText(model, static_cast<size_t>(itMin - model.m_vWeights.begin())) +
                            "; strongest push: " + WeightText(model, static_cast<size_t>(itMax - model.m_vWeights.begin())) +
                            "; bias " + Fixed(model.m_dBias, 2) + ". Z stands for a position outside the protein.",
                        "html");
    // The data is finished HTML and not a plot, so the section goes out without plot settings.
    // Erasing a key that is not there does nothing.
    section.erase("pconfig");
    section["data"] = WeightsTable(model, dRange);
    return true;
}

} // namespace

// Gathers what WriteQcSection returns for each section it writes. The model file and the
// cross-validation file are handled apart, so a missing one does not keep the other's views from
// being written.
std::vector<std::string> WriteCleavageModelQcFiles(const std::string& strResultPath, CRunReporter& reporter)
{
    std::vector<std::string> vWritten;
    CJson weights;
    if (CleavageWeightsSection(strResultPath, weights, reporter)) {
        vWritten.push_back(WriteQcSection(strResultPath, weights, reporter));
    }

    // NAN stands for "no AUC yet" and decides below whether the model's stored figure is looked up
    // and whether the statistics are written.
    double dAuc = NAN;
    std::ifstream ifs;
    std::vector<CScoredLabel> vExamples;
    if (OpenIfPresent(ifs, ResultFile(strResultPath, kCrossValidationFileName), reporter)) {
        // vExamples is assigned only once the whole file is read, so a file that fails half way
        // leaves it empty.
        ReadOrWarn([&] { vExamples = ReadCrossValidation(ifs); },
                   "the cleavage cross-validation views are left out: CleavageModelCrossValidation.txt, ", reporter);
    }
    const std::vector<CCurvePoint> vRoc = RocCurve(vExamples);
    // Without a curve both plots are skipped and dAuc stays NAN.
    if (!vRoc.empty()) {
        dAuc = RocAuc(vExamples);
        CJson roc = QcSection("orvan_cleavage_roc", kCleavageParent, "Cleavage model ROC curve",
                              "Cross-validated ROC curve of the cleavage model on its training sites: each site was "
                              "scored by the model of the fold that did not train on it. AUC " +
                                  Fixed(dAuc, 3) + ".",
                              "linegraph");
        roc["pconfig"] = RocPconfig("orvan_cleavage_roc_plot", "Cleavage model: cross-validated ROC");
        // The label is the key of the line in the data and in the colours; the two have to be the
        // same text for the colour to reach its line.
        const std::string strLabel = AucLabel("Cleavage model", "AUC", dAuc);
        roc["pconfig"]["colors"][strLabel] = "#1f78b4";
        // Only the drawn line is thinned; the AUC comes from all the examples.
        roc["data"] = {{strLabel, LineSeries(ThinCurve(vRoc, kMaxCurvePoints))}, {"Chance", ChanceLine()}};
        vWritten.push_back(WriteQcSection(strResultPath, roc, reporter));

        CJson scores = QcSection("orvan_cleavage_scores", kCleavageParent, "Predicted cleavage probabilities",
                                 "How the out-of-fold probability of a cut is spread over the clear cleavage sites and "
                                 "the clear missed sites of the training set (share of each class per bin of 0.05).",
                                 "linegraph");
        scores["pconfig"] = DistributionPconfig("orvan_cleavage_scores_plot", "Cleavage probability by class",
                                                "Predicted probability of a cut");
        // The scores are probabilities, so the bins span 0 to 1 whatever the data holds. The
        // pconfig has to be set before this line, which hands over its colors entry.
        scores["data"] = DistributionData(vExamples, 0.0, 1.0, "Cut sites", "Missed sites", scores["pconfig"]["colors"]);
        vWritten.push_back(WriteQcSection(strResultPath, scores, reporter));
    }
    // Also reached when the cross-validation file is there but gave no AUC. A null weights section
    // means the model is absent or unreadable, and then it is not read again.
    if (std::isnan(dAuc) && !weights.is_null()) {
        // No cross-validation file: the AUC the trainer stored in the model, when it did.
        try {
            dAuc = ReadCleavageModel(ResultFile(strResultPath, kCleavageModelFileName)).m_dCrossValidatedAUC;
        } catch (const CError&) {
            // A model that cannot be read has no AUC to show.
        }
    }
    // Keeps out NAN and also a stored figure that is not finite.
    if (std::isfinite(dAuc)) {
        vWritten.push_back(
            WriteQcSection(strResultPath,
                           StatsSection("orvan_cleavage_stats", strResultPath, "cleavage_auc", dAuc,
                                        StatsColumn("Cleavage AUC", "Cross-validated ROC AUC of the cleavage model",
                                                    "{:,.3f}", "RdYlGn", 40)),
                           reporter));
    }
    return vWritten;
}

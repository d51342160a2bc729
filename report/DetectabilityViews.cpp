// The detectability model's views: out-of-fold curves beside two baselines, score distributions,
// the top-k hit rate per protein and the trainer's own figures.
#include "report/QcReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>

#include "results/MultiQcFiles.h"
#include "results/QcInputs.h"
#include "report/QcViewSupport.h"
#include "results/MetricsKeys.h"
#include "results/OutputCatalogue.h"
#include "results/ResultFiles.h"

namespace fs = std::filesystem;
using namespace qc;

namespace {

// One ranking of the test set's peptides, drawn in the same colour in every plot.
struct CScorer {
    // Names the line in the plots and is the key of its colour in the top-k plot, so two scorers
    // must not share a name.
    std::string m_strName;
    std::string m_strColour;
    // One example for each row of the scores file, in the same order. A higher score means a
    // better rank, so a measure where less is better has to be stored negated.
    std::vector<CScoredLabel> m_vExamples;
};

// Follows the keys down through nested objects and returns the number at the end, or null when a
// step is missing, is not an object or the end is not a number. The pointer leads into json, which
// has to outlive it.
const CJson* FindNumber(const CJson& json, std::initializer_list<const char*> vKeys)
{
    const CJson* pValue = &json;
    for (const char* pKey : vKeys) {
        // The test has to come before the lookup: the const operator[] must not be used with a key
        // that is absent.
        if (!pValue->is_object() || !pValue->contains(pKey)) {
            return nullptr;
        }
        pValue = &(*pValue)[pKey];
    }
    return pValue->is_number() ? pValue : nullptr;
}

// Builds a table with one row per scorer found in the metrics. Whatever is missing or of another
// type is left out, so metrics with fewer figures still give a section.
CJson DetectabilityMetricsSection(const CJson& metrics)
{
    // The trainer names what its figures are and what the model learnt; older files say neither.
    std::string strDescription = "The figures the detectability trainer measured by protein-grouped cross-validation, "
                                 "beside the two baselines.";
    // The type is tested too, as get<std::string> throws on a value that is not a string.
    if (metrics.contains(metricskeys::kFigures) && metrics[metricskeys::kFigures].is_string()) {
        strDescription += " Figures of the " + metrics[metricskeys::kFigures].get<std::string>() +
                          ", with the standard deviation of the folds' figures.";
    }
    if (metrics.contains(metricskeys::kObjective) && metrics[metricskeys::kObjective].is_string()) {
        strDescription += " Objective of the trees: " + metrics[metricskeys::kObjective].get<std::string>() + ".";
    }
    CJson section = QcSection("orvan_detectability_metrics", kDetectabilityParent, "Trainer's cross-validated figures",
                              strDescription, "table");
    // The bounds are the same for all these columns, as an area or a share lies between 0 and 1.
    const auto Column = [](const char* pTitle, const char* pDescription) {
        return CJson{{"title", pTitle}, {"description", pDescription}, {"min", 0}, {"max", 1}, {"format", "{:,.3f}"}};
    };
    // A column shows the values stored in the rows under its key, so these keys have to agree with
    // kFigureKeys and with the "_fold_sd" names made below.
    section["headers"] = {{"roc_auc", Column("ROC AUC", "Area under the ROC curve")},
                          {"pr_auc", Column("PR AUC", "Area under the precision-recall curve")},
                          {"top1_hit_rate", Column("Top-1 hit rate", "Share of proteins with an identified peptide "
                                                                     "whose best-scored peptide is identified")},
                          {"top3_precision", Column("Top-3 precision", "Share of identified peptides among the "
                                                                       "three best-scored of each protein")},
                          {"roc_auc_fold_sd", Column("ROC AUC fold sd", "Standard deviation of the folds' ROC AUC")},
                          {"pr_auc_fold_sd", Column("PR AUC fold sd", "Standard deviation of the folds' PR AUC")}};
    section["pconfig"] = {{"id", "orvan_detectability_metrics_table"}, {"title", "Trainer's figures"}};
    const std::pair<const char*, const char*> aRows[] = {{metricskeys::kModel, "Detectability model"},
                                                         {metricskeys::kLength, "Peptide length"},
                                                         {metricskeys::kCleavageProbability, "Cleavage probability"}};
    CJson data = CJson::object();
    for (const auto& [pKey, pName] : aRows) {
        // A scorer the trainer gave no figures for gets no row at all.
        if (!metrics.contains(pKey) || !metrics[pKey].is_object()) {
            continue;
        }
        CJson row = CJson::object();
        for (const char* pMeasure : metricskeys::kFigureKeys) {
            // A missing figure is left out of the row and not written as 0, which would read as a
            // real result.
            if (metrics[pKey].contains(pMeasure) && metrics[pKey][pMeasure].is_number()) {
                row[pMeasure] = metrics[pKey][pMeasure];
            }
        }
        // The spreads lie in a branch of their own, ordered by scorer and then by measure, so they
        // are looked up from the top of the metrics and not from the scorer's object. The suffix
        // keeps them apart from the figures themselves in the same row.
        for (const char* pMeasure : {metricskeys::kRocAuc, metricskeys::kPrAuc}) {
            if (const CJson* pSpread = FindNumber(metrics, {metricskeys::kFoldSpread, pKey, pMeasure})) {
                row[std::string(pMeasure) + "_fold_sd"] = *pSpread;
            }
        }
        data[pName] = row;
    }
    section["data"] = data;
    return section;
}

// The trainer's figures on the proteins the run's abundance filter kept and on the identified ones it
// dropped (less abundant, the ones a targeted assay most often has to rank blind), each beside its
// baselines. Null when the trainer measured no dropped protein.
CJson AbundanceSection(const CJson& metrics)
{
    if (!metrics.contains(metricskeys::kByAbundance) || !metrics[metricskeys::kByAbundance].is_object()) {
        // The nullptr becomes a JSON null, which the caller tests before it writes the section.
        return nullptr;
    }
    const CJson& byAbundance = metrics[metricskeys::kByAbundance];
    CJson section = QcSection("orvan_detectability_abundance", kDetectabilityParent, "Figures by protein abundance",
                              "The trainer's out-of-fold figures apart for the proteins the run's abundance filter kept "
                              "(its test set: upper halves by spectral count and by sequence coverage) and for the "
                              "identified proteins it dropped, which no model learnt from; top-k per protein with an "
                              "identified peptide, within its run.",
                              "table");
    // bShare sets the bounds 0 and 1 for shares and areas. The counts of proteins and peptides go
    // without, as they have no upper bound known here.
    const auto Column = [](const char* pTitle, const char* pDescription, const char* pFormat, bool bShare) {
        CJson column{{"title", pTitle}, {"description", pDescription}, {"format", pFormat}};
        if (bShare) {
            column["min"] = 0;
            column["max"] = 1;
        }
        return column;
    };
    section["headers"] = {{"roc_auc", Column("ROC AUC", "Area under the ROC curve", "{:,.3f}", true)},
                          {"pr_auc", Column("PR AUC", "Area under the precision-recall curve", "{:,.3f}", true)},
                          {"top1_hit_rate", Column("Top-1 hit rate",
                                                   "Share of proteins with an identified peptide whose best-scored "
                                                   "peptide is identified",
                                                   "{:,.3f}", true)},
                          {"top3_precision", Column("Top-3 precision",
                                                    "Share of identified peptides among the three best-scored of "
                                                    "each protein",
                                                    "{:,.3f}", true)},
                          {"proteins", Column("Proteins", "Proteins with an identified peptide", "{:,.0f}", false)},
                          {"peptides", Column("Peptides", "Digested peptides scored", "{:,.0f}", false)}};
    section["pconfig"] = {{"id", "orvan_detectability_abundance_table"}, {"title", "Figures by protein abundance"}};
    // Two sides with three scorers each give up to six rows, such as "Kept: peptide length".
    const std::pair<const char*, const char*> aSides[] = {{metricskeys::kKept, "Kept"}, {metricskeys::kDropped, "Dropped"}};
    const std::pair<const char*, const char*> aScorers[] = {{metricskeys::kModel, "detectability model"},
                                                            {metricskeys::kLength, "peptide length"},
                                                            {metricskeys::kCleavageProbability, "cleavage probability"}};
    CJson data = CJson::object();
    for (const auto& [pSide, pSideName] : aSides) {
        // A side that is not in the metrics loses its rows; the other side is still shown.
        if (!byAbundance.contains(pSide) || !byAbundance[pSide].is_object()) {
            continue;
        }
        const CJson& side = byAbundance[pSide];
        for (const auto& [pScorer, pScorerName] : aScorers) {
            CJson row = CJson::object();
            for (const char* pMeasure : metricskeys::kFigureKeys) {
                // The figures are nested under the scorer, so the path has two steps here and one
                // for the counts below.
                if (const CJson* pValue = FindNumber(side, {pScorer, pMeasure})) {
                    row[pMeasure] = *pValue;
                }
            }
            // The counts belong to the side and not to a scorer, so the three rows of a side
            // repeat the same numbers.
            for (const char* pCount : {metricskeys::kProteins, metricskeys::kPeptides}) {
                if (const CJson* pValue = FindNumber(side, {pCount})) {
                    row[pCount] = *pValue;
                }
            }
            // The side's name is part of the key because both sides have the same scorers; without
            // it the dropped rows would overwrite the kept ones.
            data[std::string(pSideName) + ": " + pScorerName] = row;
        }
    }
    section["data"] = data;
    return section;
}

// Returns a JSON null when the file is absent and also when it is not a JSON object, so callers
// need a single test. Only the second case gives a warning here.
CJson ReadDetectabilityMetrics(const std::string& strResultPath, CRunReporter& reporter)
{
    std::ifstream ifs;
    if (!OpenIfPresent(ifs, ResultFile(strResultPath, kDetectabilityMetricsFileName), reporter)) {
        return CJson();
    }
    // With exceptions switched off, a syntax error gives a discarded value in place of a throw,
    // which the next test catches.
    CJson metrics = CJson::parse(ifs, nullptr, false);
    if (metrics.is_discarded() || !metrics.is_object()) {
        Warn("DetectabilityModelMetrics.json is not a JSON object; the trainer's figures are left out", reporter);
        return CJson();
    }
    return metrics;
}

// The model first, then its baselines: the cleavage probability of the peptide (both ends cut, no
// inner site cut) from the test set, row for row, when the test set has as many rows; and the
// length, shorter peptides first.
std::vector<CScorer> DetectabilityScorers(const std::string& strResultPath, const std::vector<CDetectabilityScore>& vRows,
                                          CRunReporter& reporter)
{
    std::vector<CScorer> vScorers;
    // The model has to stay first in the list: the AUC of the statistics and the score
    // distributions are taken from element 0.
    CScorer model{"Detectability model", "#1f78b4", {}};
    CScorer length{"Peptide length (shorter first)", "#7570b3", {}};
    for (const CDetectabilityScore& row : vRows) {
        model.m_vExamples.push_back({row.m_dScore, row.m_bIdentified});
        // The minus sign puts short peptides first: 8 residues score -8, above the -15 of a
        // peptide of 15. The size is made a double before it is negated, as negating the unsigned
        // size would wrap round to a huge number.
        length.m_vExamples.push_back({-static_cast<double>(row.m_strPeptide.size()), row.m_bIdentified});
    }
    vScorers.push_back(std::move(model));
    std::ifstream ifsTest;
    std::vector<double> vCleavage;
    // The second half runs only when the file could be opened. If either half fails, the baseline
    // is left out and the other scorers are still returned.
    if (OpenIfPresent(ifsTest, ResultFile(strResultPath, OutputFileName(EOutputFile::DetectTestForAllPeptides)), reporter) &&
        ReadOrWarn([&] { vCleavage = ReadTestSetCleavageProbabilities(ifsTest); },
                   "the cleavage-probability baseline is left out: DetectTestForAllPeptides.txt, ", reporter)) {
        // The two files are joined by row number alone, so with different row counts a probability
        // could be paired with another peptide's label. The baseline is then dropped with a
        // warning that gives both counts.
        if (vCleavage.size() != vRows.size()) {
            Warn("the cleavage-probability baseline is left out: DetectTestForAllPeptides.txt has " +
                     std::to_string(vCleavage.size()) + " rows, DetectabilityScores.txt " + std::to_string(vRows.size()),
                 reporter);
        } else {
            CScorer cleavage{"Cleavage probability", "#e6550d", {}};
            for (size_t i = 0; i < vRows.size(); ++i) {
                // The test set gives the score, while the label comes from the scores file, so
                // that the scorers are all judged on the same labels.
                cleavage.m_vExamples.push_back({vCleavage[i], vRows[i].m_bIdentified});
            }
            vScorers.push_back(std::move(cleavage));
        }
    }
    vScorers.push_back(std::move(length));
    return vScorers;
}

// The ranking each score row belongs to: its protein within its run. A pooled scores file holds the
// runs one after the other, and the trainer's metrics name each run's first row and row count; the
// same accession in two runs is two rankings, as a user picks a run's peptides from that run's list.
std::vector<std::string> RankingKeys(const std::vector<CDetectabilityScore>& vRows, const CJson& metrics)
{
    // Starts with the bare protein for each row. That is the final key when the metrics name no
    // runs, and for rows that no run covers.
    std::vector<std::string> vKeys;
    for (const CDetectabilityScore& row : vRows) {
        vKeys.push_back(row.m_strProtein);
    }
    if (!metrics.is_object() || !metrics.contains(metricskeys::kRuns) || !metrics[metricskeys::kRuns].is_array()) {
        return vKeys;
    }
    const CJson& runs = metrics[metricskeys::kRuns];
    for (size_t r = 0; r < runs.size(); ++r) {
        const CJson* pFirst = FindNumber(runs[r], {metricskeys::kFirstScoreRow});
        const CJson* pNum = FindNumber(runs[r], {metricskeys::kScoreRows});
        // A run without both numbers, or with a first row below 1, is passed over, and its rows
        // keep the bare protein as their key.
        if (pFirst == nullptr || pNum == nullptr || pFirst->get<double>() < 1.0) {
            continue;
        }
        // The metrics count rows from 1. A run with first row 101 and 50 rows covers the indices
        // 100 to 149.
        const size_t iBegin = static_cast<size_t>(pFirst->get<double>()) - 1;
        // The end is held to the number of rows and a negative count is taken as 0. A run that
        // starts past the last row gives an empty loop.
        const size_t iEnd = std::min(vKeys.size(), iBegin + static_cast<size_t>(std::max(0.0, pNum->get<double>())));
        for (size_t i = iBegin; i < iEnd; ++i) {
            // The tab keeps number and name apart: without it, run 1 with protein "1A" and run 11
            // with protein "A" would both give "11A". The key serves to group rows and is not
            // shown in the report.
            vKeys[i] = std::to_string(r) + "\t" + vRows[i].m_strProtein;
        }
    }
    return vKeys;
}

// The ROC and precision-recall curves, the score distributions and the top-k hit rates (vProteins:
// each row's ranking, see RankingKeys).
std::vector<CJson> DetectabilityCurveSections(const std::vector<CDetectabilityScore>& vRows,
                                              const std::vector<std::string>& vProteins,
                                              const std::vector<CScorer>& vScorers)
{
    // Counts the identified rows, as a bool adds 0 or 1. The count goes into the descriptions and
    // gives the flat line of the precision-recall plot.
    size_t iPositives = 0;
    for (const CDetectabilityScore& row : vRows) {
        iPositives += row.m_bIdentified;
    }
    CJson rocData = CJson::object();
    CJson prData = CJson::object();
    CJson topData = CJson::object();
    // The colours of the two reference lines are set ahead of the loop, under the names their data
    // gets further down.
    CJson rocColours = {{"Chance", "#999999"}};
    CJson prColours = {{"Identified share", "#999999"}};
    CJson topColours = CJson::object();
    for (const CScorer& scorer : vScorers) {
        const std::vector<CCurvePoint> vRoc = RocCurve(scorer.m_vExamples);
        if (!vRoc.empty()) {
            // The label carries the AUC, so it is made once and used as the key for both the data
            // and the colour.
            const std::string strLabel = AucLabel(scorer.m_strName, "AUC", RocAuc(scorer.m_vExamples));
            // The drawn curve is thinned to keep the report small, after the AUC has been taken
            // from the full examples.
            rocData[strLabel] = LineSeries(ThinCurve(vRoc, kMaxCurvePoints));
            rocColours[strLabel] = scorer.m_strColour;
        }
        const std::vector<CCurvePoint> vPr = PrecisionRecallCurve(scorer.m_vExamples);
        if (!vPr.empty()) {
            const std::string strLabel = AucLabel(scorer.m_strName, "AP", AveragePrecision(scorer.m_vExamples));
            prData[strLabel] = LineSeries(ThinCurve(vPr, kMaxCurvePoints));
            prColours[strLabel] = scorer.m_strColour;
        }
        topColours[scorer.m_strName] = scorer.m_strColour;
        // Row i of vProteins has to belong to example i, which holds because both were built from
        // the same score rows in order.
        const std::vector<double> vRates = TopKHitRates(vProteins, scorer.m_vExamples, kMaxTopK);
        std::vector<CCurvePoint> vPoints;
        for (size_t k = 0; k < vRates.size(); ++k) {
            // A rate that is not finite gives no point, since it has no place on the plot. The
            // others become percentages, with k counted from 1: a rate of 0.42 at index 0 is the
            // point (1, 42).
            if (std::isfinite(vRates[k])) {
                vPoints.push_back({static_cast<double>(k + 1), 100.0 * vRates[k]});
            }
        }
        if (!vPoints.empty()) {
            // The top-k line has a figure for each k and not one overall, so its key is the plain
            // name, as in topColours.
            topData[scorer.m_strName] = LineSeries(vPoints);
        }
    }
    const std::string strCounts = std::to_string(vRows.size()) + " digested peptides of the test set, " +
                                  std::to_string(iPositives) + " of them identified";
    std::vector<CJson> vSections;
    if (!rocData.empty()) {
        // Added after the test for an empty plot; set any earlier, the chance line alone would
        // make the plot look filled.
        rocData["Chance"] = ChanceLine();
        CJson roc = QcSection("orvan_detectability_roc", kDetectabilityParent, "Detectability ROC curves",
                              "Out-of-fold ROC curves of the detectability model against two simple rankings: "
                              "the peptide's length and its predicted cleavage probability (" +
                                  strCounts + ").",
                              "linegraph");
        roc["pconfig"] = RocPconfig("orvan_detectability_roc_plot", "Detectability: out-of-fold ROC");
        roc["pconfig"]["colors"] = rocColours;
        roc["data"] = rocData;
        vSections.push_back(std::move(roc));
    }
    if (!prData.empty()) {
        // There is at least one row here, as a curve came out of the examples, so the division is
        // sound. With 2,000 identified among 10,000 peptides the line lies at 0.2.
        const double dPrevalence = static_cast<double>(iPositives) / static_cast<double>(vRows.size());
        prData["Identified share"] = LineSeries({{0.0, dPrevalence}, {1.0, dPrevalence}});
        CJson pr = QcSection("orvan_detectability_pr", kDetectabilityParent, "Detectability precision-recall curves",
                             "Out-of-fold precision against recall of the detectability model and the two baselines; "
                             "AP is the average precision. The flat line is the share of identified peptides, what "
                             "a random ranking reaches (" +
                                 strCounts + ").",
                             "linegraph");
        pr["pconfig"] = {{"id", "orvan_detectability_pr_plot"},
                         {"title", "Detectability: out-of-fold precision-recall"},
                         {"xlab", "Recall"},
                         {"ylab", "Precision"},
                         {"xmin", 0},
                         {"xmax", 1},
                         {"ymin", 0},
                         {"ymax", 1},
                         {"tt_decimals", 3},
                         {"colors", prColours}};
        pr["data"] = prData;
        vSections.push_back(std::move(pr));
    }
    // vRows must not be empty, since both iterators are dereferenced below; the caller makes sure
    // of it. The scores have no fixed range assumed here, so the bins run from the lowest to the
    // highest score found.
    const auto [itLow, itHigh] =
        std::minmax_element(vRows.begin(), vRows.end(), [](const CDetectabilityScore& a, const CDetectabilityScore& b) {
            return a.m_dScore < b.m_dScore;
        });
    CJson scores = QcSection("orvan_detectability_scores", kDetectabilityParent, "Detectability scores by class",
                             "How the out-of-fold scores of identified and never-identified peptides are spread "
                             "(share of each class per bin; " +
                                 strCounts + ").",
                             "linegraph");
    scores["pconfig"] = DistributionPconfig("orvan_detectability_scores_plot", "Detectability score by class",
                                            "Out-of-fold detectability score");
    // Only the model's scores are shown, not the baselines'. The pconfig has to be set first, as
    // its colors entry is handed over here.
    scores["data"] = DistributionData(vScorers[0].m_vExamples, itLow->m_dScore, itHigh->m_dScore, "Identified peptides",
                                      "Never-identified peptides", scores["pconfig"]["colors"]);
    vSections.push_back(std::move(scores));
    if (!topData.empty()) {
        CJson top = QcSection("orvan_detectability_topk", kDetectabilityParent, "Top-k hit rate per protein",
                              "Of the proteins with at least one identified peptide, the share whose k best-ranked "
                              "peptides hold an identified one: how often a targeted assay built on the top k "
                              "candidates would have caught the protein. Each run's proteins are ranked on their "
                              "own. Equal scores keep the test set's order.",
                              "linegraph");
        // k is a whole number, so the x axis is set to show no decimals; the percentages keep one.
        top["pconfig"] = {{"id", "orvan_detectability_topk_plot"},
                          {"title", "Top-k hit rate per protein"},
                          {"xlab", "k (best-ranked peptides per protein)"},
                          {"ylab", "Proteins hit (%)"},
                          {"ymin", 0},
                          {"ymax", 100},
                          {"xDecimals", false},
                          {"tt_decimals", 1},
                          {"colors", topColours}};
        top["data"] = topData;
        vSections.push_back(std::move(top));
    }
    return vSections;
}

} // namespace

// Works from two files that may each be absent: the metrics give the tables and the scores give
// the curves. The metrics are read first because they also tell which score rows belong to which
// run.
std::vector<std::string> WriteDetectabilityModelQcFiles(const std::string& strResultPath, CRunReporter& reporter)
{
    std::vector<std::string> vWritten;
    // Can be null. The uses further down allow for that, and the rankings then go by protein
    // alone.
    const CJson metrics = ReadDetectabilityMetrics(strResultPath, reporter);
    if (!metrics.is_null()) {
        vWritten.push_back(WriteQcSection(strResultPath, DetectabilityMetricsSection(metrics), reporter));
        const CJson abundance = AbundanceSection(metrics);
        if (!abundance.is_null()) {
            vWritten.push_back(WriteQcSection(strResultPath, abundance, reporter));
        }
    }
    std::vector<CDetectabilityScore> vRows;
    std::ifstream ifsScores;
    if (OpenIfPresent(ifsScores, ResultFile(strResultPath, kDetectabilityScoresFileName), reporter)) {
        // vRows is assigned after the whole file is read, so a failed read leaves it empty and the
        // curves are skipped.
        ReadOrWarn([&] { vRows = ReadDetectabilityScores(ifsScores); },
                   "the detectability views are left out: DetectabilityScores.txt, ", reporter);
    }
    double dAuc = NAN;
    if (!vRows.empty()) {
        const std::vector<CScorer> vScorers = DetectabilityScorers(strResultPath, vRows, reporter);
        // Computed from the score rows, this figure stands when the metrics hold no AUC for the
        // model.
        dAuc = RocAuc(vScorers[0].m_vExamples);
        for (const CJson& section : DetectabilityCurveSections(vRows, RankingKeys(vRows, metrics), vScorers)) {
            vWritten.push_back(WriteQcSection(strResultPath, section, reporter));
        }
    }
    const CJson* pTrainerAuc =
        metrics.is_object() ? FindNumber(metrics, {metricskeys::kModel, metricskeys::kRocAuc}) : nullptr;
    // This does not depend on the score rows: with the metrics alone the statistics are still
    // written, though no curve is.
    if (pTrainerAuc != nullptr) {
        // The trainer's own figure, when it gave one, is the one the report states.
        dAuc = pTrainerAuc->get<double>();
    }
    // With neither source, dAuc is still NAN and no statistics are written.
    if (std::isfinite(dAuc)) {
        vWritten.push_back(
            WriteQcSection(strResultPath,
                           StatsSection("orvan_detectability_stats", strResultPath, "detectability_auc", dAuc,
                                        StatsColumn("Detect. AUC", "Out-of-fold ROC AUC of the detectability model",
                                                    "{:,.3f}", "RdYlGn", 50)),
                           reporter));
    }
    return vWritten;
}

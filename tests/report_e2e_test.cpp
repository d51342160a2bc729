// The QC report end to end: the program writes the run's views at the end of each run, the report
// tool adds the model views from hand-made trainer files, and MultiQC builds one report from them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "results/CleavageModelFile.h"
#include "results/MultiQcFiles.h"
#include "report/QcReport.h"
#include "results/ResultFiles.h"
#include "tests/FourProteinRun.h"
#include "tests/EndToEnd.h"
#include "tests/TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// The four-protein run: A (5 spectra, coverage 1) and B (3, 3/7) are kept, C and D dropped; A trains
// the cleavage model, B is digested. A = GGKAAAKCCR: the K after GGK is cut (GGK ends there, AAAK
// and AAAKCCR start after it, nothing runs across), the K after AAAK is missed (AAAKCCR runs across
// it once, AAAK ends there once, CCR starts after it once: within MaxLeft and MaxRight of 1).
// B = MDEKGHR digests into MDEK, GHR, MDEKGHR, DEK and DEKGHR; DEK (3 spectra) is the one positive,
// one negative is drawn.
struct CFixture {
    CTempDir m_dir;
    CFixture()
    {
        WriteFourProteinRun(m_dir, "2", "0");
        fs::copy_file(SourcePath("data/aaindex.ini"), m_dir.File("aaindex.ini"));
    }
    std::string Out(const std::string& strName) const { return m_dir.File("out/" + strName); }
    // A section's file: JSON, or JSON text in a YAML file for a section of HTML.
    CJson Section(const std::string& strId) const
    {
        const std::string strJson = Out(strId + "_mqc.json");
        return CJson::parse(ReadFile(fs::exists(strJson) ? strJson : Out(strId + "_mqc.yaml")));
    }
};

// The model file of a trainer that learned a strong penalty for P right after the site and a push
// for K four residues before it.
constexpr size_t kProlineAfterSite = 4 * 21 + 13; // block P1', letter P
constexpr size_t kLysineAtP5 = 0 * 21 + 2;        // block P5, letter K
void WriteModel(const std::string& strPath)
{
    CCleavageModel model;
    model.m_vWeights[kProlineAfterSite] = -2.5;
    model.m_vWeights[kLysineAtP5] = 0.75;
    model.m_dBias = 0.5;
    ASSERT_NO_THROW(WriteCleavageModel(strPath, model));
}

std::map<std::string, long long> FunnelCounts(const CJson& funnel)
{
    std::map<std::string, long long> mapCounts;
    for (auto it = funnel["data"].begin(); it != funnel["data"].end(); ++it) {
        mapCounts[it.key()] = it.value()["count"].get<long long>();
    }
    return mapCounts;
}

std::string FindOnPath(const std::string& strProgram)
{
    const char* pPath = std::getenv("PATH");
    std::string strPath = pPath == nullptr ? "/usr/bin:/bin" : pPath;
    size_t iStart = 0;
    while (iStart <= strPath.size()) {
        const size_t iEnd = std::min(strPath.find(':', iStart), strPath.size());
        const fs::path candidate = fs::path(strPath.substr(iStart, iEnd - iStart)) / strProgram;
        std::error_code ec;
        if (!candidate.parent_path().empty() && fs::is_regular_file(candidate, ec)) {
            return candidate.string();
        }
        iStart = iEnd + 1;
    }
    return "";
}

} // namespace

TEST(ReportEndToEnd, EveryRunWritesItsFunnelAndProteinFilter)
{
    CFixture fixture;
    const std::map<std::string, long long> mapFirstRun = {
        {"01 Peptide rows of the search engine's table", 7},
        {"02 Group-unique peptides", 7},
        {"03 Protein groups", 4},
        {"04 Proteins with a sequence", 4},
        {"05 Proteins kept by the filter", 2},
        {"06 Proteins of the cleavage-training half", 1},
        {"07 Proteins of the digested half", 1},
        {"08 Clear cleavage sites", 1},
        {"09 Clear missed sites", 1},
    };
    CRunResult result = RunOrvan({"parameters.txt"}, fixture.m_dir.Str());
    ASSERT_EQ(result.m_iStatus, 255) << result.m_strStdout << result.m_strStderr;
    EXPECT_EQ(result.m_strStderr.find("QC report"), std::string::npos) << result.m_strStderr;
    EXPECT_EQ(FunnelCounts(fixture.Section("orvan_run_funnel")), mapFirstRun);
    // No model yet: no model views.
    EXPECT_FALSE(fs::exists(fixture.Out("orvan_cleavage_weights_mqc.json")));

    // The protein filter: a picture of four points, A and B kept (green), C and D dropped (grey);
    // B holds the lowest count (3) and the lowest coverage (3/7) of the kept ones.
    const CJson filter = fixture.Section("orvan_protein_filter");
    EXPECT_EQ(filter["plot_type"], "html");
    const std::string strSvg = filter["data"];
    const std::map<std::string, std::string> mapPoints = {
        {"A", "fill=\"#1b9e77\" fill-opacity=\"0.8\"><title>A: spectral count 5, coverage 1.000, kept"},
        {"B", "fill=\"#1b9e77\" fill-opacity=\"0.8\"><title>B: spectral count 3, coverage 0.429, kept"},
        {"C", "fill=\"#bbbbbb\" fill-opacity=\"0.8\"><title>C: spectral count 1, coverage 0.200, dropped"},
        {"D", "fill=\"#bbbbbb\" fill-opacity=\"0.8\"><title>D: spectral count 2, coverage 0.143, dropped"},
    };
    for (const auto& [strProtein, strPoint] : mapPoints) {
        EXPECT_NE(strSvg.find(strPoint), std::string::npos) << strProtein;
    }
    EXPECT_NE(strSvg.find("lowest kept count 3<"), std::string::npos);
    EXPECT_NE(strSvg.find("lowest kept coverage 0.429<"), std::string::npos);

    // The full run adds the digestion and the detectability training peptides.
    WriteModel(fixture.Out("CleavageModel.mat"));
    result = RunOrvan({"parameters.txt"}, fixture.m_dir.Str());
    ASSERT_EQ(result.m_iStatus, 0) << result.m_strStdout << result.m_strStderr;
    std::map<std::string, long long> mapFullRun = mapFirstRun;
    mapFullRun["10 Digested peptides"] = 5;
    mapFullRun["11 Positive detectability training peptides"] = 1;
    mapFullRun["12 Negative detectability training peptides"] = 1;
    EXPECT_EQ(FunnelCounts(fixture.Section("orvan_run_funnel")), mapFullRun);
    const CJson stats = fixture.Section("orvan_run_stats");
    EXPECT_EQ(stats["plot_type"], "generalstats");
    EXPECT_EQ(stats["data"]["out"]["proteins"], 4);
    EXPECT_EQ(stats["data"]["out"]["digested_peptides"], 5);

    // The tool, started inside the result directory, still finds the peptide table the run read
    // (ident/Peptides.txt, relative to the run's working directory).
    fs::remove(fixture.Out("orvan_run_funnel_mqc.json"));
    result = RunCommand(ToolPath("WriteQcReport"), {"."}, fixture.m_dir.File("out"));
    ASSERT_EQ(result.m_iStatus, 0) << result.m_strStdout << result.m_strStderr;
    EXPECT_EQ(FunnelCounts(fixture.Section("orvan_run_funnel")), mapFullRun);
}

TEST(ReportEndToEnd, ModelViewsAndTheMultiQcReport)
{
    CFixture fixture;
    WriteModel(fixture.Out("CleavageModel.mat"));
    CRunResult result = RunOrvan({"parameters.txt"}, fixture.m_dir.Str());
    ASSERT_EQ(result.m_iStatus, 0) << result.m_strStdout << result.m_strStderr;

    // The trainers' files, by hand. Cleavage: 0.9 cut, 0.8 missed, 0.7 cut, 0.6 missed: 3 of 4 pairs
    // in order, AUC 0.75. Detectability: the five digested peptides of B, DEK identified and scored
    // highest (AUC 1); by length DEK ties with GHR at the top (AUC 3.5 / 4).
    WriteFile(fixture.Out("CleavageModelCrossValidation.txt"),
              "Label\tScore\tFold\n1\t0.9\t0\n0\t0.8\t1\n1\t0.7\t1\n0\t0.6\t0\n");
    WriteFile(fixture.Out("DetectabilityScores.txt"), "Protein\tPeptide\tIdentified\tInTrainingSet\tScore\tRank\n"
                                                      "B\tMDEK\t0\t0\t0.2\t4\nB\tGHR\t0\t0\t0.1\t5\n"
                                                      "B\tMDEKGHR\t0\t0\t0.3\t3\nB\tDEK\t1\t1\t0.9\t1\n"
                                                      "B\tDEKGHR\t0\t1\t0.4\t2\n");
    WriteFile(fixture.Out("DetectabilityModelMetrics.json"),
              R"({"model": {"roc_auc": 0.93, "pr_auc": 0.6, "top1_hit_rate": 0.8, "top3_precision": 0.5},)"
              R"( "length": {"roc_auc": 0.6, "pr_auc": 0.2, "top1_hit_rate": 0.3, "top3_precision": 0.2},)"
              R"( "cleavage_probability": {"roc_auc": 0.8, "pr_auc": 0.4, "top1_hit_rate": 0.6, "top3_precision": 0.4}})");
    // Figures in another layout, which the report finds by their names, beside the run's own stage counts.
    CJson summary = CJson::parse(R"({"version": "1.0.0", "resources": {"wall_time_seconds": 12.5,)"
                                 R"( "cpu_time_seconds": 11.0, "peak_memory_kb": 20480}, "status": 0})");
    summary["stageCounts"] = CJson::parse(ReadFile(fixture.Out("RunSummary.json")))["stageCounts"];
    WriteFile(fixture.Out("RunSummary.json"), summary.dump());
    result = RunCommand(ToolPath("WriteQcReport"), {"out"}, fixture.m_dir.Str());
    ASSERT_EQ(result.m_iStatus, 0) << result.m_strStdout << result.m_strStderr;
    EXPECT_EQ(result.m_strStderr, "");

    // The heat map: 8 positions x 21 letters, each weight in its cell with its colour (full red for
    // the strongest weight, which sets the scale), the strongest named in the description.
    const CJson weights = fixture.Section("orvan_cleavage_weights");
    EXPECT_EQ(weights["plot_type"], "html");
    const std::string strTable = weights["data"];
    EXPECT_NE(strTable.find("<td style=\"background-color:#b2182b;color:#ffffff\" title=\"P at P1': -2.500\">-2.50</td>"),
              std::string::npos);
    EXPECT_NE(strTable.find("title=\"K at P5: 0.750\">0.75</td>"), std::string::npos);
    EXPECT_NE(strTable.find("<td style=\"background-color:#ffffff\" title=\"A at P5: 0.000\">0.00</td>"), std::string::npos);
    size_t iCells = 0;
    for (size_t i = strTable.find("<td"); i != std::string::npos; i = strTable.find("<td", i + 1)) {
        ++iCells;
    }
    EXPECT_EQ(iCells, 8u * 21u);
    const std::string strDescription = weights["description"];
    EXPECT_NE(strDescription.find("Strongest penalty: P at P1' (-2.50)"), std::string::npos) << strDescription;
    EXPECT_NE(strDescription.find("strongest push: K at P5 (0.75)"), std::string::npos) << strDescription;

    const CJson cleavageRoc = fixture.Section("orvan_cleavage_roc");
    EXPECT_TRUE(cleavageRoc["data"].contains("Cleavage model (AUC 0.750)")) << cleavageRoc["data"].dump();
    const CJson detectRoc = fixture.Section("orvan_detectability_roc");
    EXPECT_TRUE(detectRoc["data"].contains("Detectability model (AUC 1.000)")) << detectRoc["data"].dump();
    EXPECT_TRUE(detectRoc["data"].contains("Peptide length (shorter first) (AUC 0.875)")) << detectRoc["data"].dump();
    EXPECT_EQ(detectRoc["data"].size(), 4u); // model, cleavage probability, length, chance
    const CJson topk = fixture.Section("orvan_detectability_topk");
    EXPECT_EQ(topk["data"]["Detectability model"]["1"], 100.0);

    // General statistics: the trainer's own AUC wins over the one of the scores file.
    EXPECT_EQ(fixture.Section("orvan_cleavage_stats")["data"]["out"]["cleavage_auc"], 0.75);
    EXPECT_EQ(fixture.Section("orvan_detectability_stats")["data"]["out"]["detectability_auc"], 0.93);
    const CJson runStats = fixture.Section("orvan_run_stats")["data"]["out"];
    EXPECT_EQ(runStats["run_time"], 12.5);
    EXPECT_EQ(runStats["peak_memory"], 20.0);

    // Every custom-content file parses and carries what MultiQC needs.
    std::vector<std::string> vIds;
    for (const auto& entry : fs::directory_iterator(fixture.m_dir.Path() / "out")) {
        const std::string strName = entry.path().filename().string();
        const size_t iMark = strName.find("_mqc.");
        if (iMark == std::string::npos) {
            continue;
        }
        CJson section;
        ASSERT_NO_THROW(section = CJson::parse(ReadFile(entry.path().string()))) << strName;
        EXPECT_EQ(section["id"].get<std::string>(), strName.substr(0, iMark));
        EXPECT_TRUE(section.contains("plot_type") && section.contains("data")) << strName;
        vIds.push_back(section["id"]);
    }
    // In the order of the workflow, as the configured report shows them.
    const std::vector<std::string> vSectionIds = {
        "orvan_run_funnel",           "orvan_protein_filter",        "orvan_cleavage_weights",  "orvan_cleavage_roc",
        "orvan_cleavage_scores",      "orvan_detectability_metrics", "orvan_detectability_roc", "orvan_detectability_pr",
        "orvan_detectability_scores", "orvan_detectability_topk"};
    EXPECT_EQ(vIds.size(), vSectionIds.size() + 3); // and three general statistics files

    const std::string strMultiQc = FindOnPath("multiqc");
    if (strMultiQc.empty()) {
        GTEST_SKIP() << "multiqc is not installed (scripts/install-deps installs it)";
    }
    // MultiQC as users start it, and with the settings file the tool writes (the
    // sections in the workflow's order, plots drawn as pictures by another code path of MultiQC).
    struct CReportCase {
        std::string strName;
        std::vector<std::string> vArgs;
        bool bOrdered;
    };
    const std::vector<CReportCase> vReports = {
        {"plain", {"--no-ansi", "-f", "-o", "plain", "out"}, false},
        {"configured", {"--no-ansi", "-f", "-c", "out/multiqc_config.yaml", "-o", "configured", "out"}, true},
    };
    for (const CReportCase& report : vReports) {
        result = RunCommand(strMultiQc, report.vArgs, fixture.m_dir.Str());
        ASSERT_EQ(result.m_iStatus, 0) << report.strName << result.m_strStdout << result.m_strStderr;
        const std::string strLog = result.m_strStdout + result.m_strStderr;
        EXPECT_EQ(strLog.find("Error"), std::string::npos) << report.strName << strLog;
        EXPECT_EQ(strLog.find("WARNING"), std::string::npos) << report.strName << strLog;
        const std::string strHtml = ReadFile(fixture.m_dir.File(report.strName + "/multiqc_report.html"));
        size_t iLastPosition = 0;
        for (const std::string& strId : vSectionIds) {
            const size_t iPosition = strHtml.find("id=\"" + strId + "\"");
            EXPECT_NE(iPosition, std::string::npos) << report.strName << ": " << strId;
            if (report.bOrdered && iPosition != std::string::npos) {
                EXPECT_GT(iPosition, iLastPosition) << strId << " out of order";
                iLastPosition = iPosition;
            }
        }
        const std::string strGeneralStats =
            ReadFile(fixture.m_dir.File(report.strName + "/multiqc_data/multiqc_general_stats.txt"));
        for (const char* pColumn :
             {"proteins", "digested_peptides", "cleavage_auc", "detectability_auc", "run_time", "peak_memory"}) {
            EXPECT_NE(strGeneralStats.find(pColumn), std::string::npos) << pColumn << "\n" << strGeneralStats;
        }
    }
}

TEST(ReportEndToEnd, AViewWhoseFilesCannotBeReadIsLeftOutWithAWarning)
{
    struct Case {
        std::string strName;
        std::map<std::string, std::string> mapFiles; // written into the result directory
        std::string strWarning;                      // on standard error ("" for none)
        std::vector<std::string> vWritten;           // views that must be there
        std::vector<std::string> vLeftOut;           // views that must not
    };
    const std::string strScores = "Protein\tPeptide\tIdentified\tInTrainingSet\tScore\tRank\n"
                                  "B\tDEK\t1\t1\t0.9\t1\nB\tGHR\t0\t0\t0.1\t2\n";
    const std::vector<Case> vCases = {
        {"a label that is not 0 or 1",
         {{"CleavageModelCrossValidation.txt", "Label\tScore\tFold\n1\t0.9\t0\n2\t0.2\t1\n"}},
         "Warning:\tQC report: the cleavage cross-validation views are left out: CleavageModelCrossValidation.txt, "
         "line 3: expected a label 0 or 1, a score and a fold\n",
         {},
         {"orvan_cleavage_roc_mqc.json", "orvan_cleavage_scores_mqc.json", "orvan_cleavage_stats_mqc.json"}},
        {"a test set of other length than the scores",
         {{"DetectabilityScores.txt", strScores}, {"DetectTestForAllPeptides.txt", "3\t0.25\t1\t\n"}},
         "Warning:\tQC report: the cleavage-probability baseline is left out: DetectTestForAllPeptides.txt has 1 "
         "rows, DetectabilityScores.txt 2\n",
         {"orvan_detectability_roc_mqc.json", "orvan_detectability_stats_mqc.json"},
         {}},
        {"a model file that is not a MAT-file",
         {{"CleavageModel.mat", "not a model"}},
         "Warning:\tQC report: the cleavage weights view is left out: ",
         {},
         {"orvan_cleavage_weights_mqc.yaml"}},
        {"a run summary that is not JSON",
         {{"RunSummary.json", "{\"wall_time_seconds\": "}},
         "Warning:\tQC report: out/RunSummary.json has no \"stageCounts\" (a run of an older version, or no JSON): "
         "the run funnel and the run's counts are left out; run the pipeline again to get them\n"
         "Warning:\tQC report: RunSummary.json is not valid JSON; run time and peak memory are left out\n",
         {"orvan_run_stats_mqc.json"},
         {"orvan_run_funnel_mqc.json"}},
        // The run log states the counts in words, but is not read: an older run's summary says so.
        {"a run summary of an older version",
         {{"RunSummary.json", "{\"status\": \"completed\", \"wallSeconds\": 2.5}"},
          {"Log.txt", "Load 4 protein groups.\n"}},
         "Warning:\tQC report: out/RunSummary.json has no \"stageCounts\" (a run of an older version, or no JSON): "
         "the run funnel and the run's counts are left out; run the pipeline again to get them\n",
         {"orvan_run_stats_mqc.json"},
         {"orvan_run_funnel_mqc.json"}},
        // A run log alone (a run killed before its summary) gives no run view.
        {"a run log without a summary",
         {{"Log.txt", "Load 4 protein groups.\n"}},
         "Warning:\tNothing to report in out: no RunSummary.json and no model files.\n",
         {},
         {"orvan_run_funnel_mqc.json", "orvan_run_stats_mqc.json"}},
        // A directory without any file is no result directory: an error (status 1, checked below).
        {"an empty directory",
         {},
         "Error:\tout is empty: give the result directory of a run or of a trained model.\n",
         {},
         {"orvan_run_funnel_mqc.json"}},
    };
    for (const Case& c : vCases) {
        CTempDir dir;
        fs::create_directories(dir.Path() / "out");
        for (const auto& [strName, strText] : c.mapFiles) {
            WriteFile(dir.File("out/" + strName), strText);
        }
        const CRunResult result = RunCommand(ToolPath("WriteQcReport"), {"out"}, dir.Str());
        EXPECT_EQ(result.m_iStatus, c.mapFiles.empty() ? 1 : 0) << c.strName;
        EXPECT_EQ(result.m_strStderr.substr(0, c.strWarning.size()), c.strWarning) << c.strName;
        for (const std::string& strFile : c.vWritten) {
            EXPECT_TRUE(fs::exists(dir.File("out/" + strFile))) << c.strName << ": " << strFile;
        }
        for (const std::string& strFile : c.vLeftOut) {
            EXPECT_FALSE(fs::exists(dir.File("out/" + strFile))) << c.strName << ": " << strFile;
        }
    }
}

TEST(ReportEndToEnd, TopKRanksEachProteinWithinItsRun)
{
    // A pooled trainer's files: two runs, both with P1's peptides AK and BK.
    //   run 1: AK identified 0.9, BK 0.8       run 2: AK 0.95, BK identified 0.7
    // Within each run, run 1's best is identified (hit at k = 1), run 2's second (hit at k = 2):
    // top-1 50 %, top-2 100 %. Ranked as one protein over both runs, 0.95 (not identified) would
    // come first and top-1 would be 0.
    CTempDir dir;
    WriteFile(dir.File("DetectabilityScores.txt"), "Protein\tPeptide\tIdentified\tInTrainingSet\tScore\tRank\n"
                                                   "P1\tAK\t1\t1\t0.9\t1\nP1\tBK\t0\t1\t0.8\t2\n"
                                                   "P1\tAK\t0\t1\t0.95\t1\nP1\tBK\t1\t1\t0.7\t2\n");
    WriteFile(dir.File("DetectabilityModelMetrics.json"),
              R"({"runs": [{"directory": "a", "first_score_row": 1, "score_rows": 2},)"
              R"( {"directory": "b", "first_score_row": 3, "score_rows": 2}]})");
    CRecordingReporter reporter;
    WriteDetectabilityModelQcFiles(dir.Str(), reporter);
    EXPECT_EQ(reporter.DiagnosticText(), "");
    const CJson topk = CJson::parse(ReadFile(dir.File("orvan_detectability_topk_mqc.json")));
    EXPECT_EQ(topk["data"]["Detectability model"]["1"], 50.0) << topk["data"].dump();
    EXPECT_EQ(topk["data"]["Detectability model"]["2"], 100.0) << topk["data"].dump();
}

TEST(ReportEndToEnd, ARefusedTableLeavesItsViewsOutWithTheReadersReason)
{
    // Each view that reads a table warns with its own words, then the reader's reason, on the
    // reporter's standard error alone; the other views of the part are still written.
    struct Case {
        std::string strName;
        std::string strPart;
        std::map<std::string, std::string> mapFiles;
        std::string strWarning;
        std::string strWritten; // a view of the part that must still be there
        std::string strLeftOut; // the view the table would have given
    };
    const std::string strProteinHeader = std::string(kProteinTableHeader) + "\n";
    const std::string strScores = "Protein\tPeptide\tIdentified\tInTrainingSet\tScore\tRank\n"
                                  "B\tDEK\t1\t1\t0.9\t1\nB\tGHR\t0\t0\t0.1\t2\n";
    const std::vector<Case> vCases = {
        {"a spectral count that is no number",
         "run",
         {{"RunSummary.json", "{\"stageCounts\": {}}"},
          {"AllIdentProteins.txt", strProteinHeader + "A\t4\t0\t5\t1\nB\t1\t0\tmany\t0.5\n"},
          {"RemainIdentProteins.txt", strProteinHeader + "A\t4\t0\t5\t1\n"}},
         "Warning:\tQC report: the protein filter view is left out: line 3: expected a protein, two peptide counts, "
         "a spectral count and a coverage\n",
         "orvan_run_funnel_mqc.json",
         "orvan_protein_filter_mqc.yaml"},
        {"a label that is not 0 or 1",
         "cleavage",
         {{"CleavageModelCrossValidation.txt", "Label\tScore\tFold\n2\t0.2\t1\n"}},
         "Warning:\tQC report: the cleavage cross-validation views are left out: CleavageModelCrossValidation.txt, "
         "line 2: expected a label 0 or 1, a score and a fold\n",
         "",
         "orvan_cleavage_roc_mqc.json"},
        {"scores without the training-set column",
         "detectability",
         {{"DetectabilityScores.txt", "Protein\tPeptide\tIdentified\tScore\nB\tDEK\t1\t0.9\n"}},
         "Warning:\tQC report: the detectability views are left out: DetectabilityScores.txt, the header does not "
         "start with the column InTrainingSet in place 4\n",
         "",
         "orvan_detectability_roc_mqc.json"},
        {"a test set row without a cleavage probability",
         "detectability",
         {{"DetectabilityScores.txt", strScores}, {"DetectTestForAllPeptides.txt", "3\tx\t1\t\n3\t0.5\t0\t\n"}},
         "Warning:\tQC report: the cleavage-probability baseline is left out: DetectTestForAllPeptides.txt, line 1: "
         "expected a cleavage probability before the label\n",
         "orvan_detectability_roc_mqc.json",
         ""},
    };
    for (const Case& c : vCases) {
        SCOPED_TRACE(c.strName);
        CTempDir dir;
        for (const auto& [strName, strText] : c.mapFiles) {
            WriteFile(dir.File(strName), strText);
        }
        CRecordingReporter reporter;
        WriteQcFilesOfPart(dir.Str(), c.strPart, reporter);
        EXPECT_EQ(reporter.DiagnosticText(), c.strWarning);
        EXPECT_EQ(reporter.ConsoleText(), "");
        EXPECT_EQ(reporter.LogText(), "");
        if (!c.strWritten.empty()) {
            EXPECT_TRUE(fs::exists(dir.File(c.strWritten))) << c.strWritten;
        }
        if (!c.strLeftOut.empty()) {
            EXPECT_FALSE(fs::exists(dir.File(c.strLeftOut))) << c.strLeftOut;
        }
    }
}

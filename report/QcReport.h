#pragma once
// The run's and the models' views for the lab's QC report. Each function reads what is in a result
// directory and writes MultiQC custom-content files ("*_mqc.json") beside it, so that
// `multiqc RESULT_DIR` builds one report. A view whose input files are absent is left out without a
// word; one whose files cannot be read is left out with a warning to the reporter's standard error.
// Nothing goes to standard output or to the run log.
#include <string>
#include <vector>

#include "common/RunReporter.h"
#include "results/StageCounts.h"

// The run: the funnel from the peptide table to the training sets, the protein filter, and the
// run's general statistics (proteins, digested peptides, run time and peak memory from
// RunSummary.json when that exists). Reads the stage counts of RunSummary.json, AllIdentProteins.txt,
// RemainIdentProteins.txt, IdentifiedProteins.fasta and the peptide table the summary names. A
// directory without a summary gives no view; one whose summary has no stage counts (a run of an
// older version) gives none either, with a warning that says so.
std::vector<std::string> WriteRunQcFiles(const std::string& strResultPath, CRunReporter& reporter);
// The same with the counts at hand: a run writing its own views before its summary.
std::vector<std::string> WriteRunQcFiles(const std::string& strResultPath, const CStageCounts& counts,
                                         CRunReporter& reporter);

// The cleavage model: its weights as a heat map (CleavageModel.mat), the cross-validated ROC curve
// and the score distributions of cut and missed training sites (CleavageModelCrossValidation.txt),
// and the cleavage AUC for the general statistics.
std::vector<std::string> WriteCleavageModelQcFiles(const std::string& strResultPath, CRunReporter& reporter);

// The detectability model: out-of-fold ROC and precision-recall curves beside the peptide-length
// and cleavage-probability baselines, the score distributions of identified and never-identified
// peptides, the top-k hit rate per protein (DetectabilityScores.txt, DetectTestForAllPeptides.txt),
// the trainer's own figures (DetectabilityModelMetrics.json) and the detectability AUC.
std::vector<std::string> WriteDetectabilityModelQcFiles(const std::string& strResultPath, CRunReporter& reporter);

// All three, for a result directory as it stands, and with any view multiqc_config.yaml (the
// sections in the workflow's order, plots as pictures). Returns the files written.
std::vector<std::string> WriteAllQcFiles(const std::string& strResultPath, CRunReporter& reporter);

// One part of the report by its name: "all", "run", "cleavage" or "detectability" (any other name
// is taken as "detectability"). Returns the files written.
std::vector<std::string> WriteQcFilesOfPart(const std::string& strResultPath, const std::string& strPart,
                                            CRunReporter& reporter);

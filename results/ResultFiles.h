#pragma once
// The files the tools write beside a run's own results (those are listed in OutputCatalogue.h), and
// the header lines of the tables that are read back. The writer of each file and every reader of it
// take its name and header from here, so that the two cannot drift apart.
#include <string>
#include <vector>

// The file beside the cleavage model that holds the out-of-fold predictions of the cross-validation.
inline constexpr const char* kCrossValidationFileName = "CleavageModelCrossValidation.txt";
// The run's settings, inputs and figures as JSON.
inline constexpr const char* kRunSummaryFileName = "RunSummary.json";
// What the detectability trainer writes into its output directory.
inline constexpr const char* kDetectabilityModelFileName = "DetectabilityModel.json";
inline constexpr const char* kDetectabilityMetricsFileName = "DetectabilityModelMetrics.json";
inline constexpr const char* kDetectabilityScoresFileName = "DetectabilityScores.txt";
// MultiQC custom-content files: "<section id>_mqc.json", or "<section id>_mqc.yaml" (JSON text too)
// where MultiQC is to read them as YAML.
inline constexpr const char* kMultiQcJsonSuffix = "_mqc.json";
inline constexpr const char* kMultiQcYamlSuffix = "_mqc.yaml";
// Whether a file of the result directory is one of the run's own MultiQC sections ("orvan_run_..."
// and "orvan_protein_filter..."), which speak for the run that wrote them.
bool IsRunMultiQcFile(const std::string& strName);

// Header lines, without their line feed.
// AllIdentProteins.txt and RemainIdentProteins.txt.
inline constexpr const char* kProteinTableHeader =
    "Protein ID\tNumber of Group unique peptides\tNumber of Group shared peptides\tSC\tSequence Coverage";
// CleavageModelCrossValidation.txt: label 1 for a cut site, the out-of-fold score, the fold.
inline constexpr const char* kCrossValidationHeader = "Label\tScore\tFold";
// DetectabilityScores.txt.
inline constexpr const char* kScoreTableHeader = "Protein\tPeptide\tIdentified\tInTrainingSet\tScore\tRank";

// The first iCount columns of a header line: what a reader that reads only those checks.
std::vector<std::string> LeadingHeaderColumns(const char* pHeader, size_t iCount);

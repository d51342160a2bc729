#pragma once
// Scores every candidate peptide of a protein list with a trained detectability model: the run's own
// digestion (tryptic, the model's length range), cleavage probabilities from the cleavage model, the
// 587 peptide features, then the model. The result ranks each protein's peptides: the candidates
// for a targeted assay.
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cleavage/predictor/SitePredictor.h"
#include "common/RunReporter.h"
#include "detectability/model/Calibration.h"
#include "detectability/model/DetectabilityModel.h"
#include "features/FeatureCalculator.h"

class CPeptide;
class CProtein;

class CScoredPeptide {
public:
    std::string m_strProtein;
    std::string m_strPeptide;
    // 1-based first and last residue of the peptide's first occurrence in its protein.
    std::size_t m_iStart = 0;
    std::size_t m_iEnd = 0;
    double m_dCleavageProbability = 0.0;
    double m_dScore = 0.0;
    int m_iRank = 0;
};

// Every entry of the FASTA file strPath, whatever its identifier (group 1 of the regular expression
// strRule on each header line). Throws CDetectabilityError for a file that cannot be opened or a rule
// that does not compile; a malformed file ends the process as the run's own reader does. The file's
// warnings go to the reporter's standard error. An empty strRule takes the identifiers as the header
// styles give them (ChooseIdentifierRule, for vAccessions when the caller has identifiers to find),
// and standard error names the styles and the rule.
std::vector<CProtein> ReadFastaProteins(const std::string& strPath, const std::string& strRule, CRunReporter& reporter,
                                        const std::vector<std::string>& vAccessions = {});

// The longest peptide a model's length range may reach.
constexpr int kLongestModelPeptide = 1000;

// The digestion's length range stored with the model; throws CDetectabilityError when absent or when
// it is no range of peptide lengths (below 1, the longest before the shortest, above kLongestModelPeptide).
void ModelLengthRange(const CDetectabilityModel& model, int& iMinLength, int& iMaxLength,
                      const std::string& strModelPath = "");

// The ranked peptides of one block of proteins.
using ScoredBlockFn = std::function<void(const std::vector<CScoredPeptide>&)>;

// Digests the proteins (a sequence found in several proteins is scored once, for the first; a protein
// without K or R, which the digestion keeps whole, only when its length is in the range), predicts
// the cleavage probabilities with the model file strCleavageModelPath, computes the features and the
// scores on iThreads threads, a block of proteins at a time, so that memory does not grow with the
// list. fnTake gets each block's peptides in protein order, each protein's peptides by rank (1 = best
// score; equal scores keep the digestion's order); the blocks together are the list the whole
// digestion ranks. Returns the number of peptides scored; 0, before any block, when no peptide lies
// in the range. A peptide its protein does not hold is told to the reporter.
std::size_t ScoreProteins(const std::vector<CProtein>& vProteins, int iMinLength, int iMaxLength,
                          const std::string& strCleavageModelPath, const CFeatureCalculator& calculator,
                          const CDetectabilityModel& model, int iThreads, CRunReporter& reporter,
                          const ScoredBlockFn& fnTake);

// The calibration map moved to a run that identifies dShare of the digest of vProteins
// (CalibrationForShare): the proteins are scored once for it, their lines unsaid. strNote gets the line
// for standard error; without a peptide in range the map stays as it is and strNote empty.
CCalibrationMap CalibrationForDigestShare(const CCalibrationMap& map, double dShare, const std::vector<CProtein>& vProteins,
                                          int iMinLength, int iMaxLength, const std::string& strCleavageModelPath,
                                          const CFeatureCalculator& calculator, const CDetectabilityModel& model,
                                          int iThreads, std::string& strNote);

// The cleavage probabilities (set on the peptides) and the detectability scores of peptides digested
// from vProteins by the caller (m_iProteinIndex names their protein), in list order: the cleavage model
// file strCleavageModelPath, the features on iThreads threads, then the model, a block of peptides at
// a time.
std::vector<double> ScoreDigestedPeptides(std::vector<CPeptide>& vPeptides, const std::vector<CProtein>& vProteins,
                                          const std::string& strCleavageModelPath, const CFeatureCalculator& calculator,
                                          const CDetectabilityModel& model, int iThreads, CRunReporter& reporter);

// The site predictor of a cleavage model file, read once and shared by the threads that score.
// Throws CDetectabilityError for a file it cannot use.
class CLoadedSitePredictor {
public:
    explicit CLoadedSitePredictor(const std::string& strModelPath);
    const CSitePredictor& Predictor() const { return m_predictor; }

private:
    CSitePredictor m_predictor;
};

// The same with the cleavage model already loaded: several threads may score lists of their own at
// once (each with iThreads 1 and a reporter of its own), the model loaded once for all of them.
std::vector<double> ScoreDigestedPeptides(std::vector<CPeptide>& vPeptides, const std::vector<CProtein>& vProteins,
                                          const CLoadedSitePredictor& sitePredictor, const CFeatureCalculator& calculator,
                                          const CDetectabilityModel& model, int iThreads, CRunReporter& reporter);

// The 588 values of peptides digested from vProteins by the caller, as the run's feature tables hold
// them: cleavage probabilities (set on the peptides) from the cleavage model file strCleavageModelPath,
// then the features on iThreads threads.
CFeatureMatrix DigestedPeptideRows(std::vector<CPeptide>& vPeptides, const std::vector<CProtein>& vProteins,
                                   const std::string& strCleavageModelPath, const CFeatureCalculator& calculator,
                                   int iThreads, CRunReporter& reporter);

// The header of the ranked table: "Protein\tPeptide\tStart\tEnd\tCleavageProbability\tScore\tRank",
// with a calibration map (see Calibration.h) then "Probability".
std::string PredictionTableHeader(const CCalibrationMap* pCalibration = nullptr);
// The table's lines of the peptides of rank iTop or better (all when iTop is 0). With a calibration
// map, a last column: the map's probability of each score, that the peptide is identified in a run
// like the training runs.
std::string FormatPredictionRows(const std::vector<CScoredPeptide>& vPeptides, int iTop,
                                 const CCalibrationMap* pCalibration = nullptr);
// The whole table of those peptides: the header, then their lines.
std::string FormatPredictionTable(const std::vector<CScoredPeptide>& vPeptides, int iTop,
                                  const CCalibrationMap* pCalibration = nullptr);

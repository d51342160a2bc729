#pragma once
// The detectability model's settings and the stages that build its training and test sets: the
// choice of high detectability peptides (identified often enough) and of as many low detectability
// peptides (drawn at random from the never identified digestion products), their lists, and the
// feature rows of the training data and of the test set of all digested peptides.
#include <string>
#include <vector>

#include "common/RunReporter.h"
#include "features/FeatureCalculator.h"
#include "features/FeatureNames.h"
#include "settings/BasicParameters.h"
#include "settings/RunSettings.h"

class CPeptide;
class CTextSink;
class CProtein;

class CDetectabilityParameters {
public:
    // The run's result directory, where the detectability phase writes every file.
    std::string m_strResultPath;
    // Smallest spectral count that makes an identified peptide a high detectability peptide.
    int m_iSCThresholdDetecTrain = 0;
    // Seed of the draw of low detectability peptides (its bit pattern is the unsigned seed).
    int m_iRandomSeed = 0;

    // Takes SCThresholdDetecTrain (default 2) and RandomSeed (default 0) of the run's settings; never fails.
    void SetParameters(const CBasicParameters& basicParameters, const CRunSettings& settings, CRunReporter& reporter);
};

class CDetectabilityPredictor {
public:
    // Values in one row of the training and test data: the peptide features and the cleavage probability.
    int m_iFeatureNum = 0;
    CDetectabilityParameters m_Parameters;
    // Worker threads that compute the feature rows; the files are the same for any number.
    int m_iThreadNum = 1;

    // Copies of the identified peptides whose protein is known and outside the cleavage-training
    // half, seen at least m_iSCThresholdDetecTrain times, and free of U and X.
    void GetHighDetectedPeptides(const std::vector<CProtein>& vProteins, const std::vector<CPeptide>& vIdentifiedPeptides,
                                 std::vector<CPeptide>& vHighPeptides, CRunReporter& reporter) const;

    // Draws as many never identified digested peptides as there are high peptides (or every eligible
    // one when the digest holds fewer), marks them m_bSelectedAsLow and logs each draw into pDrawLog
    // (Randoms.txt, opened by its writer in results/; no log when null), each line kept at once.
    void GetLowDetectedPeptides(std::vector<CPeptide>& vDigestedPeptides, const std::vector<CPeptide>& vHighPeptides,
                                std::vector<CPeptide>& vLowPeptides, CTextSink* pDrawLog, CRunReporter& reporter) const;

    // Sets the residues before and after the first occurrence of each peptide in its protein.
    void SetFlankingResidues(std::vector<CPeptide>& vPeptides, const std::vector<CProtein>& vProteins) const;

    // Feature rows of the high and low peptides into pSink (DetectabilityTrainData.txt, opened by
    // its writer in results/), as SaveTrainData writes them, computed in blocks by m_iThreadNum
    // workers. Peptides whose protein is not in the list are dropped from their list. Without a sink
    // the rows are not computed; the lists and the messages are the same.
    void ConstructTrainData(CTextSink* pSink, std::vector<CPeptide>& vHighPeptides, std::vector<CPeptide>& vLowPeptides,
                            const std::vector<CProtein>& vProteins, CRunReporter& reporter) const;
    // Writes H rows labelled 1, then W rows labelled 0, of m_iFeatureNum values each into pSink.
    // Returns 0, or -1 without a sink (the file could not be created).
    int SaveTrainData(CTextSink* pSink, const std::vector<double>& vMatrix, int iHighNum, int iLowNum) const;
    // One row per digested peptide whose protein is known, with the identified flag as its label,
    // into pSink (DetectTestForAllPeptides.txt). The rows are computed in blocks by m_iThreadNum
    // workers and handed over in list order; without a sink only the messages are given.
    void ConstructTestSet(CTextSink* pSink, const std::vector<CPeptide>& vDigestedPeptides,
                          const std::vector<CProtein>& vProteins, CRunReporter& reporter) const;
};

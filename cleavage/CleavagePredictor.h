#pragma once
// The cleavage model's settings and the data sets built for it: the classified example sites and
// the training set, and the test set of every cleavage site of the digested peptides.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cleavage/CleavageFeatureMatrix.h"
#include "cleavage/CleavageSite.h"
#include "cleavage/NineMerCode.h"
#include "settings/BasicParameters.h"
#include "results/OutputCatalogue.h"
#include "settings/RunSettings.h"
#include "settings/SiteThresholds.h"

class CPeptide;
class CProtein;

class CRunReporter;
class CTextSink;

class CCleavagePredictor {
public:
    // The run's result directory, where the cleavage phase writes every file.
    std::string m_strResultPath;
    // Which positions of the training proteins are clear cleavage sites and clear missed sites.
    CSiteThresholds m_thresholds;
    std::string m_strMcSitesPath;
    std::string m_strNMcSitesPath;
    // Values per site in the training and test files (the encoding has 168).
    int m_iFeatureNum = kCleavageFeatureNum;
    // Worker threads that build the test set's lines; the file is the same for any number.
    int m_iThreadNum = 1;

    // Takes the result directory of the basic settings and the six thresholds of the run's settings;
    // the error their check found at start-up (IdentifierParsingRule checked again, a missing key, see
    // ReadSiteThresholds) is thrown here, where the run reports it (status 1).
    void SetParameters(const CBasicParameters& basicParameters, const CRunSettings& settings, CRunReporter& reporter);

    // True when "CleavageModel.mat" can be opened for reading in the current working directory.
    bool IfCleavageModelExists() const;

    // Picks the example sites of the proteins selected for training, in protein order then position
    // order, into the two lists (emptied first). Each list, once complete and counted, goes to
    // fnSaveSites (the caller's writer of its three site files): the likely missed sites first
    // (bCleavageSites false), then the cleavage sites.
    using CSiteListWriter = std::function<void(const std::vector<CCleavageSite>& vSites, bool bCleavageSites)>;
    void DistinguishCleaSites(const std::vector<CProtein>& vProteins, std::vector<CCleavageSite>& vCleavageSites,
                              std::vector<CCleavageSite>& vMissedSites, CRunReporter& reporter,
                              const CSiteListWriter& fnSaveSites) const;
    // The two selections alone, without any file: the likely missed sites (a position with
    // observations that is no K or R is reported on the console and skipped) and the cleavage sites.
    void SelectMissedSites(const std::vector<CProtein>& vProteins, std::vector<CCleavageSite>& vMissedSites,
                           CRunReporter& reporter) const;
    void SelectCleavageSites(const std::vector<CProtein>& vProteins, std::vector<CCleavageSite>& vCleavageSites) const;

    // Encodes the cleavage sites, then the likely missed sites: the rows of the training set, which
    // SaveTrainSet (results/CleavageFiles.h) writes.
    std::vector<CNineMerCode> ConstructTrainSet(const std::vector<CCleavageSite>& vMissedSites,
                                                const std::vector<CCleavageSite>& vCleavageSites,
                                                CRunReporter& reporter) const;

    // Writes every sample of the digested peptides (see PeptideNineMers.h for the order) into sink,
    // one line of m_iFeatureNum values each followed by a tab, built on m_iThreadNum workers and
    // handed over in order; returns the lines. The file and its lines are results/CleavageFiles.h's.
    long long SaveTestSet(CTextSink& sink, const std::vector<CPeptide>& vDigestedPeptides,
                          const std::vector<CProtein>& vProteins, CRunReporter& reporter) const;

    // The feature matrix of all samples for the predictor, iSampleNum being CountCleavageSamples of
    // the list. The matrix is sized to iSampleNum samples; samples the peptides do not fill stay zero,
    // and samples beyond iSampleNum are counted but never stored. A count that differs from
    // iSampleNum is reported and not corrected. A matrix that does not fit in memory leaves as
    // std::bad_alloc.
    void CalculateTestFeatures(const std::vector<CPeptide>& vDigestedPeptides, const std::vector<CProtein>& vProteins,
                               CCleavageFeatureMatrix& matrix, std::size_t iSampleNum, CRunReporter& reporter) const;

    // A line of m_iFeatureNum "0\t" pairs, into which the ones of a sample are set: the text of a
    // site in the training and the test set.
    std::string ZeroLine() const;
    void AppendSampleLine(std::string& strBuffer, const std::string& strZeroLine, const CNineMerCode& code) const;
};

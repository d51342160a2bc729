#pragma once
// The result files of the cleavage phase: the observations of every K and R, the six files of the
// clear cleavage and missed sites, the training set, the test set, and the peptides' predicted
// cleavage probabilities. The cleavage stages compute them (the test set streamed into the file
// opened here); app/ hands them to these writers.
#include <cstddef>
#include <string>
#include <vector>

#include "cleavage/CleavagePredictor.h"
#include "cleavage/CleavageSite.h"
#include "cleavage/NineMerCode.h"
#include "common/RunReporter.h"
#include "results/TableFile.h"

class CPeptide;
class CProtein;

// AllLikelyCleavageSites.txt: the observations of every K and R of every protein, one line each:
// "Protein name\tPosition\tleft_observations\tright_observations\tmissing cut number".
// A file that cannot be created ends the run (status -1).
void SaveLikelyCleavageSites(const std::string& strPath, const std::vector<CProtein>& vProteins, CRunReporter& reporter);

// One site file: a header line, then every site (only those whose centre residue is cFilter when
// cFilter is not '\0'). A file that cannot be created is reported and false returned.
bool SaveCleavageSites(const std::string& strPath, const std::vector<CCleavageSite>& vSites, char cFilter,
                       CRunReporter& reporter);
// The three files of one site list: all sites, those centred on R, those centred on K.
void SaveCleavageSiteFiles(const std::string& strAllPath, const std::string& strMidRPath, const std::string& strMidKPath,
                           const std::vector<CCleavageSite>& vSites, CRunReporter& reporter);

// CCleavagePredictorTrainXY.txt: the first iCleavageNum rows of vXSpace labelled 1, the next
// iMissedNum labelled 0, each a line of the predictor's m_iFeatureNum values. A file that cannot be
// created ends the run (status -1).
void SaveTrainSet(const std::string& strPath, const CCleavagePredictor& predictor,
                  const std::vector<CNineMerCode>& vXSpace, std::size_t iCleavageNum, std::size_t iMissedNum,
                  CRunReporter& reporter);

// AllPepCleavageProsUsedInDetectModel.txt: one line per digested peptide: sequence, protein,
// identified flag, probability, the nine-mers of its sites and their probabilities, the
// missed-cleavage count. A file that cannot be created ends the run (a CError, status -1). The
// lines are built on iThreadNum threads and written in list order.
void SaveAllPepCleavagePros(const std::string& strPath, const std::vector<CPeptide>& vDigestedPeptides,
                            const std::vector<CProtein>& vProteins, int iThreadNum = 1);

// CleavageTestSet.txt, into which SaveTestSet streams the test set: opened with "Begin to save cleavage
// site properties into PATH"; false after "Cannot open PATH" when it cannot be created (the run goes
// on without the test set). Closed with "Save N cleavage site properties into PATH".
bool OpenCleavageTestSet(CTableFile& file, const std::string& strPath, CRunReporter& reporter);
void CloseCleavageTestSet(CTableFile& file, const std::string& strPath, long long iLineNum, CRunReporter& reporter);

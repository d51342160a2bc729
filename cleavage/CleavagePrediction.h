#pragma once
// The cleavage probabilities of the candidate peptides. Every site of every digested peptide is
// predicted at once by the site predictor; a peptide's probability is the probability that both
// its ends are cut and none of its inner K/R is, the sites taken as independent:
//   left x right x (1 - inner_1) x ... x (1 - inner_m),
// with right = 1 for a peptide that ends the protein (nothing has to be cut there).
#include <cstddef>
#include <string>
#include <vector>

#include "cleavage/predictor/SitePredictor.h"

class CPeptide;
class CProtein;

class CRunReporter;

class CCleavagePredictor;

// The site predictor of the model file at strModelPath (the run's is "CleavageModel.mat" of the
// working directory). A model that cannot be used ends the run: a CError "Error:	The cleavage
// predictor failed: " and the reason, status -1.
CSitePredictor LoadSitePredictor(const std::string& strModelPath);

// The prediction step of the cleavage phase: count the site samples, encode them, predict them
// with the site predictor and set the site and peptide probabilities of the digested peptides.
// Each step is told to reporter as it is reached. A prediction that fails ends the run: a CError
// "Error:	The cleavage predictor failed: " and the reason, status -1. Samples too many for the
// memory leave as std::bad_alloc. The phase then writes the probabilities (SaveAllPepCleavagePros,
// results/CleavageFiles.h) and copies them to the identified peptides (CopyCleavageProsToIdentified).
void RunCleavagePrediction(const CCleavagePredictor& cleavagePredictor, const CSitePredictor& sitePredictor,
                           std::vector<CPeptide>& vDigestedPeptides, const std::vector<CProtein>& vProteins,
                           CRunReporter& reporter);

// Hands the iSampleNum predictions (in sample order: per peptide the left site, the right site
// unless the peptide ends the protein, the inner sites in position order) to the peptides and
// computes each peptide's m_dCleavagePro. Peptides that claim more sites than were predicted end
// the run (status -1) rather than read past the predictions.
void SetCleavageSitePro(const double* pPredicty, std::size_t iSampleNum, std::vector<CPeptide>& vDigestedPeptides,
                        CRunReporter& reporter);
// The same for the iPeptideNum peptides at pPeptides, without a word on the console: false when they
// claim more sites than the iSampleNum predictions (the peptides from that one on are left unset).
bool ApplySiteProbabilities(const double* pPredicty, std::size_t iSampleNum, CPeptide* pPeptides, std::size_t iPeptideNum);

// Identified peptides whose sequence was digested take the probability of the first digested peptide
// of that sequence; the others keep theirs. The look-ups run on up to iThreadNum threads.
void CopyCleavageProsToIdentified(std::vector<CPeptide>& vIdentifiedPeptides, const std::vector<CPeptide>& vDigestedPeptides,
                                  int iThreadNum = 1);

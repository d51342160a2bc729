#pragma once
// Keeping named proteins out of a cleavage model. A run's detectability rows carry the cleavage
// probabilities of its peptides; a model that learnt the cut and missed labels of those same proteins
// from the same search would hand those labels to the detectability model through that feature. When
// several runs are pooled, one run's cleavage half can hold the proteins another run digests, so the
// model that serves a run is trained without the sites of that run's digested proteins.
//
// The training file itself names no protein: the protein of each of its lines comes from the site
// lists the run writes beside it. nmcsites.txt lists the cleavage sites in the order of the file's
// label-1 lines, which come first; mcsites.txt the likely missed sites in the order of the label-0
// lines after them.
#include <string>
#include <unordered_set>
#include <vector>

#include "cleavage/predictor/CleavageTrainSet.h"

class CIdentifierRule;

class CProteinExclusion {
public:
    std::string m_strPath; // the list the proteins came from, for messages
    std::unordered_set<std::string> m_setProteins;
};

// Reads the proteins to leave out: identifiers one a line (blank lines skipped), or a FASTA file
// (its first non-blank line starts with '>'), whose header lines give them through capture group 1
// of rule, as the run reads its database. A list that cannot be read throws a tool-input CError
// whose reason names the file and the line.
CProteinExclusion ReadProteinExclusion(const std::string& strPath, const CIdentifierRule& rule);

// The protein of each line of the training set read from strTrainPath, from the run's site lists in
// the same directory. Each listed site must be the site of its training line (the same label and the
// same 168 values); a list that does not fit throws a tool-input CError whose reason names the list,
// its line and the training line.
std::vector<std::string> ReadSiteProteins(const std::string& strTrainPath, const CCleavageTrainSet& trainSet);

// The sites of trainSet whose protein (vSiteProteins, one per site) is not excluded, in file order.
CCleavageTrainSet WithoutProteins(const CCleavageTrainSet& trainSet, const std::vector<std::string>& vSiteProteins,
                                  const CProteinExclusion& exclusion);

// Drops from trainSet, read from strTrainPath, the sites of the excluded proteins, and returns a line
// on how many sites of how many proteins went. Site lists that do not fit throw as ReadSiteProteins.
std::string ExcludeProteinSites(const std::string& strTrainPath, const CProteinExclusion& exclusion,
                                CCleavageTrainSet& trainSet);

#pragma once
// The cleavage model measured where a user meets it: on every K/R site a peptide table observed, not
// only on the clear sites the thresholds keep for training. A site is cut (label 1) when at least one
// spectrum shows a peptide ending at it or starting right after it, missed (label 0) when peptides
// only run across it. The clear sites are the easy ends of that range; the figure on all observed
// sites is the one a prediction on a new table gets.
#include <cstddef>
#include <string>
#include <vector>

#include "cleavage/TableSites.h"
#include "cleavage/predictor/CleavageTrainSet.h"
#include "cleavage/predictor/CleavageTrainer.h"

// Every observed site of the counts, encoded as the training sites are, in the byte order of their
// residues.
CCleavageTrainSet AllObservedSites(const CTableSiteCounts& counts);

// For each table: a model trained (cost dCost) on the clear sites of every other source of the pooled
// set, without any site whose nine residues equal those of any observed site of the table, scores
// every observed site of the table. vTableSources gives each table's source number in the pooled set.
std::vector<CSourceTransfer> LeaveOneTableOutAllSites(const CCleavageTrainSet& pooled,
                                                      const std::vector<CCleavageTrainSet>& vAllSites,
                                                      const std::vector<std::size_t>& vTableSources, double dCost);

// The ROC AUC of a model on every site of the set (NaN without both classes).
double AllSitesAUC(const CCleavageTrainSet& sites, const std::vector<double>& vWeights, double dBias);

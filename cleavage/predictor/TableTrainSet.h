#pragma once
// The cleavage training set of a peptide table: its clear sites encoded as the run encodes its own
// (168 values per site), ready to be pooled with runs' training files, and the list that names them.
#include <string>
#include <string_view>
#include <vector>

#include "cleavage/TableSites.h"
#include "cleavage/predictor/CleavageTrainSet.h"

class CTableTrainSet {
public:
    std::string m_strName;     // the table as messages and the site list name it
    CTableSiteCounts m_counts; // rows read and every site's observations
    std::vector<CTableSite> m_vSites;
    CCleavageTrainSet m_trainSet; // the sites in the same order
};

// Counts, classifies and encodes the sites of one table held in memory; a table that cannot be used
// throws a tool-input CError (see CountTableSites).
CTableTrainSet BuildTableTrainSet(std::string_view strText, const std::string& strName, const CTableRowFilter& filter,
                                  const CSiteThresholds& thresholds);

// The site list: a header, then one row per site in training-file order: the residues that identify
// it, its nine-mer, the table, the label and its three observation counts.
constexpr const char* kTableSiteListHeader =
    "Site\tNineMer\tTable\tLabel\tLeftObservations\tRightObservations\tMissedObservations\n";
void AppendTableSiteList(std::string& strOut, const CTableTrainSet& tableSet);

// The training-file lines of the table's sites (the layout of CCleavagePredictorTrainXY.txt).
void AppendTableTrainLines(std::string& strOut, const CTableTrainSet& tableSet);

// One line on what was read: rows used and skipped, window width, sites of each class.
std::string TableSummary(const CTableTrainSet& tableSet);

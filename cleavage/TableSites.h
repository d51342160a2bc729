#pragma once
// Clear cleavage sites and clear missed sites read from the search engine's peptide table alone,
// without the protein database.
//
// Newer peptide tables carry, for every peptide, the residues around both of its ends: the column
// "N-term cleavage window" holds h residues before the peptide and its first h residues, the column
// "C-term cleavage window" its last h residues and the h residues after it (h is 8 in older tables,
// 15 in newer ones; '_' pads positions outside the protein). Those windows and the peptide give the
// sequence around every K/R the peptide touches: the residue before it (the site where it was cut
// from the protein), its last residue (the site where it was cut at its end) and every inner K or R
// (a site trypsin missed). Without a protein position a site is known by its residues: the h - 1
// residues before it, its own residue and the h after it, as the windows give them.
//
// Counting follows the run's own rules: decoy and contaminant rows are skipped, a peptide adds its
// spectral count (the number of "MS/MS IDs") to each observation, and the six thresholds of the
// parameter file decide which sites are clear.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "settings/SiteThresholds.h"

// Which rows count, as the run's peptide loader decides it.
class CTableRowFilter {
public:
    bool m_bIfExistContaminantProtein = true;
    std::string m_strPrefixOfContaminantProtein = "CON__";
};

class CTableSiteCounts {
public:
    // Residues per window (2h); every site key has this length, its own residue at h - 1.
    size_t m_iWindowLength = 0;
    size_t m_iRowNum = 0;
    size_t m_iUsedRowNum = 0;
    size_t m_iDecoyRowNum = 0;
    size_t m_iContaminantRowNum = 0;
    // Rows without any protein left (empty "Proteins", or contaminant accessions only).
    size_t m_iNoProteinRowNum = 0;
    // Rows with fewer fields than the columns needed, or windows that do not fit the peptide.
    size_t m_iMalformedRowNum = 0;
    size_t m_iFirstMalformedLine = 0;
    // Every K/R site with at least one observation, keyed by its residues.
    std::unordered_map<std::string, CSiteObservations> m_mapSites;
};

// Counts the sites of one peptide table held in memory (strPath names it in messages). A table that
// cannot be used throws a tool-input CError with the reason: no header, a required column missing (a
// table without the window columns is told so by name), or no row with usable windows.
CTableSiteCounts CountTableSites(std::string_view strText, const std::string& strPath, const CTableRowFilter& filter);

class CTableSite {
public:
    std::string m_strSite;
    int m_iLabel = 0; // 1 clear cleavage site, 0 clear missed site
    CSiteObservations m_observations;
};

// The clear sites: first the cleavage sites, then the missed sites, each in the byte order of their
// residues (so the same table gives the same file on every machine). A site that meets both sets of
// thresholds is listed twice, as the run lists it.
std::vector<CTableSite> ClassifyTableSites(const CTableSiteCounts& counts, const CSiteThresholds& thresholds);

// The nine residues around the site of a key (its own residue in the middle), '_' turned into the
// 'Z' that pads positions outside the protein in the cleavage encoding.
std::string TableSiteNineMer(const std::string& strSite);

// Checks the thresholds: a site must be seen to be classified, so MinLeft, MinRight and MinMiss must
// be at least 1. Returns an empty text when they are fine, else the reason.
std::string CheckSiteThresholds(const CSiteThresholds& thresholds);

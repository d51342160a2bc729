/*
 * Turns the text of one peptide table into labelled, encoded training sites and writes them out as
 * text. Building counts the observations, classifies the sites from those counts and encodes each
 * one in turn. The writers rely on the classified sites and the encoded set having the same order,
 * so that row k of the site list describes training line k. They append to the caller's string, so
 * several tables can be gathered in one output.
 */
#include "cleavage/predictor/TableTrainSet.h"

#include "common/Number.h"

CTableTrainSet BuildTableTrainSet(std::string_view strText, const std::string& strName, const CTableRowFilter& filter,
                                  const CSiteThresholds& thresholds)
{
    CTableTrainSet tableSet;
    tableSet.m_strName = strName;
    tableSet.m_counts = CountTableSites(strText, strName, filter);
    tableSet.m_vSites = ClassifyTableSites(tableSet.m_counts, thresholds);
    // One AddSite per classified site, in order, is what keeps m_vSites and m_trainSet parallel.
    for (const CTableSite& site : tableSet.m_vSites) {
        tableSet.m_trainSet.AddSite(static_cast<unsigned char>(site.m_iLabel),
                                    NineMerOnes(TableSiteNineMer(site.m_strSite)));
    }
    return tableSet;
}

void AppendTableSiteList(std::string& strOut, const CTableTrainSet& tableSet)
{
    // Adds rows only; kTableSiteListHeader is left to the caller, who can write it once before
    // several tables.
    for (const CTableSite& site : tableSet.m_vSites) {
        strOut += site.m_strSite;
        strOut += '\t';
        // Derived from the site string just as for the encoding, so the listed nine-mer is the one
        // the model is trained on.
        strOut += TableSiteNineMer(site.m_strSite);
        strOut += '\t';
        strOut += tableSet.m_strName;
        strOut += site.m_iLabel == 1 ? "\t1\t" : "\t0\t";
        AppendInt(strOut, site.m_observations.m_iLeft);
        strOut += '\t';
        AppendInt(strOut, site.m_observations.m_iRight);
        strOut += '\t';
        AppendInt(strOut, site.m_observations.m_iMissed);
        strOut += '\n';
    }
}

void AppendTableTrainLines(std::string& strOut, const CTableTrainSet& tableSet)
{
    const CCleavageTrainSet& set = tableSet.m_trainSet;
    for (size_t k = 0; k < set.SiteNum(); ++k) {
        // Copies out the values of site k, which lie between two neighbouring row starts.
        const std::vector<unsigned char> vOnes(set.m_vOnes.begin() + static_cast<std::ptrdiff_t>(set.m_vRowStart[k]),
                                               set.m_vOnes.begin() + static_cast<std::ptrdiff_t>(set.m_vRowStart[k + 1]));
        AppendTrainSetLine(strOut, vOnes, set.m_vLabels[k]);
    }
}

std::string TableSummary(const CTableTrainSet& tableSet)
{
    const CTableSiteCounts& c = tableSet.m_counts;
    std::string str = tableSet.m_strName + ": " + std::to_string(c.m_iRowNum) + " peptide rows, " +
                      std::to_string(c.m_iUsedRowNum) + " used (skipped: " + std::to_string(c.m_iDecoyRowNum) + " decoy, " +
                      std::to_string(c.m_iContaminantRowNum) + " contaminant, " + std::to_string(c.m_iNoProteinRowNum) +
                      " without a protein, " + std::to_string(c.m_iMalformedRowNum) +
                      " with fields or windows that do not fit";
    // The line number means something only when a malformed row was met.
    if (c.m_iMalformedRowNum > 0) {
        str += ", the first on line " + std::to_string(c.m_iFirstMalformedLine);
    }
    // Integer division leaves out the middle residue of an odd window: a length of 31 gives 15 on
    // each side.
    str += "); " + std::to_string(c.m_iWindowLength / 2) + " residues on each side of a peptide end; " +
           std::to_string(c.m_mapSites.size()) + " K/R sites observed, " +
           std::to_string(tableSet.m_trainSet.m_iPositiveNum) + " cleavage sites and " +
           std::to_string(tableSet.m_trainSet.m_iNegativeNum) + " likely missed sites\n";
    return str;
}

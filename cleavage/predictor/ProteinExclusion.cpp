#include "cleavage/predictor/ProteinExclusion.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "common/Text.h"
#include "settings/IdentifierRule.h"
#include "results/OutputCatalogue.h"

namespace {

// Fields of a site list line: nine-mer, protein, missed sites, left and right peptides, label.
constexpr size_t kSiteListFieldNum = 6;

std::string LineOf(size_t iLine, const std::string& strPath)
{
    return strPath + " line " + std::to_string(iLine);
}

// The protein identifier of one line of the exclusion list.
bool ListedProtein(const std::string& strLine, bool bFasta, const CIdentifierRule& rule, std::string& strProtein,
                   std::string& strProblem)
{
    if (!bFasta) {
        strProtein = strLine;
        return true;
    }
    // The run searches the header with its ">" and line feed, so the same rule gives the same identifier.
    switch (rule.Search(strLine + "\n", strProtein)) {
    case CIdentifierRule::ESearch::Found:
        if (!strProtein.empty()) {
            return true;
        }
        strProblem = "the identifier rule \"" + rule.Pattern() + "\" gives no identifier (group 1) for this header";
        return false;
    case CIdentifierRule::ESearch::NotFound:
        strProblem = "the identifier rule \"" + rule.Pattern() + "\" does not match this header";
        return false;
    case CIdentifierRule::ESearch::TooComplex:
        break;
    }
    strProblem = "the identifier rule \"" + rule.Pattern() + "\" needs too much work on this header";
    return false;
}

// Appends to vProteins the protein of each site of one site list, checking each against its training site.
bool ReadSiteList(const std::string& strListPath, const CCleavageTrainSet& trainSet, const std::string& strTrainPath,
                  unsigned char cLabel, std::vector<std::string>& vProteins, std::string& strError)
{
    std::ifstream ifs;
    if (!OpenInputFile(ifs, strListPath)) {
        strError = "cannot open " + strListPath + ": the proteins of the sites of " + strTrainPath +
                   " come from the site lists the run writes beside it (nmcsites.txt and mcsites.txt)";
        return false;
    }
    std::string strLine;
    std::vector<std::string> vFields;
    size_t iLine = 0;
    while (ReadTextLine(ifs, strLine)) {
        if (++iLine == 1 || strLine.empty()) {
            continue; // the header
        }
        const size_t k = vProteins.size();
        const std::string strWhere = LineOf(iLine, strListPath);
        SplitString(strLine, '\t', vFields);
        if (vFields.size() != kSiteListFieldNum) {
            strError = strWhere + " has " + std::to_string(vFields.size()) + " fields, not " +
                       std::to_string(kSiteListFieldNum) + " (nine residues, protein, and four numbers)";
            return false;
        }
        if (k >= trainSet.SiteNum()) {
            strError = strWhere + ": the site lists hold more sites than the " + std::to_string(trainSet.SiteNum()) +
                       " of " + strTrainPath + "; they belong to another run";
            return false;
        }
        const auto itBegin = trainSet.m_vOnes.begin() + static_cast<std::ptrdiff_t>(trainSet.m_vRowStart[k]);
        const auto itEnd = trainSet.m_vOnes.begin() + static_cast<std::ptrdiff_t>(trainSet.m_vRowStart[k + 1]);
        const std::vector<unsigned char> vOnes = NineMerOnes(vFields[0]);
        if (trainSet.m_vLabels[k] != cLabel || !std::equal(itBegin, itEnd, vOnes.begin(), vOnes.end())) {
            strError = strWhere + ": the site " + vFields[0] + " is not site " + std::to_string(k + 1) + " of " +
                       strTrainPath + "; the site lists belong to another run";
            return false;
        }
        vProteins.push_back(vFields[1]);
    }
    return true;
}

} // namespace

bool ReadProteinExclusion(const std::string& strPath, const CIdentifierRule& rule, CProteinExclusion& exclusion,
                          std::string& strError)
{
    exclusion = CProteinExclusion();
    exclusion.m_strPath = strPath;
    std::ifstream ifs;
    if (!OpenInputFile(ifs, strPath)) {
        strError = "cannot open " + strPath;
        return false;
    }
    std::string strLine;
    std::string strProtein;
    std::string strProblem;
    size_t iLine = 0;
    bool bFirst = true;
    bool bFasta = false;
    while (ReadTextLine(ifs, strLine)) {
        ++iLine;
        if (strLine.empty()) {
            continue;
        }
        if (bFirst) {
            bFasta = strLine[0] == '>';
            bFirst = false;
        }
        if (bFasta && strLine[0] != '>') {
            continue; // a sequence line
        }
        if (!ListedProtein(strLine, bFasta, rule, strProtein, strProblem)) {
            strError = LineOf(iLine, strPath) + ": " + strProblem;
            return false;
        }
        exclusion.m_setProteins.insert(strProtein);
    }
    return true;
}

bool ReadSiteProteins(const std::string& strTrainPath, const CCleavageTrainSet& trainSet,
                      std::vector<std::string>& vProteins, std::string& strError)
{
    vProteins.clear();
    const std::filesystem::path dir = std::filesystem::path(strTrainPath).parent_path();
    const std::string strCutPath = (dir / OutputFileEntry(EOutputFile::NMcSites).m_pName).string();
    const std::string strMissedPath = (dir / OutputFileEntry(EOutputFile::McSites).m_pName).string();
    if (!ReadSiteList(strCutPath, trainSet, strTrainPath, 1, vProteins, strError) ||
        !ReadSiteList(strMissedPath, trainSet, strTrainPath, 0, vProteins, strError)) {
        return false;
    }
    if (vProteins.size() != trainSet.SiteNum()) {
        strError = strCutPath + " and " + strMissedPath + " list " + std::to_string(vProteins.size()) + " sites, " +
                   strTrainPath + " holds " + std::to_string(trainSet.SiteNum()) + "; they belong to another run";
        return false;
    }
    return true;
}

CCleavageTrainSet WithoutProteins(const CCleavageTrainSet& trainSet, const std::vector<std::string>& vSiteProteins,
                                  const CProteinExclusion& exclusion)
{
    CCleavageTrainSet kept;
    for (size_t k = 0; k < trainSet.SiteNum(); ++k) {
        if (exclusion.m_setProteins.count(vSiteProteins[k]) == 0) {
            kept.AddSite(trainSet.m_vLabels[k],
                         std::vector<unsigned char>(
                             trainSet.m_vOnes.begin() + static_cast<std::ptrdiff_t>(trainSet.m_vRowStart[k]),
                             trainSet.m_vOnes.begin() + static_cast<std::ptrdiff_t>(trainSet.m_vRowStart[k + 1])));
        }
    }
    return kept;
}

bool ExcludeProteinSites(const std::string& strTrainPath, const CProteinExclusion& exclusion, CCleavageTrainSet& trainSet,
                         std::string& strSummary, std::string& strError)
{
    std::vector<std::string> vSiteProteins;
    if (!ReadSiteProteins(strTrainPath, trainSet, vSiteProteins, strError)) {
        return false;
    }
    std::set<std::string> setHit;
    for (const std::string& strProtein : vSiteProteins) {
        if (exclusion.m_setProteins.count(strProtein) != 0) {
            setHit.insert(strProtein);
        }
    }
    const size_t iBefore = trainSet.SiteNum();
    trainSet = WithoutProteins(trainSet, vSiteProteins, exclusion);
    strSummary = strTrainPath + ": left out " + std::to_string(iBefore - trainSet.SiteNum()) + " of " +
                 std::to_string(iBefore) + " sites, those of " + std::to_string(setHit.size()) + " of the " +
                 std::to_string(exclusion.m_setProteins.size()) + " proteins listed in " + exclusion.m_strPath;
    return true;
}

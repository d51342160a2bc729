/*
 * Builds a set of excluded protein identifiers and uses it to drop sites from a training set that
 * itself names no protein. Control runs from the list reader, which fills the set, to the
 * filtering entry point, which recovers a protein for each site from two site lists and then
 * copies the sites whose protein is not in the set. Everything is matched by position: list row,
 * protein entry and training site share one index. The lists must therefore be read in
 * training-file order, and each row is checked against its site before its protein is accepted.
 */
#include "cleavage/predictor/ProteinExclusion.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "common/Error.h"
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

// The protein identifier of line iLine of the exclusion list at strPath.
std::string ListedProtein(const std::string& strLine, bool bFasta, const CIdentifierRule& rule, size_t iLine,
                          const std::string& strPath)
{
    // A plain list has no syntax: the whole line is the identifier, so it must equal the protein
    // field of the site lists character for character.
    if (!bFasta) {
        return strLine;
    }
    // The run searches the header with its ">" and line feed, so the same rule gives the same identifier.
    std::string strProtein;
    std::string strProblem;
    switch (rule.Search(strLine + "\n", strProtein)) {
    case CIdentifierRule::ESearch::Found:
        // A match whose group 1 is empty counts as a failure, since an empty identifier would name
        // no protein.
        if (!strProtein.empty()) {
            return strProtein;
        }
        strProblem = "gives no identifier (group 1) for this header";
        break;
    case CIdentifierRule::ESearch::NotFound:
        strProblem = "does not match this header";
        break;
    case CIdentifierRule::ESearch::TooComplex:
        strProblem = "needs too much work on this header";
        break;
    }
    // Reached only when no identifier was found. One unusable header stops the whole read, because
    // skipping it would leave that protein's sites in the training set unnoticed.
    throw CError::ToolInput(LineOf(iLine, strPath) + ": the identifier rule \"" + rule.Pattern() + "\" " + strProblem);
}

// Appends to vProteins the protein of each site of one site list, checking each against its training site.
void ReadSiteList(const std::string& strListPath, const CCleavageTrainSet& trainSet, const std::string& strTrainPath,
                  unsigned char cLabel, std::vector<std::string>& vProteins)
{
    std::ifstream ifs;
    if (!OpenInputFile(ifs, strListPath)) {
        throw CError::ToolInput("cannot open " + strListPath + ": the proteins of the sites of " + strTrainPath +
                                " come from the site lists the run writes beside it (nmcsites.txt and mcsites.txt)");
    }
    std::string strLine;
    std::vector<std::string> vFields;
    size_t iLine = 0;
    while (ReadTextLine(ifs, strLine)) {
        // The counter rises before the blank test, so messages give true line numbers even when
        // blank lines were skipped. Blank lines take no site index.
        if (++iLine == 1 || strLine.empty()) {
            continue; // the header
        }
        // The number of proteins gathered so far is the index of the training site this row must
        // describe. It carries on across lists: after 300 rows of the first list, the first row of
        // the second is compared with site index 300.
        const size_t k = vProteins.size();
        const std::string strWhere = LineOf(iLine, strListPath);
        SplitString(strLine, '\t', vFields);
        if (vFields.size() != kSiteListFieldNum) {
            throw CError::ToolInput(strWhere + " has " + std::to_string(vFields.size()) + " fields, not " +
                                    std::to_string(kSiteListFieldNum) + " (nine residues, protein, and four numbers)");
        }
        // Must come before the look-ups below, which read entry k of the labels and entry k + 1 of
        // the row starts.
        if (k >= trainSet.SiteNum()) {
            throw CError::ToolInput(strWhere + ": the site lists hold more sites than the " +
                                    std::to_string(trainSet.SiteNum()) + " of " + strTrainPath +
                                    "; they belong to another run");
        }
        // Site k owns the values from m_vRowStart[k] up to, but not including, m_vRowStart[k + 1].
        const auto itBegin = trainSet.m_vOnes.begin() + static_cast<std::ptrdiff_t>(trainSet.m_vRowStart[k]);
        const auto itEnd = trainSet.m_vOnes.begin() + static_cast<std::ptrdiff_t>(trainSet.m_vRowStart[k + 1]);
        const std::vector<unsigned char> vOnes = NineMerOnes(vFields[0]);
        // The four-iterator form of std::equal also compares lengths, so a nine-mer that encodes
        // to fewer or more values is a mismatch and not a read past the end. The label test
        // catches lists whose split between cut and missed sites differs from the training file.
        if (trainSet.m_vLabels[k] != cLabel || !std::equal(itBegin, itEnd, vOnes.begin(), vOnes.end())) {
            throw CError::ToolInput(strWhere + ": the site " + vFields[0] + " is not site " + std::to_string(k + 1) +
                                    " of " + strTrainPath + "; the site lists belong to another run");
        }
        vProteins.push_back(vFields[1]);
    }
}

} // namespace

CProteinExclusion ReadProteinExclusion(const std::string& strPath, const CIdentifierRule& rule)
{
    CProteinExclusion exclusion;
    exclusion.m_strPath = strPath;
    std::ifstream ifs;
    if (!OpenInputFile(ifs, strPath)) {
        throw CError::ToolInput("cannot open " + strPath);
    }
    std::string strLine;
    size_t iLine = 0;
    bool bFirst = true;
    bool bFasta = false;
    while (ReadTextLine(ifs, strLine)) {
        ++iLine;
        if (strLine.empty()) {
            continue;
        }
        // The first non-blank line settles the format for the whole file. In a list that starts
        // with a plain identifier, a later line starting with ">" is taken as an identifier as it
        // stands.
        if (bFirst) {
            bFasta = strLine[0] == '>';
            bFirst = false;
        }
        if (bFasta && strLine[0] != '>') {
            continue; // a sequence line
        }
        // The set keeps one copy of an identifier listed twice, so its size is the number of
        // distinct proteins.
        exclusion.m_setProteins.insert(ListedProtein(strLine, bFasta, rule, iLine, strPath));
    }
    return exclusion;
}

std::vector<std::string> ReadSiteProteins(const std::string& strTrainPath, const CCleavageTrainSet& trainSet)
{
    std::vector<std::string> vProteins;
    // For a bare file name the parent path is empty, and the lists are then looked for in the
    // working directory.
    const std::filesystem::path dir = std::filesystem::path(strTrainPath).parent_path();
    const std::string strCutPath = (dir / OutputFileEntry(EOutputFile::NMcSites).m_pName).string();
    const std::string strMissedPath = (dir / OutputFileEntry(EOutputFile::McSites).m_pName).string();
    // The label-1 list has to go first: the second call continues at the index where this one
    // stopped.
    ReadSiteList(strCutPath, trainSet, strTrainPath, 1, vProteins);
    ReadSiteList(strMissedPath, trainSet, strTrainPath, 0, vProteins);
    // Surplus rows were already refused while reading, so this catches lists that end early, such
    // as 498 rows for 500 training sites.
    if (vProteins.size() != trainSet.SiteNum()) {
        throw CError::ToolInput(strCutPath + " and " + strMissedPath + " list " + std::to_string(vProteins.size()) +
                                " sites, " + strTrainPath + " holds " + std::to_string(trainSet.SiteNum()) +
                                "; they belong to another run");
    }
    return vProteins;
}

CCleavageTrainSet WithoutProteins(const CCleavageTrainSet& trainSet, const std::vector<std::string>& vSiteProteins,
                                  const CProteinExclusion& exclusion)
{
    // The kept sites go into a new set through AddSite, so its row starts describe the shortened
    // data. vSiteProteins needs an entry for each site; its length is not checked here.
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

std::string ExcludeProteinSites(const std::string& strTrainPath, const CProteinExclusion& exclusion,
                                CCleavageTrainSet& trainSet)
{
    const std::vector<std::string> vSiteProteins = ReadSiteProteins(strTrainPath, trainSet);
    // A set, so that a protein with several sites counts once. With sites of A, A and B and a list
    // naming A and C, the message says 2 of 3 sites, those of 1 of the 2 proteins.
    std::set<std::string> setHit;
    for (const std::string& strProtein : vSiteProteins) {
        if (exclusion.m_setProteins.count(strProtein) != 0) {
            setHit.insert(strProtein);
        }
    }
    // Taken before the assignment below replaces the set. After that assignment vSiteProteins no
    // longer lines up with trainSet.
    const size_t iBefore = trainSet.SiteNum();
    trainSet = WithoutProteins(trainSet, vSiteProteins, exclusion);
    return strTrainPath + ": left out " + std::to_string(iBefore - trainSet.SiteNum()) + " of " + std::to_string(iBefore) +
           " sites, those of " + std::to_string(setHit.size()) + " of the " +
           std::to_string(exclusion.m_setProteins.size()) + " proteins listed in " + exclusion.m_strPath;
}

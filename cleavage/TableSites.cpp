#include "cleavage/TableSites.h"

#include <algorithm>

#include "common/Error.h"

namespace {

constexpr std::string_view kNTermWindow = "N-term cleavage window";
constexpr std::string_view kCTermWindow = "C-term cleavage window";
// A window must reach four residues past the site on both sides to give the nine-mer.
constexpr size_t kShortestHalfWindow = 5;

bool IsSiteResidue(char c)
{
    return c == 'K' || c == 'R';
}

// Splits a line on TAB into views of the line (no copy); a trailing CR is already gone.
void SplitFields(std::string_view strLine, std::vector<std::string_view>& vFields)
{
    vFields.clear();
    size_t iStart = 0;
    for (;;) {
        const size_t iTab = strLine.find('\t', iStart);
        if (iTab == std::string_view::npos) {
            vFields.push_back(strLine.substr(iStart));
            return;
        }
        vFields.push_back(strLine.substr(iStart, iTab - iStart));
        iStart = iTab + 1;
    }
}

// The next line of the text without its line feed and a CR right before it; false at the end.
bool NextLine(std::string_view strText, size_t& iPos, std::string_view& strLine)
{
    if (iPos >= strText.size()) {
        return false;
    }
    size_t iEnd = strText.find('\n', iPos);
    if (iEnd == std::string_view::npos) {
        iEnd = strText.size();
    }
    strLine = strText.substr(iPos, iEnd - iPos);
    if (iEnd < strText.size() && !strLine.empty() && strLine.back() == '\r') {
        strLine.remove_suffix(1);
    }
    iPos = iEnd + 1;
    return true;
}

// The spectral count of a row: the number of ";"-separated entries of "MS/MS IDs" (0 when empty).
std::int64_t SpectralCount(std::string_view strIds)
{
    if (strIds.empty()) {
        return 0;
    }
    return static_cast<std::int64_t>(std::count(strIds.begin(), strIds.end(), ';')) + 1;
}

// Whether any accession of the "Proteins" field is left once contaminant accessions are removed.
bool HasProteinLeft(std::string_view strProteins, const CTableRowFilter& filter)
{
    if (strProteins.empty()) {
        return false;
    }
    if (!filter.m_bIfExistContaminantProtein) {
        return true;
    }
    const std::string_view strPrefix = filter.m_strPrefixOfContaminantProtein;
    size_t iStart = 0;
    for (;;) {
        const size_t iEnd = std::min(strProteins.find(';', iStart), strProteins.size());
        const std::string_view strAccession = strProteins.substr(iStart, iEnd - iStart);
        // An accession shorter than the prefix is compared whole, and so stays.
        if (strAccession.substr(0, strPrefix.size()) != strPrefix) {
            return true;
        }
        if (iEnd == strProteins.size()) {
            return false;
        }
        iStart = iEnd + 1;
    }
}

class CColumns {
public:
    size_t m_iSequence = 0;
    size_t m_iNTerm = 0;
    size_t m_iCTerm = 0;
    size_t m_iProteins = 0;
    size_t m_iReverse = 0;
    size_t m_iContaminant = 0;
    size_t m_iIds = 0;
    size_t m_iHighest = 0;
};

CColumns FindColumns(const std::vector<std::string_view>& vHeader, const std::string& strPath)
{
    CColumns columns;
    auto find = [&](std::string_view strName, size_t& iColumn) {
        const auto it = std::find(vHeader.begin(), vHeader.end(), strName);
        if (it == vHeader.end()) {
            return false;
        }
        iColumn = static_cast<size_t>(it - vHeader.begin());
        columns.m_iHighest = std::max(columns.m_iHighest, iColumn);
        return true;
    };
    const bool bNTerm = find(kNTermWindow, columns.m_iNTerm);
    const bool bCTerm = find(kCTermWindow, columns.m_iCTerm);
    if (!bNTerm || !bCTerm) {
        throw CError::ToolInput(strPath + " has no column \"" + std::string(bNTerm ? kCTermWindow : kNTermWindow) +
                                "\": the sites are read from the columns \"" + std::string(kNTermWindow) + "\" and \"" +
                                std::string(kCTermWindow) + "\", which older versions of the search engine do not write");
    }
    const std::pair<std::string_view, size_t*> aRequired[] = {
        {"Sequence", &columns.m_iSequence},
        {"Proteins", &columns.m_iProteins},
        {"Reverse", &columns.m_iReverse},
        {"MS/MS IDs", &columns.m_iIds},
    };
    for (const auto& [strName, pColumn] : aRequired) {
        if (!find(strName, *pColumn)) {
            throw CError::ToolInput(strPath + " has no column \"" + std::string(strName) + "\"");
        }
    }
    if (!find("Potential contaminant", columns.m_iContaminant) && !find("Contaminant", columns.m_iContaminant)) {
        throw CError::ToolInput(strPath + " has no column \"Potential contaminant\" (nor the older \"Contaminant\")");
    }
    return columns;
}

class CSiteCounter {
public:
    explicit CSiteCounter(CTableSiteCounts& counts) : m_counts(counts) {}

    // Adds the observations of one peptide; false when its windows do not fit it.
    bool AddPeptide(std::string_view strSequence, std::string_view strNTerm, std::string_view strCTerm, std::int64_t iCount)
    {
        const size_t iHalf = strNTerm.size() / 2;
        const size_t n = strSequence.size();
        if (n == 0 || strNTerm.size() != strCTerm.size() || strNTerm.size() % 2 != 0 || iHalf < kShortestHalfWindow) {
            return false;
        }
        if (m_counts.m_iWindowLength == 0) {
            m_counts.m_iWindowLength = strNTerm.size();
        } else if (m_counts.m_iWindowLength != strNTerm.size()) {
            return false;
        }
        // A window of '_' only is one the search engine could not fill (the residues are unknown, not
        // outside the protein): no site whose key reaches into it is counted.
        const bool bNTermKnown = strNTerm.find_first_not_of('_') != std::string_view::npos;
        const bool bCTermKnown = strCTerm.find_first_not_of('_') != std::string_view::npos;
        // The windows must show the peptide where it should be: its first residues after the h
        // residues before it, its last residues before the h residues after it.
        const size_t iShown = std::min(n, iHalf);
        if ((bNTermKnown && strNTerm.substr(iHalf, iShown) != strSequence.substr(0, iShown)) ||
            (bCTermKnown && strCTerm.substr(iHalf - iShown, iShown) != strSequence.substr(n - iShown))) {
            return false;
        }
        // The peptide with h residues of its protein on each side; position h is its first residue.
        m_strContext.assign(strNTerm.substr(0, iHalf));
        m_strContext.append(strSequence);
        m_strContext.append(strCTerm.substr(iHalf));
        m_iKnownFrom = bNTermKnown ? 0 : iHalf;
        m_iKnownTo = bCTermKnown ? m_strContext.size() : iHalf + n;
        Observe(iHalf - 1, iHalf, &CSiteObservations::m_iRight, iCount);
        Observe(iHalf + n - 1, iHalf, &CSiteObservations::m_iLeft, iCount);
        for (size_t i = 0; i + 1 < n; ++i) {
            Observe(iHalf + i, iHalf, &CSiteObservations::m_iMissed, iCount);
        }
        return true;
    }

private:
    // The site whose residue is at iCentre of the context: its key is the h - 1 residues before it,
    // itself, and the h after it.
    void Observe(size_t iCentre, size_t iHalf, std::int64_t CSiteObservations::*pCount, std::int64_t iCount)
    {
        if (!IsSiteResidue(m_strContext[iCentre])) {
            return;
        }
        const size_t iFrom = iCentre + 1 - iHalf;
        if (iFrom < m_iKnownFrom || iFrom + 2 * iHalf > m_iKnownTo) {
            return;
        }
        m_strKey.assign(m_strContext, iFrom, 2 * iHalf);
        auto it = m_counts.m_mapSites.find(m_strKey);
        if (it == m_counts.m_mapSites.end()) {
            it = m_counts.m_mapSites.emplace(m_strKey, CSiteObservations()).first;
        }
        it->second.*pCount += iCount;
    }

    CTableSiteCounts& m_counts;
    std::string m_strContext;
    std::string m_strKey;
    // The residues of the context that the windows really show: [m_iKnownFrom, m_iKnownTo).
    size_t m_iKnownFrom = 0;
    size_t m_iKnownTo = 0;
};

} // namespace

CTableSiteCounts CountTableSites(std::string_view strText, const std::string& strPath, const CTableRowFilter& filter)
{
    CTableSiteCounts counts;
    size_t iPos = 0;
    std::string_view strLine;
    if (!NextLine(strText, iPos, strLine) || strLine.empty()) {
        throw CError::ToolInput(strPath + " has no header line");
    }
    // A byte-order mark before the first column name is not part of it.
    if (strLine.substr(0, 3) == "\xEF\xBB\xBF") {
        strLine.remove_prefix(3);
    }
    std::vector<std::string_view> vFields;
    SplitFields(strLine, vFields);
    const CColumns columns = FindColumns(vFields, strPath);
    CSiteCounter counter(counts);
    size_t iLineNumber = 1;
    while (NextLine(strText, iPos, strLine)) {
        ++iLineNumber;
        if (strLine.empty()) {
            continue;
        }
        ++counts.m_iRowNum;
        SplitFields(strLine, vFields);
        if (vFields.size() <= columns.m_iHighest) {
            if (counts.m_iMalformedRowNum++ == 0) {
                counts.m_iFirstMalformedLine = iLineNumber;
            }
            continue;
        }
        if (!vFields[columns.m_iReverse].empty()) {
            ++counts.m_iDecoyRowNum;
            continue;
        }
        if (!vFields[columns.m_iContaminant].empty()) {
            ++counts.m_iContaminantRowNum;
            continue;
        }
        if (!HasProteinLeft(vFields[columns.m_iProteins], filter)) {
            ++counts.m_iNoProteinRowNum;
            continue;
        }
        if (!counter.AddPeptide(vFields[columns.m_iSequence], vFields[columns.m_iNTerm], vFields[columns.m_iCTerm],
                                SpectralCount(vFields[columns.m_iIds]))) {
            if (counts.m_iMalformedRowNum++ == 0) {
                counts.m_iFirstMalformedLine = iLineNumber;
            }
            continue;
        }
        ++counts.m_iUsedRowNum;
    }
    if (counts.m_iUsedRowNum == 0) {
        throw CError::ToolInput(strPath + " has no peptide row with usable cleavage windows");
    }
    return counts;
}

std::vector<CTableSite> ClassifyTableSites(const CTableSiteCounts& counts, const CSiteThresholds& thresholds)
{
    std::vector<CTableSite> vCut;
    std::vector<CTableSite> vMissed;
    for (const auto& [strSite, obs] : counts.m_mapSites) {
        if (thresholds.IsClearCleavageSite(obs)) {
            vCut.push_back({strSite, 1, obs});
        }
        if (thresholds.IsClearMissedSite(obs)) {
            vMissed.push_back({strSite, 0, obs});
        }
    }
    const auto byResidues = [](const CTableSite& a, const CTableSite& b) { return a.m_strSite < b.m_strSite; };
    std::sort(vCut.begin(), vCut.end(), byResidues);
    std::sort(vMissed.begin(), vMissed.end(), byResidues);
    vCut.insert(vCut.end(), std::make_move_iterator(vMissed.begin()), std::make_move_iterator(vMissed.end()));
    return vCut;
}

std::string TableSiteNineMer(const std::string& strSite)
{
    const size_t iCentre = strSite.size() / 2 - 1;
    std::string strNineMer = strSite.substr(iCentre - 4, 9);
    std::replace(strNineMer.begin(), strNineMer.end(), '_', 'Z');
    return strNineMer;
}

std::string CheckSiteThresholds(const CSiteThresholds& thresholds)
{
    std::string strName = UnseenCleavageThreshold(thresholds);
    if (strName.empty()) {
        strName = UnseenMissedThreshold(thresholds);
    }
    if (strName.empty()) {
        return "";
    }
    int iValue = 0;
    for (int i = 0; i < kSiteThresholdNum; ++i) {
        if (strName == SiteThresholdKeys()[i].m_pName) {
            iValue = thresholds.*SiteThresholdKeys()[i].m_pMember;
        }
    }
    return strName + " is " + std::to_string(iValue) +
           ": it must be at least 1, since only observed sites can be told apart";
}

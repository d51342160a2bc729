/*
 * Collects which peptides were identified, how often and at which charges, for the assay design to
 * query. Peptide tables and search engine files take different routes in, but both end in
 * AddIdentification, which sums the spectra under a key from UniquenessKey. Spectra and Charges
 * look peptides up with the same key, so m_bDistinguishIL must be set before the first peptide is
 * added and left alone afterwards. Only identifications with a modified sequence feed the cysteine
 * counts behind CarbamidomethylDetected.
 */
#include "assay/ObservedPeptides.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "assay/AssayCandidates.h"
#include "assay/AssayRules.h"
#include "assay/SpectralLibrary.h"
#include "common/Text.h"
#include "input/TableText.h"

namespace {

// The name must match exactly, including case; -1 marks an absent column, which Field turns into
// an empty value.
int FindColumn(const std::vector<std::string>& vHeader, const std::string& strName)
{
    const auto it = std::find(vHeader.begin(), vHeader.end(), strName);
    return it == vHeader.end() ? -1 : static_cast<int>(it - vHeader.begin());
}

// An absent column and a row too short to reach it both read as empty, so callers need no checks
// of their own. The static string keeps the returned reference valid in that case.
const std::string& Field(const std::vector<std::string>& vFields, int iColumn)
{
    static const std::string strEmpty;
    return iColumn >= 0 && static_cast<size_t>(iColumn) < vFields.size() ? vFields[static_cast<size_t>(iColumn)] : strEmpty;
}

} // namespace

void CObservedPeptides::AddTable(std::string_view strText, const std::string& strPath)
{
    size_t iBegin = 0;
    std::vector<std::string> vHeader;
    std::vector<std::string> vFields;
    int iSequence = -1;
    int iMsMsIds = -1;
    int iMsMsCount = -1;
    int iReverse = -1;
    int iContaminant = -1;
    int iCharges = -1;
    bool bHeaderRead = false;
    while (iBegin < strText.size()) {
        // A last line without a newline ends at the text's end; iBegin then lies past the size and
        // stops the loop.
        size_t iEnd = strText.find('\n', iBegin);
        if (iEnd == std::string_view::npos) {
            iEnd = strText.size();
        }
        std::string strLine(strText.substr(iBegin, iEnd - iBegin));
        iBegin = iEnd + 1;
        // A carriage return left in place would stick to the last field, so the last header name
        // would not match and an empty last cell would look filled.
        if (!strLine.empty() && strLine.back() == '\r') {
            strLine.pop_back();
        }
        // The very first line is taken as the header even when it is blank, and then fails for
        // want of a "Sequence" column.
        if (!bHeaderRead) {
            bHeaderRead = true;
            SplitString(strLine, '\t', vHeader);
            iSequence = FindColumn(vHeader, "Sequence");
            if (iSequence < 0) {
                throw CAssayError("--observed " + strPath + ": the table has no column \"Sequence\" in its header line");
            }
            iMsMsIds = FindColumn(vHeader, "MS/MS IDs");
            iMsMsCount = FindColumn(vHeader, "MS/MS Count");
            iReverse = FindColumn(vHeader, "Reverse");
            iCharges = FindColumn(vHeader, "Charges");
            iContaminant = FindColumn(vHeader, "Potential contaminant");
            if (iContaminant < 0) {
                iContaminant = FindColumn(vHeader, "Contaminant");
            }
            continue;
        }
        if (strLine.empty()) {
            continue;
        }
        SplitString(strLine, '\t', vFields);
        const std::string& strSequence = Field(vFields, iSequence);
        // Whatever text stands in the reverse or contaminant column marks the row; the value
        // itself is not examined.
        if (strSequence.empty() || !Field(vFields, iReverse).empty() || !Field(vFields, iContaminant).empty()) {
            continue;
        }
        int iSpectra = 1;
        // Entries are counted by their separators: "12;15;19" has two, so 3 spectra. An existing
        // IDs column decides even when its cell is empty, which gives 0 without a look at the
        // count column.
        if (iMsMsIds >= 0) {
            const std::string& strIds = Field(vFields, iMsMsIds);
            iSpectra = strIds.empty() ? 0 : static_cast<int>(std::count(strIds.begin(), strIds.end(), ';')) + 1;
        } else if (iMsMsCount >= 0) {
            iSpectra = std::max(0, std::atoi(Field(vFields, iMsMsCount).c_str()));
        }
        // The table gives the charges, not the spectra of each: the spectra go to the first.
        const std::vector<std::string> vCharges = SplitString(Field(vFields, iCharges), ';');
        // For "2;3" with 5 spectra, charge 2 gets 5 and charge 3 gets 0, so the peptide's total
        // stays 5 and is not counted once per charge.
        int iLeft = iSpectra;
        bool bCharged = false;
        for (const std::string& strCharge : vCharges) {
            const int iCharge = std::atoi(strCharge.c_str());
            if (iCharge > 0) {
                AddIdentification(strSequence, "", iCharge, bCharged ? 0 : iLeft);
                iLeft = bCharged ? iLeft : 0;
                bCharged = true;
            }
        }
        // Without a positive charge the spectra still count for the peptide, under charge 0, which
        // AddIdentification does not record as a charge.
        if (!bCharged) {
            AddIdentification(strSequence, "", 0, iSpectra);
        }
    }
    if (!bHeaderRead) {
        throw CAssayError("--observed " + strPath + ": the table is empty (no header line)");
    }
}

void CObservedPeptides::AddIdentification(std::string_view strSequence, std::string_view strModified, int iCharge,
                                          int iSpectra)
{
    std::string strUpper(strSequence);
    NormaliseProteinSequence(strUpper);
    // A new peptide gets its entry here even with 0 spectra, so Empty turns false and Charges can
    // list it while Spectra still returns 0.
    CEntry& entry = m_mapPeptides[UniquenessKey(strUpper, m_bDistinguishIL)];
    entry.m_iSpectra += iSpectra;
    if (iCharge > 0) {
        // A charge seen without spectra of its own (a second charge of a peptide table's row) is kept.
        entry.m_mapCharges[iCharge] += iSpectra;
    }
    std::string strCanonical;
    // Cysteines are weighted by spectra: AC[CAM]DCK with 2 spectra adds 4 to m_iCysteines and 2 to
    // m_iCarbamidomethyl. Peptide tables pass no modified sequence and leave both counts alone.
    if (!strModified.empty() && CanonicalPeptide(strModified, strCanonical)) {
        for (std::size_t i = 0; i < strCanonical.size(); ++i) {
            if (strCanonical[i] == '[') {
                i = strCanonical.find(']', i); // a tag's letters are no residues
            } else if (strCanonical[i] == 'C') {
                m_iCysteines += iSpectra;
                m_iCarbamidomethyl += strCanonical.compare(i + 1, 5, "[CAM]") == 0 ? iSpectra : 0;
            }
        }
    }
}

void CObservedPeptides::AddEngineFile(EEngine eEngine, const CImportOptions& options, const std::string& strPath)
{
    const std::unique_ptr<CEngineReader> pReader = MakeEngineReader(eEngine, options);
    CImportTally tally;
    ReadEngineInput(
        *pReader, strPath,
        [&](CPsmRow& row) {
            // Further rows of the same spectrum are skipped, so a spectrum listed with several
            // candidates counts once, for its first row.
            if (!row.m_bSameSpectrum) {
                AddIdentification(row.m_strSequence, row.m_strModifiedSequence, row.m_iCharge, 1);
            }
        },
        tally, [](const std::string&, const CImportTally&) {});
}

bool CObservedPeptides::CarbamidomethylDetected() const
{
    // Whole-number arithmetic avoids rounding at the limit: of 20 cysteines 19 suffice (1900 >=
    // 1900), while 9 of 10 fail (900 < 950).
    return m_iCysteines >= 10 && m_iCarbamidomethyl * 100 >= m_iCysteines * 95;
}

std::vector<int> CObservedPeptides::Charges(std::string_view strPeptide) const
{
    std::vector<int> vCharges;
    const auto it = m_mapPeptides.find(UniquenessKey(strPeptide, m_bDistinguishIL));
    if (it == m_mapPeptides.end()) {
        return vCharges;
    }
    std::vector<std::pair<int, int>> vBySpectra;
    for (const auto& [iCharge, iSpectra] : it->second.m_mapCharges) {
        // Negated counts let the plain ascending sort put the most spectra first and the smaller
        // charge first on a tie. Charges 2, 3 and 4 with 5, 7 and 5 spectra come out as 3, 2, 4.
        vBySpectra.emplace_back(-iSpectra, iCharge);
    }
    std::sort(vBySpectra.begin(), vBySpectra.end());
    for (const auto& [iMinusSpectra, iCharge] : vBySpectra) {
        vCharges.push_back(iCharge);
    }
    return vCharges;
}

void CObservedPeptides::AddTableFile(const std::string& strPath)
{
    // With an error code these calls do not throw for a bad path; a path that cannot be examined
    // counts as no folder and goes on to ReadTableText, whose error is reported.
    std::error_code ec;
    if (std::filesystem::is_directory(strPath, ec)) {
        // An identification folder: its peptide table.
        const std::string strTable = (std::filesystem::path(strPath) / "peptides.txt").string();
        if (!std::filesystem::exists(strTable, ec)) {
            throw CAssayError("--observed: the folder " + strPath + " holds no peptides.txt");
        }
        AddTableFile(strTable);
        return;
    }
    std::string strText;
    std::string strShownName;
    std::string strError;
    if (!ReadTableText(strPath, strText, strShownName, strError)) {
        throw CAssayError("--observed: " + strError);
    }
    AddTable(strText, strShownName);
}

int CObservedPeptides::Spectra(std::string_view strPeptide) const
{
    const auto it = m_mapPeptides.find(UniquenessKey(strPeptide, m_bDistinguishIL));
    return it == m_mapPeptides.end() ? 0 : it->second.m_iSpectra;
}

/*
 * Reads tab-separated peptide tables and adds up the spectra that identified each peptide. Columns
 * are found by header name, rows marked as reverse or contaminant are dropped, and the rest are
 * summed under a uniqueness key. Counts build up over rows and tables, and a lookup builds its key
 * in the same way, so tables have to be added before the counts are asked for.
 */
#include "assay/ObservedPeptides.h"

#include <algorithm>
#include <vector>

#include "assay/AssayCandidates.h"
#include "assay/AssayRules.h"
#include "common/Text.h"
#include "input/TableText.h"

namespace {

int FindColumn(const std::vector<std::string>& vHeader, const std::string& strName)
{
    const auto it = std::find(vHeader.begin(), vHeader.end(), strName);
    return it == vHeader.end() ? -1 : static_cast<int>(it - vHeader.begin());
}

// A column that is absent (-1) and a row too short to reach it both read as empty. The empty
// string is static so that the returned reference stays valid.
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
    bool bHeaderRead = false;
    while (iBegin < strText.size()) {
        size_t iEnd = strText.find('\n', iBegin);
        if (iEnd == std::string_view::npos) {
            iEnd = strText.size();
        }
        std::string strLine(strText.substr(iBegin, iEnd - iBegin));
        iBegin = iEnd + 1;
        // Without this, a Windows line ending would stay in the last field, where an empty
        // "Reverse" would look filled and drop the row.
        if (!strLine.empty() && strLine.back() == '\r') {
            strLine.pop_back();
        }
        // The first line is taken as the header even when blank, and then fails for lack of
        // "Sequence". Both errors thrown here come before a row is counted, so a rejected table
        // leaves the counts unchanged.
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
        // Any text in either marker column drops the row; a table without those columns keeps it.
        if (strSequence.empty() || !Field(vFields, iReverse).empty() || !Field(vFields, iContaminant).empty()) {
            continue;
        }
        // A row counts as one spectrum when the table has neither column. IDs take precedence over
        // the count: "12;15;40" has two semicolons, so three spectra, and an empty field gives 0.
        int iSpectra = 1;
        if (iMsMsIds >= 0) {
            const std::string& strIds = Field(vFields, iMsMsIds);
            iSpectra = strIds.empty() ? 0 : static_cast<int>(std::count(strIds.begin(), strIds.end(), ';')) + 1;
        } else if (iMsMsCount >= 0) {
            // Text that is not a number reads as 0, and negative counts are raised to 0.
            iSpectra = std::max(0, std::atoi(Field(vFields, iMsMsCount).c_str()));
        }
        std::string strUpper = strSequence;
        NormaliseProteinSequence(strUpper);
        m_mapSpectra[UniquenessKey(strUpper, m_bDistinguishIL)] += iSpectra;
    }
    if (!bHeaderRead) {
        throw CAssayError("--observed " + strPath + ": the table is empty (no header line)");
    }
}

void CObservedPeptides::AddTableFile(const std::string& strPath)
{
    std::string strText;
    std::string strShownName;
    std::string strError;
    // The name handed back by the reader, not strPath, goes into the table's error messages.
    if (!ReadTableText(strPath, strText, strShownName, strError)) {
        throw CAssayError("--observed: " + strError);
    }
    AddTable(strText, strShownName);
}

// An unknown peptide and one whose rows add up to 0 both return 0. Unlike the table's sequences,
// strPeptide is not upper-cased here.
int CObservedPeptides::Spectra(std::string_view strPeptide) const
{
    const auto it = m_mapSpectra.find(UniquenessKey(strPeptide, m_bDistinguishIL));
    return it == m_mapSpectra.end() ? 0 : it->second;
}

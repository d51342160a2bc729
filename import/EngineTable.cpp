#include "import/EngineTable.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <map>
#include <fstream>
#include <optional>
#include <sstream>
#include <unordered_set>

#include "common/Text.h"
#include "import/Modifications.h"
#include "input/TableText.h"

namespace {

constexpr const char* kEngineNames[] = {"fragpipe", "diann", "sage", "percolator", "mztab"};
constexpr const char* kEngineTitles[] = {"FragPipe psm.tsv", "DIA-NN report", "Sage results.sage.tsv",
                                         "Percolator PSM table", "mzTab PSM section"};

const char* EngineTitle(EEngine eEngine)
{
    return kEngineTitles[static_cast<size_t>(eEngine)];
}

bool StartsWith(std::string_view str, std::string_view strPrefix)
{
    return !strPrefix.empty() && str.substr(0, strPrefix.size()) == strPrefix;
}

// A number field; false when it is no number (an empty field included).
bool ParseNumber(std::string_view str, double& d)
{
    while (!str.empty() && str.front() == ' ') {
        str.remove_prefix(1);
    }
    if (!str.empty() && str.front() == '+') {
        str.remove_prefix(1);
    }
    const auto result = std::from_chars(str.data(), str.data() + str.size(), d);
    return result.ec == std::errc() && result.ptr == str.data() + str.size();
}

// Splits on a separator text, leaving out empty pieces and the blanks around each piece.
void SplitList(std::string_view str, std::string_view strSeparator, std::vector<std::string>& vOut)
{
    size_t iStart = 0;
    while (iStart <= str.size()) {
        size_t iEnd = str.find(strSeparator, iStart);
        if (iEnd == std::string_view::npos) {
            iEnd = str.size();
        }
        std::string_view strPiece = str.substr(iStart, iEnd - iStart);
        while (!strPiece.empty() && strPiece.front() == ' ') {
            strPiece.remove_prefix(1);
        }
        while (!strPiece.empty() && strPiece.back() == ' ') {
            strPiece.remove_suffix(1);
        }
        if (!strPiece.empty()) {
            vOut.emplace_back(strPiece);
        }
        iStart = iEnd + strSeparator.size();
    }
}

// The text before the last iFields fields separated by cSeparator ("A1.02602.02602.3" -> "A1" for
// three dots), or the whole text when it has fewer separators.
std::string_view DropLastFields(std::string_view str, char cSeparator, int iFields)
{
    size_t iEnd = str.size();
    for (int i = 0; i < iFields; ++i) {
        const size_t iFound = str.rfind(cSeparator, iEnd == 0 ? 0 : iEnd - 1);
        if (iFound == std::string_view::npos || iEnd == 0) {
            return str;
        }
        iEnd = iFound;
    }
    return str.substr(0, iEnd);
}

// The name of a raw file without its folders and its spectrum-file extensions
// ("D:\Raw\KL_Try_001_a.mzML.dia" -> "KL_Try_001_a").
std::string RunStem(std::string_view strPath)
{
    const size_t iSlash = strPath.find_last_of("/\\");
    std::string_view str = iSlash == std::string_view::npos ? strPath : strPath.substr(iSlash + 1);
    static const char* const kExtensions[] = {".gz", ".dia", ".mzml", ".mzxml", ".raw", ".d", ".wiff", ".mgf", ".apl"};
    for (bool bDropped = true; bDropped;) {
        bDropped = false;
        const size_t iDot = str.rfind('.');
        if (iDot == std::string_view::npos || iDot == 0) {
            break;
        }
        std::string strExtension(str.substr(iDot));
        std::transform(strExtension.begin(), strExtension.end(), strExtension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        for (const char* pExtension : kExtensions) {
            if (strExtension == pExtension) {
                str = str.substr(0, iDot);
                bDropped = true;
                break;
            }
        }
    }
    return std::string(str);
}

// Where the columns of one engine stand in a header; every missing required column is named at once.
class CColumnFinder {
public:
    CColumnFinder(const std::vector<std::string>& vHeader, std::string strPath, long long iLine, EEngine eEngine)
        : m_vHeader(vHeader), m_strPath(std::move(strPath)), m_iLine(iLine), m_eEngine(eEngine)
    {}

    size_t Require(std::string_view strName)
    {
        const int iColumn = Optional(strName);
        if (iColumn < 0) {
            m_strMissing += (m_strMissing.empty() ? "\"" : ", \"") + std::string(strName) + "\"";
            return 0;
        }
        return static_cast<size_t>(iColumn);
    }
    // The column, or -1 when the header lacks it.
    int Optional(std::string_view strName)
    {
        const auto it = std::find(m_vHeader.begin(), m_vHeader.end(), strName);
        if (it == m_vHeader.end()) {
            return -1;
        }
        const int iColumn = static_cast<int>(it - m_vHeader.begin());
        m_iFieldsNeeded = std::max(m_iFieldsNeeded, static_cast<size_t>(iColumn) + 1);
        return iColumn;
    }
    // Throws when a required column was missing; returns the fields a row needs.
    size_t Check() const
    {
        if (!m_strMissing.empty()) {
            throw CImportError(m_strPath, m_iLine,
                               std::string("not a ") + EngineTitle(m_eEngine) + ": the header lacks the column" +
                                   (m_strMissing.find(',') == std::string::npos ? " " : "s ") + m_strMissing);
        }
        return m_iFieldsNeeded;
    }

private:
    const std::vector<std::string>& m_vHeader;
    std::string m_strPath;
    long long m_iLine;
    EEngine m_eEngine;
    std::string m_strMissing;
    size_t m_iFieldsNeeded = 0;
};

[[noreturn]] void ThrowShortRow(const std::string& strPath, long long iLine, size_t iFields, size_t iNeeded)
{
    throw CImportError(strPath, iLine,
                       "the row has " + std::to_string(iFields) + " fields, but the columns read need " +
                           std::to_string(iNeeded) + ": the file is cut short or damaged");
}

// What every engine's reader shares: the prefixes, and the sorting of a row's proteins.
class CTableReader : public CEngineReader {
public:
    CTableReader(EEngine eEngine, const CImportOptions& options)
        : m_eEngine(eEngine), m_options(options),
          m_strDecoyPrefix(options.m_strDecoyPrefix.empty() ? DefaultDecoyPrefix(eEngine) : options.m_strDecoyPrefix),
          m_strContaminantPrefix(options.m_strContaminantPrefix.empty() ? DefaultContaminantPrefix(eEngine)
                                                                        : options.m_strContaminantPrefix)
    {}

    void Read(std::istream& is, const std::string& strPath, CImportTally& tally, const CPsmRowSink& sink) override
    {
        std::string strLine;
        long long iLine = 0;
        while (ReadTextLine(is, strLine)) {
            ++iLine;
            if (!strLine.empty()) {
                break;
            }
        }
        if (strLine.empty()) {
            throw CImportError(strPath, iLine,
                               std::string("empty file: a ") + EngineTitle(m_eEngine) + " starts with its header");
        }
        const std::vector<std::string> vHeader = SplitString(strLine, '\t');
        CColumnFinder finder(vHeader, strPath, iLine, m_eEngine);
        FindColumns(finder);
        const size_t iNeeded = finder.Check();
        std::vector<std::string> vFields;
        CPsmRow row;
        while (ReadTextLine(is, strLine)) {
            ++iLine;
            if (strLine.empty()) {
                continue;
            }
            SplitString(strLine, '\t', vFields);
            if (vFields.size() < iNeeded) {
                ThrowShortRow(strPath, iLine, vFields.size(), iNeeded);
            }
            ++tally.m_iRowsRead;
            row = CPsmRow();
            row.m_iLine = iLine;
            Deliver(ReadRow(vFields, row), row, tally, sink);
        }
    }

protected:
    virtual void FindColumns(CColumnFinder& finder) = 0;
    // Fills the row from its fields, or gives the reason it cannot be used.
    virtual std::optional<ESkipReason> ReadRow(const std::vector<std::string>& vFields, CPsmRow& row) = 0;

    void Deliver(std::optional<ESkipReason> eSkip, CPsmRow& row, CImportTally& tally, const CPsmRowSink& sink) const
    {
        if (eSkip) {
            tally.Skip(*eSkip);
            return;
        }
        ++tally.m_iRowsKept;
        sink(row);
    }

    // Keeps the target accessions that are not contaminants. A row flagged as a decoy, or whose
    // proteins are all decoys, is a decoy; one whose other proteins are all contaminants is a
    // contaminant.
    std::optional<ESkipReason> SortProteins(std::vector<std::string>& vProteins, bool bDecoyFlag) const
    {
        if (bDecoyFlag) {
            return ESkipReason::Decoy;
        }
        if (vProteins.empty()) {
            return ESkipReason::NoProteinInFasta;
        }
        std::erase_if(vProteins, [&](const std::string& str) { return StartsWith(str, m_strDecoyPrefix); });
        if (vProteins.empty()) {
            return ESkipReason::Decoy;
        }
        std::erase_if(vProteins, [&](const std::string& str) { return StartsWith(str, m_strContaminantPrefix); });
        if (vProteins.empty()) {
            return ESkipReason::Contaminant;
        }
        return std::nullopt;
    }

    // The plain sequence from the modified one; when the engine also gives the plain one, both must agree.
    static std::optional<ESkipReason> ReadSequence(std::string_view strModified, std::string_view strPlain, CPsmRow& row)
    {
        if (strModified.empty()) {
            strModified = strPlain;
        }
        if (!StripModifications(strModified, row.m_strSequence) || (!strPlain.empty() && row.m_strSequence != strPlain)) {
            return ESkipReason::UnparsableModification;
        }
        return std::nullopt;
    }

    // Skips a row whose q-value is above the filter; a field that is no number counts as above it.
    std::optional<ESkipReason> CheckQValue(std::string_view strQValue) const
    {
        double dQValue = 0.0;
        if (!ParseNumber(strQValue, dQValue) || dQValue > m_options.m_dMaxQValue) {
            return ESkipReason::AboveQValue;
        }
        return std::nullopt;
    }

    EEngine m_eEngine;
    CImportOptions m_options;
    std::string m_strDecoyPrefix;
    std::string m_strContaminantPrefix;
};

// FragPipe psm.tsv: one row per PSM. "Protein" is the first protein, "Mapped Proteins" the others
// (", "-separated); "Is Unique" is FragPipe's own flag. The run is the spectrum name's first part.
class CFragPipeReader : public CTableReader {
public:
    using CTableReader::CTableReader;

protected:
    void FindColumns(CColumnFinder& finder) override
    {
        m_iSpectrum = finder.Require("Spectrum");
        m_iSpectrumFile = finder.Require("Spectrum File");
        m_iPeptide = finder.Require("Peptide");
        m_iModified = finder.Optional("Modified Peptide");
        m_iProtein = finder.Require("Protein");
        m_iMapped = finder.Require("Mapped Proteins");
        m_iUnique = finder.Require("Is Unique");
        m_iIntensity = finder.Optional("Intensity");
        m_iCharge = finder.Optional("Charge");
        m_iAssigned = finder.Optional("Assigned Modifications");
    }

    std::optional<ESkipReason> ReadRow(const std::vector<std::string>& vFields, CPsmRow& row) override
    {
        SplitList(vFields[m_iProtein], ",", row.m_vProteins);
        SplitList(vFields[m_iMapped], ",", row.m_vProteins);
        if (auto eSkip = SortProteins(row.m_vProteins, false)) {
            return eSkip;
        }
        if (auto eSkip = ReadSequence(m_iModified >= 0 ? vFields[m_iModified] : "", vFields[m_iPeptide], row)) {
            return eSkip;
        }
        row.m_strRunName = vFields[m_iSpectrumFile];
        row.m_strExperiment = DropLastFields(vFields[m_iSpectrum], '.', 3);
        row.m_bUnique = vFields[m_iUnique] == "true";
        if (m_iIntensity >= 0) {
            ParseNumber(vFields[m_iIntensity], row.m_dIntensity);
        }
        row.m_iCharge = m_iCharge >= 0 ? std::atoi(vFields[m_iCharge].c_str()) : 0;
        row.m_strModifiedSequence = m_iAssigned >= 0 ? WithAssignedModifications(row.m_strSequence, vFields[m_iAssigned]) : "";
        return std::nullopt;
    }

private:
    // "4C(57.0214), 9M(15.9949)" (1-based positions; fixed modifications too) written into the
    // sequence as "C[+57.0214]"; terminal ones are left out.
    static std::string WithAssignedModifications(const std::string& strSequence, const std::string& strAssigned)
    {
        std::vector<std::string> vTags(strSequence.size());
        std::vector<std::string> vMods;
        SplitList(strAssigned, ",", vMods);
        for (const std::string& strMod : vMods) {
            const size_t iOpen = strMod.find('(');
            const size_t iPosition = static_cast<size_t>(std::atoi(strMod.c_str()));
            if (iOpen != std::string::npos && iPosition >= 1 && iPosition <= strSequence.size()) {
                vTags[iPosition - 1] += "[+" + strMod.substr(iOpen + 1, strMod.find(')', iOpen) - iOpen - 1) + "]";
            }
        }
        std::string strModified;
        for (size_t i = 0; i < strSequence.size(); ++i) {
            strModified += strSequence[i];
            strModified += vTags[i];
        }
        return strModified;
    }

    size_t m_iSpectrum = 0, m_iSpectrumFile = 0, m_iPeptide = 0, m_iProtein = 0, m_iMapped = 0, m_iUnique = 0;
    int m_iModified = -1, m_iIntensity = -1, m_iCharge = -1, m_iAssigned = -1;
};

// DIA-NN main report: one row per precursor and run. The count of a peptide in a run is the number
// of its precursors identified there (a DIA run has no spectrum per peptide to count).
class CDiaNNReader : public CTableReader {
public:
    using CTableReader::CTableReader;

protected:
    void FindColumns(CColumnFinder& finder) override
    {
        m_iFile = finder.Require("File.Name");
        m_iRun = finder.Optional("Run");
        m_iProteins = finder.Require("Protein.Ids");
        m_iModified = finder.Require("Modified.Sequence");
        m_iStripped = finder.Require("Stripped.Sequence");
        m_iQValue = finder.Require("Q.Value");
        m_iProteotypic = finder.Require("Proteotypic");
        m_iQuantity = finder.Optional("Precursor.Quantity");
        m_iCharge = finder.Optional("Precursor.Charge");
    }

    std::optional<ESkipReason> ReadRow(const std::vector<std::string>& vFields, CPsmRow& row) override
    {
        if (auto eSkip = CheckQValue(vFields[m_iQValue])) {
            return eSkip;
        }
        SplitList(vFields[m_iProteins], ";", row.m_vProteins);
        if (auto eSkip = SortProteins(row.m_vProteins, false)) {
            return eSkip;
        }
        if (auto eSkip = ReadSequence(vFields[m_iModified], vFields[m_iStripped], row)) {
            return eSkip;
        }
        row.m_strRunName = vFields[m_iFile];
        row.m_strExperiment = m_iRun >= 0 && !vFields[m_iRun].empty() ? vFields[m_iRun] : RunStem(vFields[m_iFile]);
        row.m_bUnique = vFields[m_iProteotypic] == "1";
        if (m_iQuantity >= 0) {
            ParseNumber(vFields[m_iQuantity], row.m_dIntensity);
        }
        row.m_iCharge = m_iCharge >= 0 ? std::atoi(vFields[m_iCharge].c_str()) : 0;
        row.m_strModifiedSequence = vFields[m_iModified];
        return std::nullopt;
    }

private:
    size_t m_iFile = 0, m_iProteins = 0, m_iModified = 0, m_iStripped = 0, m_iQValue = 0, m_iProteotypic = 0;
    int m_iRun = -1, m_iQuantity = -1, m_iCharge = -1;
};

// Sage results.sage.tsv: one row per PSM; "label" -1 marks a decoy. Sage has no uniqueness flag:
// a peptide of one protein is unique.
class CSageReader : public CTableReader {
public:
    using CTableReader::CTableReader;

protected:
    void FindColumns(CColumnFinder& finder) override
    {
        m_iPeptide = finder.Require("peptide");
        m_iProteins = finder.Require("proteins");
        m_iFile = finder.Require("filename");
        m_iLabel = finder.Require("label");
        m_iQValue = finder.Require("spectrum_q");
        m_iCharge = finder.Optional("charge");
    }

    std::optional<ESkipReason> ReadRow(const std::vector<std::string>& vFields, CPsmRow& row) override
    {
        SplitList(vFields[m_iProteins], ";", row.m_vProteins);
        if (auto eSkip = SortProteins(row.m_vProteins, vFields[m_iLabel] == "-1")) {
            return eSkip;
        }
        if (auto eSkip = CheckQValue(vFields[m_iQValue])) {
            return eSkip;
        }
        if (auto eSkip = ReadSequence(vFields[m_iPeptide], "", row)) {
            return eSkip;
        }
        row.m_strRunName = vFields[m_iFile];
        row.m_strExperiment = RunStem(vFields[m_iFile]);
        row.m_bUnique = row.m_vProteins.size() == 1;
        row.m_iCharge = m_iCharge >= 0 ? std::atoi(vFields[m_iCharge].c_str()) : 0;
        row.m_strModifiedSequence = vFields[m_iPeptide];
        return std::nullopt;
    }

private:
    size_t m_iPeptide = 0, m_iProteins = 0, m_iFile = 0, m_iLabel = 0, m_iQValue = 0;
    int m_iCharge = -1;
};

// Percolator's tab output: one row per PSM; the proteins are "proteinIds" and every field after it
// (the rows are ragged). The PSM id is "run_scan_charge_rank".
class CPercolatorReader : public CTableReader {
public:
    using CTableReader::CTableReader;

protected:
    void FindColumns(CColumnFinder& finder) override
    {
        m_iId = finder.Require("PSMId");
        m_iQValue = finder.Require("q-value");
        m_iPeptide = finder.Require("peptide");
        m_iProteins = finder.Require("proteinIds");
    }

    std::optional<ESkipReason> ReadRow(const std::vector<std::string>& vFields, CPsmRow& row) override
    {
        for (size_t i = m_iProteins; i < vFields.size(); ++i) {
            SplitList(vFields[i], "\t", row.m_vProteins);
        }
        if (auto eSkip = SortProteins(row.m_vProteins, false)) {
            return eSkip;
        }
        if (auto eSkip = CheckQValue(vFields[m_iQValue])) {
            return eSkip;
        }
        if (auto eSkip = ReadSequence(vFields[m_iPeptide], "", row)) {
            return eSkip;
        }
        row.m_strExperiment = DropLastFields(vFields[m_iId], '_', 3);
        row.m_strRunName = row.m_strExperiment;
        row.m_bUnique = row.m_vProteins.size() == 1;
        return std::nullopt;
    }

private:
    size_t m_iId = 0, m_iQValue = 0, m_iPeptide = 0, m_iProteins = 0;
};

// mzTab: the PSM section's header is the "PSH" line, its rows the "PSM" lines; a PSM that matches
// several proteins has a row for each, with the same PSM_ID. The runs are the metadata's ms_run[n].
class CMzTabReader : public CTableReader {
public:
    using CTableReader::CTableReader;

    void Read(std::istream& is, const std::string& strPath, CImportTally& tally, const CPsmRowSink& sink) override
    {
        std::string strLine;
        std::vector<std::string> vFields;
        std::map<std::string, std::string> mapRunLocations; // "ms_run[1]" -> its location
        std::unordered_set<std::string> setSpectra;
        size_t iNeeded = 0;
        bool bHeader = false;
        long long iLine = 0;
        CPsmRow row;
        while (ReadTextLine(is, strLine)) {
            ++iLine;
            if (strLine.rfind("MTD\t", 0) == 0) {
                SplitString(strLine, '\t', vFields);
                if (vFields.size() >= 3 && vFields[1].size() > 9 && vFields[1].ends_with("-location")) {
                    mapRunLocations[vFields[1].substr(0, vFields[1].size() - 9)] = vFields[2];
                }
            } else if (strLine.rfind("PSH\t", 0) == 0) {
                SplitString(strLine, '\t', vFields);
                CColumnFinder finder(vFields, strPath, iLine, m_eEngine);
                m_iSequence = finder.Require("sequence");
                m_iPsmId = finder.Require("PSM_ID");
                m_iAccession = finder.Require("accession");
                m_iUnique = finder.Require("unique");
                m_iSpectra = finder.Require("spectra_ref");
                m_iDecoy = finder.Optional("opt_global_cv_MS:1002217_decoy_peptide");
                m_iCharge = finder.Optional("charge");
                m_iModifications = finder.Optional("modifications");
                iNeeded = finder.Check();
                bHeader = true;
            } else if (strLine.rfind("PSM\t", 0) == 0) {
                if (!bHeader) {
                    throw CImportError(strPath, iLine, "a PSM row before the PSH header of the PSM section");
                }
                SplitString(strLine, '\t', vFields);
                if (vFields.size() < iNeeded) {
                    ThrowShortRow(strPath, iLine, vFields.size(), iNeeded);
                }
                ++tally.m_iRowsRead;
                row = CPsmRow();
                row.m_iLine = iLine;
                row.m_bSameSpectrum = !setSpectra.insert(vFields[m_iPsmId]).second;
                Deliver(ReadRow(vFields, row, mapRunLocations), row, tally, sink);
            }
        }
        if (!bHeader) {
            const std::vector<std::string> vNoHeader;
            CColumnFinder finder(vNoHeader, strPath, iLine, m_eEngine);
            finder.Require("PSH");
            finder.Check();
        }
    }

protected:
    void FindColumns(CColumnFinder&) override {}
    std::optional<ESkipReason> ReadRow(const std::vector<std::string>&, CPsmRow&) override { return std::nullopt; }

private:
    std::optional<ESkipReason> ReadRow(const std::vector<std::string>& vFields, CPsmRow& row,
                                       const std::map<std::string, std::string>& mapRunLocations) const
    {
        if (vFields[m_iAccession] != "null") {
            SplitList(vFields[m_iAccession], ",", row.m_vProteins);
        }
        const bool bDecoy = m_iDecoy >= 0 && vFields[m_iDecoy] == "1";
        if (auto eSkip = SortProteins(row.m_vProteins, bDecoy)) {
            return eSkip;
        }
        if (auto eSkip = ReadSequence(vFields[m_iSequence], "", row)) {
            return eSkip;
        }
        // "ms_run[33]:index=883": the run is the part before the colon.
        const std::string& strRef = vFields[m_iSpectra];
        const std::string strRun = strRef.substr(0, strRef.find(':'));
        const auto it = mapRunLocations.find(strRun);
        row.m_strRunName = it != mapRunLocations.end() ? it->second : strRun;
        row.m_strExperiment = it != mapRunLocations.end() ? RunStem(it->second) : strRun;
        row.m_bUnique = vFields[m_iUnique] == "1";
        row.m_iCharge = m_iCharge >= 0 ? std::atoi(vFields[m_iCharge].c_str()) : 0;
        row.m_strModifiedSequence =
            m_iModifications >= 0 ? WithModifications(row.m_strSequence, vFields[m_iModifications]) : "";
        return std::nullopt;
    }

    // "4-UNIMOD:4,5-UNIMOD:35" (1-based positions, 0 the N terminus; "null" for none) written into
    // the sequence as "C(UNIMOD:4)"; terminal ones are left out. An empty field says nothing (some
    // writers leave fixed modifications out): "" for not known.
    static std::string WithModifications(const std::string& strSequence, std::string strModifications)
    {
        std::erase(strModifications, '"');
        if (strModifications.empty()) {
            return "";
        }
        std::vector<std::string> vTags(strSequence.size());
        std::vector<std::string> vMods;
        SplitList(strModifications, ",", vMods);
        for (const std::string& strMod : vMods) {
            const size_t iDash = strMod.find('-');
            const size_t iPosition = static_cast<size_t>(std::atoi(strMod.c_str()));
            if (iDash != std::string::npos && iPosition >= 1 && iPosition <= strSequence.size()) {
                vTags[iPosition - 1] += "(" + strMod.substr(iDash + 1) + ")";
            }
        }
        std::string strModified;
        for (size_t i = 0; i < strSequence.size(); ++i) {
            strModified += strSequence[i];
            strModified += vTags[i];
        }
        return strModified;
    }

    size_t m_iSequence = 0, m_iPsmId = 0, m_iAccession = 0, m_iUnique = 0, m_iSpectra = 0;
    int m_iDecoy = -1, m_iCharge = -1, m_iModifications = -1;
};

} // namespace

bool ParseEngine(std::string_view strName, EEngine& eEngine)
{
    for (size_t i = 0; i < std::size(kEngineNames); ++i) {
        if (strName == kEngineNames[i]) {
            eEngine = static_cast<EEngine>(i);
            return true;
        }
    }
    return false;
}

const char* EngineName(EEngine eEngine)
{
    return kEngineNames[static_cast<size_t>(eEngine)];
}

const char* SkipReasonText(ESkipReason eReason)
{
    static const char* const kTexts[kSkipReasonNum] = {"decoy", "contaminant", "no protein in the FASTA",
                                                       "unparsable modification", "above the q-value filter"};
    return kTexts[static_cast<size_t>(eReason)];
}

long long CImportTally::SkippedTotal() const
{
    long long iTotal = 0;
    for (long long i : m_aSkipped) {
        iTotal += i;
    }
    return iTotal;
}

void CImportTally::Add(const CImportTally& other)
{
    m_iRowsRead += other.m_iRowsRead;
    m_iRowsKept += other.m_iRowsKept;
    for (size_t i = 0; i < kSkipReasonNum; ++i) {
        m_aSkipped[i] += other.m_aSkipped[i];
    }
}

std::string CImportTally::Describe() const
{
    std::string str = std::to_string(m_iRowsRead) + " rows read, " + std::to_string(m_iRowsKept) + " kept";
    std::string strSkipped;
    for (size_t i = 0; i < kSkipReasonNum; ++i) {
        if (m_aSkipped[i] > 0) {
            strSkipped += (strSkipped.empty() ? "" : ", ") + std::to_string(m_aSkipped[i]) + " " +
                          SkipReasonText(static_cast<ESkipReason>(i));
        }
    }
    return strSkipped.empty() ? str + ", none skipped" : str + ", skipped: " + strSkipped;
}

CImportError::CImportError(const std::string& strPath, long long iLine, const std::string& strReason)
    : CError(CError::ToolInput(strPath + (iLine > 0 ? ":" + std::to_string(iLine) : std::string()) + ": " + strReason))
{}

std::string DefaultDecoyPrefix(EEngine eEngine)
{
    switch (eEngine) {
    case EEngine::Percolator:
    case EEngine::MzTab:
        return "REV__"; // the MaxQuant convention that these tables carry
    default:
        return "rev_";
    }
}

std::string DefaultContaminantPrefix(EEngine eEngine)
{
    switch (eEngine) {
    case EEngine::Percolator:
    case EEngine::MzTab:
        return "CON__";
    default:
        return "contam_";
    }
}

std::unique_ptr<CEngineReader> MakeEngineReader(EEngine eEngine, const CImportOptions& options)
{
    switch (eEngine) {
    case EEngine::FragPipe:
        return std::make_unique<CFragPipeReader>(eEngine, options);
    case EEngine::DiaNN:
        return std::make_unique<CDiaNNReader>(eEngine, options);
    case EEngine::Sage:
        return std::make_unique<CSageReader>(eEngine, options);
    case EEngine::Percolator:
        return std::make_unique<CPercolatorReader>(eEngine, options);
    case EEngine::MzTab:
        return std::make_unique<CMzTabReader>(eEngine, options);
    }
    return nullptr;
}

void ReadEngineInput(CEngineReader& reader, const std::string& strPath, const CPsmRowSink& sink, CImportTally& total,
                     const std::function<void(const std::string&, const CImportTally&)>& fnTable)
{
    std::ifstream ifs;
    if (!OpenInputFile(ifs, strPath)) {
        throw CImportError(strPath, 0, "cannot open the file");
    }
    char acStart[4] = {0, 0, 0, 0};
    ifs.read(acStart, sizeof acStart);
    const bool bZip = LooksLikeZip(std::string_view(acStart, static_cast<size_t>(ifs.gcount())));
    const auto fnRead = [&](std::istream& is, const std::string& strName) {
        CImportTally tally;
        reader.Read(is, strName, tally, sink);
        total.Add(tally);
        fnTable(strName, tally);
    };
    if (!bZip) {
        ifs.clear();
        ifs.seekg(0);
        fnRead(ifs, strPath);
        return;
    }
    ifs.close();
    std::vector<std::pair<std::string, std::string>> vMembers;
    std::string strError;
    if (!ReadZipMembers(strPath, vMembers, strError)) {
        throw CImportError(strPath, 0, strError);
    }
    for (auto& [strName, strText] : vMembers) {
        std::istringstream iss(std::move(strText));
        fnRead(iss, strName);
    }
}

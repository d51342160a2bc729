/*
 * Turns the result tables of seven search engines into uniform CPsmRow records and hands them one
 * by one to a caller's sink. ReadEngineInput opens a plain table or a zip archive, refuses
 * repeated input through CSeenInputs, and passes each table as a stream to the reader made by
 * MakeEngineReader. CTableReader drives the header-based formats: a subclass first finds its
 * columns, then ReadRow fills a row or gives a skip reason, and Deliver counts the row and calls
 * the sink. CMzTabReader replaces that loop with its own, because its table is one section among
 * others. Errors leave as CImportError with the path and, where known, the line.
 */
#include "import/EngineTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <map>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <unordered_set>

#include "common/Text.h"
#include "import/Modifications.h"
#include "input/DelimitedTable.h"
#include "input/TableText.h"

namespace {

// Indexed by the value of EEngine, as is kEngineTitles below. ParseEngine casts the index back to
// the enum, so a new engine must take the same place in the enum and in both arrays.
constexpr const char* kEngineNames[] = {"fragpipe", "diann", "sage", "percolator", "mztab", "mokapot", "maxquant"};
constexpr const char* kEngineTitles[] = {"FragPipe psm.tsv",     "DIA-NN report",     "Sage results.sage.tsv",
                                         "Percolator PSM table", "mzTab PSM section", "mokapot PSM table",
                                         "MaxQuant evidence.txt"};

const char* EngineTitle(EEngine eEngine)
{
    return kEngineTitles[static_cast<size_t>(eEngine)];
}

bool StartsWith(std::string_view str, std::string_view strPrefix)
{
    // An empty prefix matches nothing here; otherwise one empty entry in a prefix list would turn
    // each protein into a decoy or contaminant. A text shorter than the prefix gives a shorter
    // substr and so compares unequal.
    return !strPrefix.empty() && str.substr(0, strPrefix.size()) == strPrefix;
}

bool StartsWithAny(std::string_view str, const std::vector<std::string>& vPrefixes)
{
    return std::any_of(vPrefixes.begin(), vPrefixes.end(),
                       [&](const std::string& strPrefix) { return StartsWith(str, strPrefix); });
}

// A number field; false when it is no number (an empty field included).
bool ParseNumber(std::string_view str, double& d)
{
    // std::from_chars skips no blanks and takes no leading plus sign, so both are removed first.
    while (!str.empty() && str.front() == ' ') {
        str.remove_prefix(1);
    }
    if (!str.empty() && str.front() == '+') {
        str.remove_prefix(1);
    }
    // Requiring the parse to end at the last character refuses "12 min" or a number with a
    // trailing blank. When the field does not start as a number at all, from_chars leaves d as it
    // was, so a caller's default survives an empty field.
    const auto result = std::from_chars(str.data(), str.data() + str.size(), d);
    return result.ec == std::errc() && result.ptr == str.data() + str.size();
}

// A charge field ("2", "+2", "2+"); 0 when it is none.
int ParseCharge(std::string_view str)
{
    // Blanks and plus signs are dropped from both ends, so "+2", "2+" and " 2 " all give 2.
    while (!str.empty() && (str.front() == ' ' || str.front() == '+')) {
        str.remove_prefix(1);
    }
    while (!str.empty() && (str.back() == ' ' || str.back() == '+')) {
        str.remove_suffix(1);
    }
    int iCharge = 0;
    const auto result = std::from_chars(str.data(), str.data() + str.size(), iCharge);
    // The whole remainder must be a positive integer: "2.0" stops at the dot, "-2" is not above
    // zero and an overflowing number sets ec, so each of them gives 0.
    return result.ec == std::errc() && result.ptr == str.data() + str.size() && iCharge > 0 ? iCharge : 0;
}

// A time field in the engine's unit, as minutes (dToMinutes: minutes per unit); NaN when it is none.
double ParseTime(std::string_view str, double dToMinutes)
{
    double d = 0.0;
    // from_chars also reads "inf" and "nan"; the isfinite test turns these into the same NaN as an
    // unreadable field, so callers have one value to test for.
    return ParseNumber(str, d) && std::isfinite(d) ? d * dToMinutes : std::numeric_limits<double>::quiet_NaN();
}

// Splits on a separator text, leaving out empty pieces and the blanks around each piece.
void SplitList(std::string_view str, std::string_view strSeparator, std::vector<std::string>& vOut)
{
    // Pieces are appended and vOut is not cleared, so several fields can be gathered into one
    // list, as CFragPipeReader does. The separator must not be empty, or iStart would never
    // advance.
    size_t iStart = 0;
    // The last piece sets iEnd to the size, so iStart passes the end and the loop stops. For "A,
    // B" split at ",", iStart goes 0, 2, 5 and the pieces are "A" and "B" once the blank is
    // trimmed.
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
    // iEnd moves left by one separator per round. In "A1.02602.02602.3" the dots stand at 14, 8
    // and 2, so three rounds leave the first two characters. Counting from the right keeps
    // separators inside the leading name intact. The result is a view into str, which must outlive
    // it.
    size_t iEnd = str.size();
    for (int i = 0; i < iFields; ++i) {
        const size_t iFound = str.rfind(cSeparator, iEnd == 0 ? 0 : iEnd - 1);
        // With iEnd at 0 nothing is left to search, so a separator at the very start cannot be
        // counted twice; as with too few separators, the whole text comes back.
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
    // Both slash kinds are tried whatever the platform, since a table may have been written on
    // another system than the one reading it.
    const size_t iSlash = strPath.find_last_of("/\\");
    std::string_view str = iSlash == std::string_view::npos ? strPath : strPath.substr(iSlash + 1);
    static const char* const kExtensions[] = {".gz", ".dia", ".mzml", ".mzxml", ".raw", ".d", ".wiff", ".mgf", ".apl"};
    // Each round takes off one known extension and the loop goes on until a round removes none.
    // "a.mzML.gz" loses ".gz", then ".mzml" in lower case, and ends as "a"; "run.v2" stays whole
    // because ".v2" is not in the list.
    for (bool bDropped = true; bDropped;) {
        bDropped = false;
        const size_t iDot = str.rfind('.');
        // A dot in first place is not taken as the start of an extension, so a name such as ".raw"
        // does not become empty.
        if (iDot == std::string_view::npos || iDot == 0) {
            break;
        }
        std::string strExtension(str.substr(iDot));
        // The lambda takes an unsigned char because std::tolower is undefined for negative values,
        // which a plain char can hold for non-ASCII bytes.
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
    // Keeps a reference to vHeader, not a copy, so the header must outlive the finder. Require and
    // Optional are called first, then Check, before any returned index is used on a row.
    CColumnFinder(const std::vector<std::string>& vHeader, std::string strPath, long long iLine, EEngine eEngine,
                  char cSeparator = '\t')
        : m_vHeader(vHeader), m_strPath(std::move(strPath)), m_iLine(iLine), m_eEngine(eEngine), m_cSeparator(cSeparator)
    {}

    size_t Require(std::string_view strName)
    {
        const int iColumn = Optional(strName);
        if (iColumn < 0) {
            // The missing name is only noted, quoted and comma-separated, and 0 is returned as a
            // placeholder. That index means nothing until Check has passed.
            m_strMissing += (m_strMissing.empty() ? "\"" : ", \"") + std::string(strName) + "\"";
            return 0;
        }
        return static_cast<size_t>(iColumn);
    }
    // The column, or -1 when the header lacks it.
    int Optional(std::string_view strName)
    {
        // The path and line go along as the start of any message about the column.
        const int iColumn = FindUniqueColumn(m_vHeader, strName, m_strPath + ":" + std::to_string(m_iLine) + ": ");
        if (iColumn < 0) {
            return -1;
        }
        // The highest index found plus one: columns at 3, 7 and 5 make a row need 8 fields.
        m_iFieldsNeeded = std::max(m_iFieldsNeeded, static_cast<size_t>(iColumn) + 1);
        return iColumn;
    }
    // Throws when a required column was missing; returns the fields a row needs.
    size_t Check() const
    {
        if (!m_strMissing.empty()) {
            // A comma in the list means at least two names, which selects the plural "columns".
            // For a comma-separated table the number of header columns is added, as a hint that
            // the separator may be the reason the names were not found.
            throw CImportError(m_strPath, m_iLine,
                               std::string("not a ") + EngineTitle(m_eEngine) + ": the header lacks the column" +
                                   (m_strMissing.find(',') == std::string::npos ? " " : "s ") + m_strMissing +
                                   (m_cSeparator == ',' ? " (the table is comma-separated; its header has " +
                                                              std::to_string(m_vHeader.size()) + " columns)"
                                                        : std::string()));
        }
        return m_iFieldsNeeded;
    }

private:
    const std::vector<std::string>& m_vHeader;
    std::string m_strPath;
    long long m_iLine;
    EEngine m_eEngine;
    char m_cSeparator;
    std::string m_strMissing;
    size_t m_iFieldsNeeded = 0;
};

// What every engine's reader shares: the prefixes, and the sorting of a row's proteins.
class CTableReader : public CEngineReader {
public:
    // A prefix given in the options replaces the whole default list instead of being added to it;
    // an empty option keeps the defaults.
    CTableReader(EEngine eEngine, const CImportOptions& options)
        : m_eEngine(eEngine), m_options(options),
          m_vDecoyPrefixes(options.m_strDecoyPrefix.empty() ? DefaultDecoyPrefixes()
                                                            : std::vector<std::string>{options.m_strDecoyPrefix}),
          m_vContaminantPrefixes(options.m_strContaminantPrefix.empty()
                                     ? DefaultContaminantPrefixes()
                                     : std::vector<std::string>{options.m_strContaminantPrefix})
    {}

    // Gives callers one error type. ReadTable and what it calls may throw a general CError, which
    // is rewrapped here with its text.
    void Read(std::istream& is, const std::string& strPath, CImportTally& tally, const CPsmRowSink& sink) override
    {
        try {
            ReadTable(is, strPath, tally, sink);
        } catch (const CImportError&) {
            // CImportError derives from CError, so this handler must come first; it passes the
            // error on unchanged.
            throw;
        } catch (const CError& error) {
            throw CImportError(error);
        }
    }

protected:
    // The loop shared by the header-based formats: read the header, let the subclass find its
    // columns, check them, then read and deliver row by row. Rows go to the sink at once, so an
    // error halfway through leaves the earlier rows already delivered.
    void ReadTable(std::istream& is, const std::string& strPath, CImportTally& tally, const CPsmRowSink& sink)
    {
        // RaggedTail is virtual and is asked for here, not in the constructor, so the subclass's
        // answer is the one used.
        CDelimitedTable table(is, strPath, RaggedTail());
        std::vector<std::string> vHeader;
        if (!table.ReadHeader(vHeader)) {
            throw CImportError(strPath, table.Line(),
                               std::string("empty file: a ") + EngineTitle(m_eEngine) + " starts with its header");
        }
        if (table.Separator() == ',') {
            tally.m_vNotes.push_back(strPath + ": the table is comma-separated (read as such)");
        }
        CColumnFinder finder(vHeader, strPath, table.Line(), m_eEngine, table.Separator());
        FindColumns(finder);
        // Must precede the first row: until it passes, a missing required column is index 0 and
        // would read the wrong field.
        finder.Check();
        std::vector<std::string> vFields;
        CPsmRow row;
        while (table.ReadRow(vFields)) {
            ++tally.m_iRowsRead;
            // Resets all fields, so an optional value that this row lacks cannot carry over from
            // the row before.
            row = CPsmRow();
            row.m_iLine = table.Line();
            // Deliver takes the row by reference, so it sees what ReadRow has just filled in.
            Deliver(ReadRow(vFields, row), row, tally, sink);
        }
        Finish(strPath, tally);
    }

    // Whether rows may hold more fields than the header (a list that runs over the last fields).
    virtual bool RaggedTail() const { return false; }
    // Called after the last row, for the notes on the table as a whole.
    virtual void Finish(const std::string&, CImportTally&) {}
    // Called once per table, before any row. A reader can serve several tables, so an override
    // must set each index anew, including -1 for an absent optional column.
    virtual void FindColumns(CColumnFinder& finder) = 0;
    // Fills the row from its fields, or gives the reason it cannot be used.
    virtual std::optional<ESkipReason> ReadRow(const std::vector<std::string>& vFields, CPsmRow& row) = 0;

    // The one place where a row is counted as skipped or kept, so rows read equal rows kept plus
    // SkippedTotal. The caller reuses the row object for the next line, so a sink must not hold on
    // to references into it.
    void Deliver(std::optional<ESkipReason> eSkip, CPsmRow& row, CImportTally& tally, const CPsmRowSink& sink) const
    {
        if (eSkip) {
            tally.Skip(*eSkip);
            return;
        }
        ++tally.m_iRowsKept;
        // A quoted field may hold a tab or a line feed, which the folder's tab-separated tables cannot.
        MakeOneLine(row.m_strRunName);
        MakeOneLine(row.m_strExperiment);
        MakeOneLine(row.m_strModifiedSequence);
        for (std::string& strProtein : row.m_vProteins) {
            MakeOneLine(strProtein);
        }
        sink(row);
    }

    static void MakeOneLine(std::string& str)
    {
        // Replaces character by character and keeps the length: a "\r\n" becomes two blanks.
        for (size_t i = str.find_first_of("\t\r\n"); i != std::string::npos; i = str.find_first_of("\t\r\n", i + 1)) {
            str[i] = ' ';
        }
    }

    // Keeps the target accessions that are not contaminants. A row flagged as a decoy, or whose
    // proteins are all decoys, is a decoy; one whose other proteins are all contaminants is a
    // contaminant.
    std::optional<ESkipReason> SortProteins(std::vector<std::string>& vProteins, bool bDecoyFlag) const
    {
        // The flag is tested before the list, so a flagged decoy without proteins counts as a
        // decoy and not as a row without protein.
        if (bDecoyFlag) {
            return ESkipReason::Decoy;
        }
        if (vProteins.empty()) {
            return ESkipReason::NoProteinInFasta;
        }
        // The list is filtered in place, decoys first and then contaminants; the reason follows
        // from the step that empties it. With prefixes rev_ and contam_, {rev_P1, P2, contam_P3}
        // keeps P2, while {rev_P1, contam_P3} is a contaminant. Several readers use the size of
        // the remaining list to decide uniqueness.
        std::erase_if(vProteins, [&](const std::string& str) { return StartsWithAny(str, m_vDecoyPrefixes); });
        if (vProteins.empty()) {
            return ESkipReason::Decoy;
        }
        std::erase_if(vProteins, [&](const std::string& str) {
            // Prefixes match the start of an accession, while the set from the contaminant FASTA
            // needs the exact accession.
            return StartsWithAny(str, m_vContaminantPrefixes) || m_options.m_setContaminants.count(str) > 0;
        });
        if (vProteins.empty()) {
            return ESkipReason::Contaminant;
        }
        return std::nullopt;
    }

    // The plain sequence from the modified one; when the engine also gives the plain one, both must agree.
    static std::optional<ESkipReason> ReadSequence(std::string_view strModified, std::string_view strPlain, CPsmRow& row)
    {
        // An engine may leave the modified form empty for an unmodified peptide; the plain one
        // then stands in for it.
        if (strModified.empty()) {
            strModified = strPlain;
        }
        // StripModifications writes the plain sequence into the row. An empty strPlain means the
        // engine gives none, so the comparison is left out.
        if (!StripModifications(strModified, row.m_strSequence) || (!strPlain.empty() && row.m_strSequence != strPlain)) {
            return ESkipReason::UnparsableModification;
        }
        return std::nullopt;
    }

    // Skips a row whose q-value is above the filter; a field that is no number counts as above it.
    std::optional<ESkipReason> CheckQValue(std::string_view strQValue) const
    {
        double dQValue = 0.0;
        // A value equal to the limit passes: with a limit of 0.01, 0.01 is kept and 0.011 is
        // skipped.
        if (!ParseNumber(strQValue, dQValue) || dQValue > m_options.m_dMaxQValue) {
            return ESkipReason::AboveQValue;
        }
        return std::nullopt;
    }

    // Used for the engine's title in error messages; the subclass holds the knowledge of the
    // format itself.
    EEngine m_eEngine;
    CImportOptions m_options;
    std::vector<std::string> m_vDecoyPrefixes;
    std::vector<std::string> m_vContaminantPrefixes;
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
        m_iRetention = finder.Optional("Retention");
        m_iProbability = finder.Optional("PeptideProphet Probability");
        // The column is optional as long as no probability filter is asked for. With a filter its
        // absence must stop the import, so Require is called only to put it on the list of missing
        // columns.
        if (m_options.m_dMinProbability > 0.0 && m_iProbability < 0) {
            finder.Require("PeptideProphet Probability");
        }
    }

    void Finish(const std::string& strPath, CImportTally& tally) override
    {
        // The note is for unfiltered imports only; with a minimum set, the user has already chosen
        // a limit.
        if (m_iBelowHalf > 0 && m_options.m_dMinProbability <= 0.0) {
            tally.m_vNotes.push_back(strPath + ": " + std::to_string(m_iBelowHalf) +
                                     " PSMs have a PeptideProphet probability below 0.5 (an unfiltered search?); "
                                     "--min-probability 0.9 would keep only the confident ones");
        }
        // The count belongs to one table, and the same reader may go on to the next member of an
        // archive.
        m_iBelowHalf = 0;
    }

    std::optional<ESkipReason> ReadRow(const std::vector<std::string>& vFields, CPsmRow& row) override
    {
        // The probability comes before the proteins and the sequence, so a row that fails it is
        // counted under that reason even if it is also a decoy. The count for the note is likewise
        // taken before any other check.
        if (m_iProbability >= 0) {
            double dProbability = 0.0;
            const bool bNumber = ParseNumber(vFields[m_iProbability], dProbability);
            if (bNumber && dProbability < 0.5) {
                ++m_iBelowHalf;
            }
            // With a filter set, a field that is no number fails as well.
            if (m_options.m_dMinProbability > 0.0 && (!bNumber || dProbability < m_options.m_dMinProbability)) {
                return ESkipReason::BelowProbability;
            }
        }
        SplitList(vFields[m_iProtein], ",", row.m_vProteins);
        // Appended after the first protein, so the row is judged on all its proteins together: a
        // decoy in "Protein" does not drop it when a mapped protein is a target.
        SplitList(vFields[m_iMapped], ",", row.m_vProteins);
        if (auto eSkip = SortProteins(row.m_vProteins, false)) {
            return eSkip;
        }
        // When the column is absent the empty text makes ReadSequence fall back to "Peptide". The
        // conditional yields a temporary string, which lives until the call has returned.
        if (auto eSkip = ReadSequence(m_iModified >= 0 ? vFields[m_iModified] : "", vFields[m_iPeptide], row)) {
            return eSkip;
        }
        row.m_strRunName = vFields[m_iSpectrumFile];
        // Spectrum names end in three dot-separated fields, so "A1.02602.02602.3" gives the
        // experiment "A1"; dots within the run's own name are kept.
        row.m_strExperiment = DropLastFields(vFields[m_iSpectrum], '.', 3);
        row.m_bUnique = vFields[m_iUnique] == "true";
        if (m_iIntensity >= 0) {
            // The result is ignored on purpose of the default: an empty field leaves m_dIntensity
            // as CPsmRow set it.
            ParseNumber(vFields[m_iIntensity], row.m_dIntensity);
        }
        // "Assigned Modifications" names the fixed modifications too, which "Modified Peptide" leaves
        // out (an assay needs to know the cysteines were alkylated); an unmodified peptide has an
        // empty "Modified Peptide".
        if (m_iAssigned >= 0) {
            row.m_strModifiedSequence = WithAssignedModifications(row.m_strSequence, vFields[m_iAssigned]);
        } else {
            row.m_strModifiedSequence =
                m_iModified >= 0 && !vFields[m_iModified].empty() ? vFields[m_iModified] : vFields[m_iPeptide];
        }
        if (m_iCharge >= 0) {
            row.m_iCharge = ParseCharge(vFields[m_iCharge]);
        }
        if (m_iRetention >= 0) {
            // The factor turns seconds into minutes: 1830 becomes 30.5.
            row.m_dRetentionTime = ParseTime(vFields[m_iRetention], 1.0 / 60.0); // seconds
        }
        return std::nullopt;
    }

private:
    // "4C(57.0214), 9M(15.9949)" (1-based positions; fixed modifications too) written into the
    // sequence as "C[+57.0214]"; terminal ones are left out.
    static std::string WithAssignedModifications(const std::string& strSequence, const std::string& strAssigned)
    {
        // One tag text per residue, filled first and merged afterwards, so positions keep
        // referring to the bare sequence and the order of the list does not matter.
        std::vector<std::string> vTags(strSequence.size());
        std::vector<std::string> vMods;
        SplitList(strAssigned, ",", vMods);
        for (const std::string& strMod : vMods) {
            const size_t iOpen = strMod.find('(');
            // atoi reads the leading digits and stops at the residue letter: "4C(57.0214)" gives
            // 4. A terminal entry starts with no digit, gives 0 and is dropped by the range test
            // below.
            const size_t iPosition = static_cast<size_t>(std::atoi(strMod.c_str()));
            if (iOpen != std::string::npos && iPosition >= 1 && iPosition <= strSequence.size()) {
                // For "4C(57.0214)" the brackets stand at 2 and 10, so 7 characters are taken and
                // AAACK becomes AAAC[+57.0214]K. Tags are appended, so two modifications of one
                // residue are both kept.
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

    // Required columns are unsigned because they are valid once Check has passed; the optional
    // ones below are signed so that -1 can mark an absent column, and must be tested before use.
    size_t m_iSpectrum = 0, m_iSpectrumFile = 0, m_iPeptide = 0, m_iProtein = 0, m_iMapped = 0, m_iUnique = 0;
    int m_iModified = -1, m_iIntensity = -1, m_iCharge = -1, m_iAssigned = -1, m_iRetention = -1, m_iProbability = -1;
    long long m_iBelowHalf = 0;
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
        m_iRT = finder.Optional("RT");
        m_iIRT = finder.Optional("iRT");
    }

    std::optional<ESkipReason> ReadRow(const std::vector<std::string>& vFields, CPsmRow& row) override
    {
        // The q-value is tested first, so a row that fails it is counted there whatever its
        // proteins are.
        if (auto eSkip = CheckQValue(vFields[m_iQValue])) {
            return eSkip;
        }
        SplitList(vFields[m_iProteins], ";", row.m_vProteins);
        if (auto eSkip = SortProteins(row.m_vProteins, false)) {
            return eSkip;
        }
        // Both forms are given here, so the modified sequence must strip to exactly the plain one
        // or the row is skipped.
        if (auto eSkip = ReadSequence(vFields[m_iModified], vFields[m_iStripped], row)) {
            return eSkip;
        }
        row.m_strRunName = vFields[m_iFile];
        // "Run" is preferred; when the column is absent or the field empty, the name comes from
        // the file path without folders and extensions.
        row.m_strExperiment = m_iRun >= 0 && !vFields[m_iRun].empty() ? vFields[m_iRun] : RunStem(vFields[m_iFile]);
        row.m_bUnique = vFields[m_iProteotypic] == "1";
        if (m_iQuantity >= 0) {
            ParseNumber(vFields[m_iQuantity], row.m_dIntensity);
        }
        row.m_strModifiedSequence = vFields[m_iModified];
        if (m_iCharge >= 0) {
            row.m_iCharge = ParseCharge(vFields[m_iCharge]);
        }
        if (m_iRT >= 0) {
            row.m_dRetentionTime = ParseTime(vFields[m_iRT], 1.0); // minutes
        }
        if (m_iIRT >= 0) {
            // The factor 1 leaves the value unscaled; ParseTime is used for its NaN on an
            // unreadable field.
            row.m_dIRT = ParseTime(vFields[m_iIRT], 1.0);
        }
        return std::nullopt;
    }

private:
    size_t m_iFile = 0, m_iProteins = 0, m_iModified = 0, m_iStripped = 0, m_iQValue = 0, m_iProteotypic = 0;
    int m_iRun = -1, m_iQuantity = -1, m_iCharge = -1, m_iRT = -1, m_iIRT = -1;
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
        m_iRT = finder.Optional("rt");
    }

    std::optional<ESkipReason> ReadRow(const std::vector<std::string>& vFields, CPsmRow& row) override
    {
        SplitList(vFields[m_iProteins], ";", row.m_vProteins);
        // Proteins and the decoy label come before the q-value here, so a decoy is counted as a
        // decoy even when its q-value is above the filter.
        if (auto eSkip = SortProteins(row.m_vProteins, vFields[m_iLabel] == "-1")) {
            return eSkip;
        }
        if (auto eSkip = CheckQValue(vFields[m_iQValue])) {
            return eSkip;
        }
        // No plain column is read, so the sequence is derived from "peptide" alone and there is
        // nothing to compare it with.
        if (auto eSkip = ReadSequence(vFields[m_iPeptide], "", row)) {
            return eSkip;
        }
        row.m_strRunName = vFields[m_iFile];
        row.m_strExperiment = RunStem(vFields[m_iFile]);
        // Counted after SortProteins has removed decoys and contaminants: a peptide of P1 and a
        // contaminant counts as unique to P1.
        row.m_bUnique = row.m_vProteins.size() == 1;
        row.m_strModifiedSequence = vFields[m_iPeptide];
        if (m_iCharge >= 0) {
            row.m_iCharge = ParseCharge(vFields[m_iCharge]);
        }
        if (m_iRT >= 0) {
            row.m_dRetentionTime = ParseTime(vFields[m_iRT], 1.0); // Sage writes minutes
        }
        return std::nullopt;
    }

private:
    size_t m_iPeptide = 0, m_iProteins = 0, m_iFile = 0, m_iLabel = 0, m_iQValue = 0;
    int m_iCharge = -1, m_iRT = -1;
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
        m_iRT = finder.Optional("retentionTime");
        // The second name is tried only when the first is absent.
        if (m_iRT < 0) {
            m_iRT = finder.Optional("rt");
        }
    }

    // Lets a row have more fields than the header, which it does whenever a PSM matches more than
    // one protein.
    bool RaggedTail() const override { return true; }

    void Finish(const std::string& strPath, CImportTally& tally) override
    {
        // Percolator writes its peptide-level table in the same layout as its PSM table: each row is
        // then a peptide's best PSM, and its count is 1 whatever the number of spectra.
        std::string strName = strPath.substr(strPath.find_last_of("/:\\") + 1);
        std::transform(strName.begin(), strName.end(), strName.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (strName.find("peptides") != std::string::npos) {
            tally.m_vNotes.push_back(strPath + ": read as a Percolator peptide-level table (its name says so): one row "
                                               "per peptide, so each peptide counts one spectrum; give the PSM "
                                               "tables (.psms) for spectral counts");
        }
    }

    std::optional<ESkipReason> ReadRow(const std::vector<std::string>& vFields, CPsmRow& row) override
    {
        // Takes everything from "proteinIds" to the end of the row, so that column must be the
        // last one in the header. Splitting at tabs also separates accessions that share one
        // quoted field.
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
        const std::string_view strId = vFields[m_iId];
        // Cut from the right, so underscores in the run name survive: "KL_a_1203_2_1" gives
        // "KL_a". An id with fewer than three underscores is used whole. The table has no file
        // column, so the same text serves as the run name.
        row.m_strExperiment = DropLastFields(strId, '_', 3);
        row.m_strRunName = row.m_strExperiment;
        row.m_bUnique = row.m_vProteins.size() == 1;
        row.m_strModifiedSequence = vFields[m_iPeptide];
        // "run_scan_charge_rank": the charge is the field before the rank.
        const std::string_view strBeforeRank = DropLastFields(strId, '_', 1);
        // DropLastFields returns the whole id when it finds no underscore, and equal sizes show
        // that; the charge then keeps its default. For "KL_a_1203_2_1" the text before the rank is
        // "KL_a_1203_2" and the charge is 2.
        if (strBeforeRank.size() < strId.size()) {
            const size_t iUnderscore = strBeforeRank.rfind('_');
            if (iUnderscore != std::string_view::npos) {
                row.m_iCharge = ParseCharge(strBeforeRank.substr(iUnderscore + 1));
            }
        }
        if (m_iRT >= 0) {
            row.m_dRetentionTime = ParseTime(vFields[m_iRT], 1.0);
        }
        return std::nullopt;
    }

private:
    size_t m_iId = 0, m_iQValue = 0, m_iPeptide = 0, m_iProteins = 0;
    int m_iRT = -1;
};

// mokapot 0.10 and later (as MS2Rescore writes it): one row per PSM, targets and decoys in their own
// tables or together; "is_target" True/False, the proteins a Python list ("['A', 'B']"), the
// retention time in the search engine's unit (minutes from Sage, the usual engine under it).
class CMokapotReader : public CTableReader {
public:
    using CTableReader::CTableReader;

protected:
    void FindColumns(CColumnFinder& finder) override
    {
        m_iPeptide = finder.Require("peptide");
        m_iTarget = finder.Require("is_target");
        m_iRun = finder.Require("run");
        m_iQValue = finder.Require("mokapot q-value");
        m_iProteins = finder.Require("protein_list");
        m_iCharge = finder.Optional("charge");
        m_iRT = finder.Optional("retention_time");
    }

    std::optional<ESkipReason> ReadRow(const std::vector<std::string>& vFields, CPsmRow& row) override
    {
        ReadProteinList(vFields[m_iProteins], row.m_vProteins);
        const std::string& strTarget = vFields[m_iTarget];
        // These spellings mark a decoy; any other text, an empty field included, is taken as a
        // target, subject to the prefixes tested in SortProteins.
        const bool bDecoy = strTarget == "False" || strTarget == "false" || strTarget == "0";
        if (auto eSkip = SortProteins(row.m_vProteins, bDecoy)) {
            return eSkip;
        }
        if (auto eSkip = CheckQValue(vFields[m_iQValue])) {
            return eSkip;
        }
        if (auto eSkip = ReadSequence(vFields[m_iPeptide], "", row)) {
            return eSkip;
        }
        row.m_strRunName = vFields[m_iRun];
        row.m_strExperiment = RunStem(vFields[m_iRun]);
        row.m_bUnique = row.m_vProteins.size() == 1;
        row.m_strModifiedSequence = vFields[m_iPeptide];
        if (m_iCharge >= 0) {
            row.m_iCharge = ParseCharge(vFields[m_iCharge]);
        }
        if (m_iRT >= 0) {
            row.m_dRetentionTime = ParseTime(vFields[m_iRT], 1.0);
        }
        return std::nullopt;
    }

private:
    // "['A', 'B']" (or a plain "A;B" or "A\tB" list of older versions) -> A, B.
    static void ReadProteinList(std::string_view str, std::vector<std::string>& vProteins)
    {
        // "['A', 'B']" loses its brackets, is split at the commas and trimmed, and each piece then
        // loses its matching quotes. "[]" adds nothing, so SortProteins reports a target row as
        // having no protein.
        if (str.size() >= 2 && str.front() == '[' && str.back() == ']') {
            str = str.substr(1, str.size() - 2);
            std::vector<std::string> vPieces;
            SplitList(str, ",", vPieces);
            for (std::string& strPiece : vPieces) {
                if (strPiece.size() >= 2 && (strPiece.front() == '\'' || strPiece.front() == '"') &&
                    strPiece.back() == strPiece.front()) {
                    // Both ends must carry the same quote, single or double; the size test keeps a
                    // lone quote character from matching itself.
                    strPiece = strPiece.substr(1, strPiece.size() - 2);
                }
                if (!strPiece.empty()) {
                    vProteins.push_back(std::move(strPiece));
                }
            }
            return;
        }
        SplitList(str, ";", vProteins);
    }

    size_t m_iPeptide = 0, m_iTarget = 0, m_iRun = 0, m_iQValue = 0, m_iProteins = 0;
    int m_iCharge = -1, m_iRT = -1;
};

// MaxQuant evidence.txt: one row per evidence (a peptide's feature in a raw file, at MaxQuant's own
// FDR), with its "Retention time" in minutes; "Reverse" and "Potential contaminant" are "+" for
// decoys and contaminants. Its peptides.txt has no times: users give evidence.txt for them.
class CMaxQuantReader : public CTableReader {
public:
    using CTableReader::CTableReader;

protected:
    void FindColumns(CColumnFinder& finder) override
    {
        m_iSequence = finder.Require("Sequence");
        m_iProteins = finder.Require("Proteins");
        m_iRawFile = finder.Require("Raw file");
        m_iRetention = finder.Require("Retention time");
        m_iModified = finder.Optional("Modified sequence");
        m_iCharge = finder.Optional("Charge");
        m_iExperiment = finder.Optional("Experiment");
        m_iReverse = finder.Optional("Reverse");
        m_iContaminant = finder.Optional("Potential contaminant");
        m_iIntensity = finder.Optional("Intensity");
    }

    std::optional<ESkipReason> ReadRow(const std::vector<std::string>& vFields, CPsmRow& row) override
    {
        SplitList(vFields[m_iProteins], ";", row.m_vProteins);
        // The flag column is optional; without it only the accession prefixes can mark a decoy.
        if (auto eSkip = SortProteins(row.m_vProteins, m_iReverse >= 0 && vFields[m_iReverse] == "+")) {
            return eSkip;
        }
        // Tested after the proteins, so a row that is both decoy and contaminant is counted as a
        // decoy. No q-value is read in this format, so the q-value limit does not act on it.
        if (m_iContaminant >= 0 && vFields[m_iContaminant] == "+") {
            return ESkipReason::Contaminant;
        }
        // Only the plain "Sequence" is passed, so the notation of "Modified sequence" is never
        // parsed here; it is merely carried along in the row below.
        if (auto eSkip = ReadSequence("", vFields[m_iSequence], row)) {
            return eSkip;
        }
        row.m_strRunName = vFields[m_iRawFile];
        // The user's experiment name wins over the raw file's, so several raw files may share one
        // experiment.
        row.m_strExperiment =
            m_iExperiment >= 0 && !vFields[m_iExperiment].empty() ? vFields[m_iExperiment] : RunStem(vFields[m_iRawFile]);
        row.m_bUnique = row.m_vProteins.size() == 1;
        // "_(Acetyl (Protein N-term))M(Oxidation (M))PEPK_" as MaxQuant writes it.
        row.m_strModifiedSequence = m_iModified >= 0 ? vFields[m_iModified] : vFields[m_iSequence];
        if (m_iCharge >= 0) {
            row.m_iCharge = ParseCharge(vFields[m_iCharge]);
        }
        row.m_dRetentionTime = ParseTime(vFields[m_iRetention], 1.0); // minutes
        if (m_iIntensity >= 0) {
            ParseNumber(vFields[m_iIntensity], row.m_dIntensity);
        }
        return std::nullopt;
    }

private:
    size_t m_iSequence = 0, m_iProteins = 0, m_iRawFile = 0, m_iRetention = 0;
    int m_iModified = -1, m_iCharge = -1, m_iExperiment = -1, m_iReverse = -1, m_iContaminant = -1, m_iIntensity = -1;
};

// mzTab: the PSM section's header is the "PSH" line, its rows the "PSM" lines; a PSM that matches
// several proteins has a row for each, with the same PSM_ID. The runs are the metadata's ms_run[n].
class CMzTabReader : public CTableReader {
public:
    using CTableReader::CTableReader;

    // Replaces the base loop because lines of several kinds share the file. Metadata must precede
    // the PSM rows that need it, since each row is delivered at once with the run locations and
    // time unit known by then.
    void Read(std::istream& is, const std::string& strPath, CImportTally& tally, const CPsmRowSink& sink) override
    {
        std::string strLine;
        std::vector<std::string> vFields;
        std::map<std::string, std::string> mapRunLocations; // "ms_run[1]" -> its location
        std::unordered_set<std::string> setSpectra;
        size_t iHeaderFields = 0;
        bool bHeader = false;
        long long iLine = 0;
        bool bHadLineFeed = false;
        // The format's unit of retention_time is the second; a "colunit-psm" line may say otherwise,
        // and MaxQuant writes its own minutes.
        m_dToMinutes = 1.0 / 60.0;
        bool bUnitGiven = false;
        CPsmRow row;
        while (ReadTextLine(is, strLine, bHadLineFeed)) {
            ++iLine;
            if (!strLine.empty() && strLine.back() == '\r') {
                strLine.pop_back();
            }
            // A byte order mark would otherwise hide the tag of the first line.
            if (iLine == 1 && strLine.starts_with("\xEF\xBB\xBF")) {
                strLine.erase(0, 3);
            }
            // The tab is part of the comparison, so a longer word that starts alike does not
            // match. Lines of other sections are passed over before they are split, so a stray
            // quote there cannot stop the import. The view looks into strLine, which must stay
            // unchanged until the last test of strTag.
            const std::string_view strTag = std::string_view(strLine).substr(0, 4);
            if (strTag != "MTD\t" && strTag != "PSH\t" && strTag != "PSM\t") {
                continue;
            }
            // The tag stays as field 0 in both header and rows, so the column indices fit the rows
            // without any shift.
            if (!SplitDelimitedLine(strLine, '\t', vFields)) {
                throw CImportError(strPath, iLine,
                                   bHadLineFeed ? "a quoted field is never closed on its line"
                                                : "a quoted field is never closed: the file is cut short");
            }
            if (strTag == "MTD\t") {
                ReadMetadata(vFields, mapRunLocations, bUnitGiven);
            } else if (strTag == "PSH\t") {
                // Cells a spreadsheet added after the last column are empty: they do not count.
                while (!vFields.empty() && vFields.back().empty()) {
                    // Dropping them before counting lets rows without these extra cells pass the
                    // length test below.
                    vFields.pop_back();
                }
                CColumnFinder finder(vFields, strPath, iLine, m_eEngine);
                m_iSequence = finder.Require("sequence");
                m_iPsmId = finder.Require("PSM_ID");
                m_iAccession = finder.Require("accession");
                m_iUnique = finder.Require("unique");
                m_iSpectra = finder.Require("spectra_ref");
                m_iDecoy = finder.Optional("opt_global_cv_MS:1002217_decoy_peptide");
                m_iCharge = finder.Optional("charge");
                m_iModifications = finder.Optional("modifications");
                m_iRT = finder.Optional("retention_time");
                m_iPeptidoform = finder.Optional("opt_global_cv_MS:1000889_peptidoform_sequence");
                // Runs before bHeader is set, so no PSM row is read with a placeholder index.
                finder.Check();
                iHeaderFields = vFields.size();
                bHeader = true;
            } else {
                if (!bHeader) {
                    throw CImportError(strPath, iLine, "a PSM row before the PSH header of the PSM section");
                }
                // Only too few fields are an error; extra ones are ignored. bHadLineFeed tells a
                // damaged line inside the file from a last line that was cut off.
                if (vFields.size() < iHeaderFields) {
                    throw CImportError(
                        strPath, iLine,
                        "the row has " + std::to_string(vFields.size()) + " fields where the PSH header has " +
                            std::to_string(iHeaderFields) +
                            (bHadLineFeed ? ": the row is damaged" : " and no line feed ends it: the file is cut short"));
                }
                ++tally.m_iRowsRead;
                row = CPsmRow();
                row.m_iLine = iLine;
                // insert reports false for a PSM_ID met before, so the first row of an id has the
                // mark unset and its later rows, one per further protein, have it set. The set
                // lives for one table only.
                row.m_bSameSpectrum = !setSpectra.insert(vFields[m_iPsmId]).second;
                Deliver(ReadRow(vFields, row, mapRunLocations), row, tally, sink);
            }
        }
        if (!bHeader) {
            // An empty header makes the finder name "PSH" as missing, which gives the same form of
            // message as any other wrong table. This also covers an empty file; a section with a
            // header and no rows is accepted.
            const std::vector<std::string> vNoHeader;
            CColumnFinder finder(vNoHeader, strPath, iLine, m_eEngine);
            finder.Require("PSH");
            finder.Check();
        }
    }

protected:
    // Both overrides exist because the base declares them pure virtual; the Read above does not
    // call them and uses its own ReadRow with the run locations.
    void FindColumns(CColumnFinder&) override {}
    std::optional<ESkipReason> ReadRow(const std::vector<std::string>&, CPsmRow&) override { return std::nullopt; }

private:
    void ReadMetadata(const std::vector<std::string>& vFields, std::map<std::string, std::string>& mapRunLocations,
                      bool& bUnitGiven)
    {
        // A usable line has the tag, a key and a value; shorter ones are passed over.
        if (vFields.size() < 3) {
            return;
        }
        const std::string& strKey = vFields[1];
        const std::string& strValue = vFields[2];
        // "-location" has 9 characters, so "ms_run[1]-location" is stored under "ms_run[1]", the
        // form used in spectra_ref. The size test leaves at least one character for the key.
        if (strKey.size() > 9 && strKey.ends_with("-location")) {
            mapRunLocations[strKey.substr(0, strKey.size() - 9)] = strValue;
        } else if (strKey == "colunit-psm" && strValue.starts_with("retention_time=")) {
            // Once set, a later software line can no longer change the unit: the explicit
            // statement outranks the guess from the software's name.
            bUnitGiven = true;
            if (strValue.find("UO:0000031") != std::string::npos || strValue.find("minute") != std::string::npos) {
                m_dToMinutes = 1.0;
            } else if (strValue.find("UO:0000032") != std::string::npos || strValue.find("hour") != std::string::npos) {
                m_dToMinutes = 60.0;
            }
        } else if (!bUnitGiven && strKey.starts_with("software[") && strValue.find("MaxQuant") != std::string::npos) {
            m_dToMinutes = 1.0;
        }
    }

    std::optional<ESkipReason> ReadRow(const std::vector<std::string>& vFields, CPsmRow& row,
                                       const std::map<std::string, std::string>& mapRunLocations) const
    {
        // "null" is the format's word for no value; left in, it would count as an accession.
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
        // Without a colon find gives npos and the whole field is the run.
        const std::string strRun = strRef.substr(0, strRef.find(':'));
        const auto it = mapRunLocations.find(strRun);
        // A run that the metadata does not locate keeps its "ms_run[n]" name, so its rows are
        // still grouped together.
        row.m_strRunName = it != mapRunLocations.end() ? it->second : strRun;
        row.m_strExperiment = it != mapRunLocations.end() ? RunStem(it->second) : strRun;
        row.m_bUnique = vFields[m_iUnique] == "1";
        // The "modifications" column names fixed modifications where the peptidoform may not.
        if (m_iModifications >= 0) {
            // The result is empty when the field is empty, and the plain sequence when it says
            // "null", since that text has no dash and so adds no tag.
            row.m_strModifiedSequence = WithModifications(row.m_strSequence, vFields[m_iModifications]);
        } else {
            row.m_strModifiedSequence =
                m_iPeptidoform >= 0 && !vFields[m_iPeptidoform].empty() && vFields[m_iPeptidoform] != "null"
                    ? vFields[m_iPeptidoform]
                    : vFields[m_iSequence];
        }
        if (m_iCharge >= 0) {
            row.m_iCharge = ParseCharge(vFields[m_iCharge]);
        }
        if (m_iRT >= 0) {
            // A PSM of several spectra lists one time per spectrum ("1203.5|1210.2"): the first is taken.
            const std::string& strTimes = vFields[m_iRT];
            // Without a bar find gives npos and the whole field is read. In seconds, 1203.5
            // becomes about 20.06 minutes; "null" gives NaN.
            row.m_dRetentionTime = ParseTime(std::string_view(strTimes).substr(0, strTimes.find('|')), m_dToMinutes);
        }
        return std::nullopt;
    }

    // "4-UNIMOD:4,5-UNIMOD:35" (1-based positions, 0 the N terminus; "null" for none) written into
    // the sequence as "C(UNIMOD:4)"; terminal ones are left out. An empty field says nothing (some
    // writers leave fixed modifications out): "" for not known.
    static std::string WithModifications(const std::string& strSequence, std::string strModifications)
    {
        // The parameter is a copy because quotes left in the field are erased from it before
        // parsing.
        std::erase(strModifications, '"');
        if (strModifications.empty()) {
            return "";
        }
        std::vector<std::string> vTags(strSequence.size());
        std::vector<std::string> vMods;
        SplitList(strModifications, ",", vMods);
        for (const std::string& strMod : vMods) {
            const size_t iDash = strMod.find('-');
            // The digits before the dash give the position. For AAACMK, "4-UNIMOD:4,5-UNIMOD:35"
            // gives AAAC(UNIMOD:4)M(UNIMOD:35)K. Position 0 and positions past the last residue
            // fail the range test.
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
    int m_iDecoy = -1, m_iCharge = -1, m_iModifications = -1, m_iRT = -1, m_iPeptidoform = -1;
    // Minutes per unit of retention_time; set back at the start of each Read, so one file's unit
    // does not reach the next.
    double m_dToMinutes = 1.0 / 60.0;
};

} // namespace

bool ParseEngine(std::string_view strName, EEngine& eEngine)
{
    // The match is exact, case included. eEngine is left untouched when false is returned.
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
    // In the order of ESkipReason, whose value is the index. A reason added without its text would
    // leave a null pointer here, which Describe must not append.
    static const char* const kTexts[kSkipReasonNum] = {"decoy",
                                                       "contaminant",
                                                       "no protein in the FASTA",
                                                       "unparsable modification",
                                                       "above the q-value filter",
                                                       "below the probability filter"};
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

// Sums the counts only. Notes are not merged; they reach the caller with each table's own tally.
void CImportTally::Add(const CImportTally& other)
{
    m_iRowsRead += other.m_iRowsRead;
    m_iRowsKept += other.m_iRowsKept;
    for (size_t i = 0; i < kSkipReasonNum; ++i) {
        m_aSkipped[i] += other.m_aSkipped[i];
    }
}

// Gives, for example, "120 rows read, 100 kept, skipped: 15 decoy, 5 contaminant"; reasons with a
// count of zero are left out.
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

// Keeps the text of the table error, adding no path of its own.
CImportError::CImportError(const CError& tableError) : CError(CError::ToolInput(tableError.what())) {}

// Gives one prefix per engine. The readers do not use it: without an option they test the whole
// list from DefaultDecoyPrefixes.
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

std::unordered_set<std::string> ContaminantAccessions(const std::string& strPath)
{
    std::ifstream ifs;
    if (!OpenInputFile(ifs, strPath)) {
        throw CImportError(strPath, 0, "cannot open the FASTA of contaminants");
    }
    std::unordered_set<std::string> setAccessions;
    std::string strLine;
    while (ReadTextLine(ifs, strLine)) {
        if (!strLine.empty() && strLine.front() == '>') {
            CHeaderIdentifier identifier = ParseHeaderIdentifier(strLine);
            // Both the header's word and the accession parsed from it are kept, because
            // SortProteins compares exactly and a table may list either form.
            setAccessions.insert(std::move(identifier.m_strWord));
            setAccessions.insert(std::move(identifier.m_strAccession));
        }
    }
    // Either form may be empty. Removing the empty text also makes the test below mean that no
    // usable identifier was found.
    setAccessions.erase("");
    if (setAccessions.empty()) {
        throw CImportError(strPath, 0, "the FASTA of contaminants holds no header line");
    }
    return setAccessions;
}

// The caller owns the reader, which copies the options. Null comes back only for a value that is
// none of the enumerators.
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
    case EEngine::Mokapot:
        return std::make_unique<CMokapotReader>(eEngine, options);
    case EEngine::MaxQuant:
        return std::make_unique<CMaxQuantReader>(eEngine, options);
    }
    return nullptr;
}

namespace {

// The digest depends on where the text is cut, so TextDigest and the file pass in ReadEngineInput
// must both use this size.
constexpr size_t kDigestPiece = 1 << 20;

// Multiplies first, then combines by exclusive or, so the order of the pieces matters; unsigned
// overflow simply wraps. std::hash is only sure to repeat within one run of the program, so a
// digest must not be stored for later runs.
unsigned long long AddPiece(unsigned long long iDigest, std::string_view strPiece)
{
    return iDigest * 1099511628211ULL ^ std::hash<std::string_view>()(strPiece);
}

// Resolves links and dot segments, so "a.tsv" and "./a.tsv" compare equal. If that fails, the path
// is used as given.
std::string Canonical(const std::string& strPath)
{
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::weakly_canonical(strPath, ec);
    return ec ? strPath : path.string();
}

} // namespace

unsigned long long TextDigest(std::string_view strText)
{
    // The start value must equal the one in ReadEngineInput, or a plain table and its zipped copy
    // would get different digests.
    unsigned long long iDigest = 14695981039346656037ULL;
    for (size_t i = 0; i < strText.size(); i += kDigestPiece) {
        iDigest = AddPiece(iDigest, strText.substr(i, kDigestPiece));
    }
    return iDigest;
}

void CSeenInputs::CheckPath(const std::string& strPath)
{
    // emplace keeps the first entry, so on a repeat it->second is the spelling given earlier,
    // which the message shows. A new path is recorded by the same call.
    const auto [it, bNew] = m_mapPaths.emplace(Canonical(strPath), strPath);
    if (!bNew) {
        throw CImportError(strPath, 0,
                           "given twice (also as " + it->second + "): its identifications would count twice; give it once");
    }
}

void CSeenInputs::CheckContent(const std::string& strName, unsigned long long iSize, unsigned long long iDigest)
{
    if (iSize == 0) {
        return; // empty tables are refused by the reader
    }
    // Size and digest together identify the content whatever the file is called, so a renamed copy
    // is caught as well.
    const auto [it, bNew] = m_mapContents.emplace(std::to_string(iSize) + ":" + std::to_string(iDigest), strName);
    if (!bNew) {
        throw CImportError(strName, 0,
                           "holds the same table as " + it->second +
                               ": its identifications would count twice; give each table once");
    }
}

void ReadEngineInput(CEngineReader& reader, const std::string& strPath, const CPsmRowSink& sink, CImportTally& total,
                     const std::function<void(const std::string&, const CImportTally&)>& fnTable, CSeenInputs* pSeen)
{
    // Refusals come before the reading: the path is checked first, then the content, and only then
    // do rows reach the sink. pSeen may be null, which turns both checks off.
    std::ifstream ifs;
    if (!OpenInputFile(ifs, strPath)) {
        throw CImportError(strPath, 0, "cannot open the file");
    }
    if (pSeen != nullptr) {
        pSeen->CheckPath(strPath);
    }
    char acStart[4] = {0, 0, 0, 0};
    ifs.read(acStart, sizeof acStart);
    // gcount limits the view to what was really read, since a file may be shorter than four bytes.
    const bool bZip = LooksLikeZip(std::string_view(acStart, static_cast<size_t>(ifs.gcount())));
    // Each table gets its own tally, which is added to the total and reported only after the
    // reader has finished. If it throws, neither happens, though rows may already have reached the
    // sink.
    const auto fnRead = [&](std::istream& is, const std::string& strName) {
        CImportTally tally;
        reader.Read(is, strName, tally, sink);
        total.Add(tally);
        fnTable(strName, tally);
    };
    if (!bZip) {
        // Reading a file shorter than four bytes sets the fail state, and seekg does nothing until
        // it is cleared.
        ifs.clear();
        ifs.seekg(0);
        if (pSeen != nullptr) {
            // The digest is taken in a first pass, so that a large table is not held in memory whole.
            std::string strPiece(kDigestPiece, '\0');
            unsigned long long iDigest = 14695981039346656037ULL;
            unsigned long long iSize = 0;
            // The last, partly filled piece makes read fail but still has a gcount, so it is
            // digested too. A file of 2.5 pieces gives two full ones and a half; the next read
            // yields 0 and ends the loop.
            while (ifs.read(strPiece.data(), static_cast<std::streamsize>(kDigestPiece)) || ifs.gcount() > 0) {
                const size_t iRead = static_cast<size_t>(ifs.gcount());
                iDigest = AddPiece(iDigest, std::string_view(strPiece).substr(0, iRead));
                iSize += iRead;
            }
            pSeen->CheckContent(strPath, iSize, iDigest);
            // The first pass ended in the fail state, so the stream is cleared and rewound before
            // the reader gets it.
            ifs.clear();
            ifs.seekg(0);
        }
        fnRead(ifs, strPath);
        return;
    }
    // The archive is read by its path from here on, and its members are held in memory.
    ifs.close();
    std::vector<std::pair<std::string, std::string>> vMembers;
    std::string strError;
    if (!ReadZipMembers(strPath, vMembers, strError)) {
        throw CImportError(strPath, 0, strError);
    }
    // An archive may carry the FASTA the engine searched beside its tables.
    std::erase_if(vMembers, [](const std::pair<std::string, std::string>& member) {
        std::string strLower = member.first;
        std::transform(strLower.begin(), strLower.end(), strLower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return strLower.ends_with(".fasta") || strLower.ends_with(".fa") || strLower.ends_with(".fas");
    });
    // All members are checked before the first is read, so a repeated table stops the import
    // before any row of this archive is delivered.
    if (pSeen != nullptr) {
        for (const auto& [strName, strText] : vMembers) {
            pSeen->CheckContent(strName, strText.size(), TextDigest(strText));
        }
    }
    for (auto& [strName, strText] : vMembers) {
        // Moving the text hands it to the stream, so a member's text is not held twice and is
        // freed at the end of its round.
        std::istringstream iss(std::move(strText));
        fnRead(iss, strName);
    }
}

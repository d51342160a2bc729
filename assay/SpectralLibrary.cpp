/*
 * Reads a spectral library from a table, an MSP text or a DLIB database into a map from peptide
 * and charge to the precursor's b and y ions. Load picks the reader by the ending of the file
 * name. The two text readers take the ion names the file gives; ReadDlib has only peaks and finds
 * the ions by their computed m/z. Each reader brings the peptide to a canonical spelling, in which
 * a carbamidomethylated C is "C[CAM]", and stores it through AddPrecursor. Find builds the same
 * key, so callers must look up the spelling that CanonicalPeptide gives.
 */
#include "assay/SpectralLibrary.h"

#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>

#include "assay/AssayRules.h"
#include "assay/PeptideMasses.h"
#include "common/Text.h"

namespace {

// Whether a modification's text names carbamidomethyl (Unimod 4) in one of the usual notations: the
// Unimod accession or name, the added mass (+57.02...) or the modified residue's mass (160.03 for C).
bool IsCarbamidomethyl(std::string_view strText)
{
    std::string strLower(strText);
    std::transform(strLower.begin(), strLower.end(), strLower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The prefix test also takes forms that name the residue, such as "Carbamidomethyl (C)".
    if (strLower == "unimod:4" || strLower.rfind("carbamidomethyl", 0) == 0 || strLower == "cam") {
        return true;
    }
    // from_chars refuses a leading plus sign, so it is cut off first. For an empty text
    // strLower[0] is the terminating null, and the parse below then fails.
    const std::string_view strNumber =
        strLower[0] == '+' ? std::string_view(strLower).substr(1) : std::string_view(strLower);
    double d = 0.0;
    const auto result = std::from_chars(strNumber.data(), strNumber.data() + strNumber.size(), d);
    // The number must fill the whole text, so a name that merely starts with digits is no mass.
    if (result.ec != std::errc() || result.ptr != strNumber.data() + strNumber.size()) {
        return false;
    }
    // "57.02" is 0.0015 from the added mass and passes the first test; a rounded "160" needs the
    // wide tolerance of the last one. The caller asks only about a bracket right after a C, which
    // is what lets a bare mass stand for this modification.
    return std::abs(d - 57.021464) < 0.01 || std::abs(d - 160.030649) < 0.01 || std::abs(d - 160.0) < 0.5;
}

// An ion annotation as "y7", "y7^2" or "b3"; false for a neutral loss, an isotope peak, an internal
// or unknown ion.
bool ParseIonAnnotation(std::string_view strText, CLibraryIon& ion)
{
    // The shortest annotation is a letter and one digit. On false, ion may already be partly
    // filled, so callers must drop it.
    if (strText.size() < 2 || (strText[0] != 'y' && strText[0] != 'b')) {
        return false;
    }
    ion.m_cType = strText[0];
    const char* pEnd = strText.data() + strText.size();
    auto result = std::from_chars(strText.data() + 1, pEnd, ion.m_iNumber);
    if (result.ec != std::errc() || ion.m_iNumber < 1) {
        return false;
    }
    ion.m_iCharge = 1;
    // "y7" ends at its number and keeps charge 1. In "y7^2" the parse stops at the caret and reads
    // 2 after it. Anything else that follows, such as the "-18" of "y7-18", refuses the
    // annotation.
    if (result.ptr != pEnd) {
        if (*result.ptr != '^') {
            return false;
        }
        result = std::from_chars(result.ptr + 1, pEnd, ion.m_iCharge);
        if (result.ec != std::errc() || result.ptr != pEnd || ion.m_iCharge < 1) {
            return false;
        }
    }
    return true;
}

// True only when the number fills the whole text: blanks around it, trailing letters and an empty
// field all fail. d may have been written even when the result is false.
bool ParseDouble(std::string_view strText, double& d)
{
    const auto result = std::from_chars(strText.data(), strText.data() + strText.size(), d);
    return result.ec == std::errc() && result.ptr == strText.data() + strText.size();
}

// As strict as ParseDouble, so "2.0" is no integer: the parse stops at the point.
bool ParseInt(std::string_view strText, int& i)
{
    const auto result = std::from_chars(strText.data(), strText.data() + strText.size(), i);
    return result.ec == std::errc() && result.ptr == strText.data() + strText.size();
}

// Gives for instance "AC[CAM]K/2". Storing and finding both go through here, so a change of the
// form reaches both sides.
std::string Key(const std::string& strCanonical, int iCharge)
{
    return strCanonical + "/" + std::to_string(iCharge);
}

// Most intense first; an ion given twice keeps its larger intensity.
void SortIons(std::vector<CLibraryIon>& vIons)
{
    // Sorting comes first so that the first copy met of an ion is its most intense: y7 at 40 and
    // at 100 leaves the 100. Ions are the same when type, number and charge agree; their m/z is
    // not compared.
    std::stable_sort(vIons.begin(), vIons.end(),
                     [](const CLibraryIon& a, const CLibraryIon& b) { return a.m_dIntensity > b.m_dIntensity; });
    std::vector<CLibraryIon> vKept;
    for (const CLibraryIon& ion : vIons) {
        if (std::none_of(vKept.begin(), vKept.end(), [&](const CLibraryIon& k) {
                return k.m_cType == ion.m_cType && k.m_iNumber == ion.m_iNumber && k.m_iCharge == ion.m_iCharge;
            })) {
            vKept.push_back(ion);
        }
    }
    vIons.swap(vKept);
}

// The names are tried in the order given, so the first is the preferred one even when a later one
// stands further left in the header. The match is exact, case included; -1 means that none is
// there.
int FindColumn(const std::vector<std::string>& vHeader, std::initializer_list<const char*> names)
{
    for (const char* pName : names) {
        const auto it = std::find(vHeader.begin(), vHeader.end(), pName);
        if (it != vHeader.end()) {
            return static_cast<int>(it - vHeader.begin());
        }
    }
    return -1;
}

} // namespace

// Turns "_C[Carbamidomethyl (C)]PEM(UniMod:35)K_" into "C[CAM]PEM[UniMod:35]K". Other
// modifications keep their text as written, so two notations of the same one make different keys.
// On false, strCanonical may hold the part read so far.
bool CanonicalPeptide(std::string_view strModified, std::string& strCanonical)
{
    strCanonical.clear();
    while (!strModified.empty() && strModified.front() == '_') {
        strModified.remove_prefix(1);
    }
    while (!strModified.empty() && strModified.back() == '_') {
        strModified.remove_suffix(1);
    }
    // The residue a following bracket would belong to; a blank when there is none.
    char cLast = ' ';
    for (std::size_t i = 0; i < strModified.size(); ++i) {
        const char c = strModified[i];
        if (c == '[' || c == '(') {
            const char cClose = c == '[' ? ']' : ')';
            // Brackets may nest: "[Carbamidomethyl (C)]".
            int iDepth = 0;
            std::size_t j = i;
            for (; j < strModified.size(); ++j) {
                // Counts just the kind of bracket that opened the text, so a round pair inside
                // square brackets does not matter, while "(Carbamidomethyl (C))" goes 1, 2, 1, 0
                // and ends at the outer bracket.
                iDepth += strModified[j] == c;
                iDepth -= strModified[j] == cClose;
                if (iDepth == 0) {
                    break;
                }
            }
            // The bracket was never closed.
            if (j == strModified.size()) {
                return false;
            }
            const std::string_view strText = strModified.substr(i + 1, j - i - 1);
            strCanonical += cLast == 'C' && IsCarbamidomethyl(strText) ? "[CAM]" : "[" + std::string(strText) + "]";
            // A second bracket after the same C is thus not taken for its carbamidomethyl.
            cLast = ' ';
            // Goes to the closing bracket; the loop's increment then steps past it.
            i = j;
        } else if (c >= 'A' && c <= 'Z') {
            strCanonical += c;
            cLast = c;
        } else if (c >= 'a' && c <= 'z' && i + 1 < strModified.size() && strModified[i + 1] == '[') {
            // "n[43]": a terminal modification written before its bracket.
            cLast = ' ';
        } else if (c != '.' && c != '-') {
            // Dots and hyphens reach this branch's condition and are dropped, so ".(UniMod:1)PEK"
            // reads like "(UniMod:1)PEK". A digit, a blank or another sign outside brackets
            // refuses the peptide.
            return false;
        }
    }
    return !strCanonical.empty();
}

// Builds the lookup spelling from a plain sequence: "ACK" becomes "AC[CAM]K" when bCarbamidomethyl
// is set. The choice holds for every C at once, and the letters are not checked.
std::string CanonicalPeptide(std::string_view strPlain, bool bCarbamidomethyl)
{
    std::string strCanonical;
    for (const char c : strPlain) {
        strCanonical += c;
        if (c == 'C' && bCarbamidomethyl) {
            strCanonical += "[CAM]";
        }
    }
    return strCanonical;
}

CSpectralLibrary CSpectralLibrary::Load(const std::string& strPath, const CResidueMasses& masses)
{
    std::ifstream ifs;
    if (!OpenInputFile(ifs, strPath)) {
        throw CAssayError("--library: cannot open " + strPath);
    }
    CSpectralLibrary library;
    std::string strLower = strPath;
    std::transform(strLower.begin(), strLower.end(), strLower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Compares with the lowered path, so ".DLIB" and ".dlib" choose the same reader; strEnd must
    // be given in lower case.
    const auto EndsWith = [&](std::string_view strEnd) {
        return strLower.size() >= strEnd.size() &&
               strLower.compare(strLower.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
    };
    if (EndsWith(".dlib")) {
        // Opening the stream has shown that the file can be read; SQLite opens it again by its
        // path. Any ending other than the two named here is read as a table.
        ifs.close();
        library.ReadDlib(strPath, masses);
    } else if (EndsWith(".msp")) {
        library.ReadMsp(ifs, strPath);
    } else {
        library.ReadTsv(ifs, strPath);
    }
    if (library.Empty()) {
        throw CAssayError("--library " + strPath + " holds no precursor with b or y ions");
    }
    return library;
}

// try_emplace keeps the first list stored under a key and ignores a later one, without merging. A
// reader must therefore hand over all ions of a precursor in one call.
void CSpectralLibrary::AddPrecursor(const std::string& strKey, std::vector<CLibraryIon> vIons)
{
    SortIons(vIons);
    m_mapIons.try_emplace(strKey, std::move(vIons));
}

// Returns a pointer into the library's own map, or null when the precursor is absent; the library
// keeps ownership and must outlive its use.
const std::vector<CLibraryIon>* CSpectralLibrary::Find(const std::string& strCanonical, int iCharge) const
{
    const auto it = m_mapIons.find(Key(strCanonical, iCharge));
    return it == m_mapIons.end() ? nullptr : &it->second;
}

// Finds the columns by name, so their order is free, then reads a row for each ion. A malformed
// row ends the whole load with an error that names its line.
void CSpectralLibrary::ReadTsv(std::istream& is, const std::string& strPath)
{
    std::string strLine;
    std::vector<std::string> vFields;
    long long iLine = 0;
    if (!ReadTextLine(is, strLine)) {
        throw CAssayError("--library " + strPath + " is empty");
    }
    ++iLine;
    // The comma is chosen only when the header holds a comma and no tab.
    const char cSeparator = strLine.find('\t') == std::string::npos && strLine.find(',') != std::string::npos ? ',' : '\t';
    std::vector<std::string> vHeader;
    SplitString(strLine, cSeparator, vHeader);
    // The columns that carry modifications come first; "PeptideSequence" is used when none of them
    // is there.
    const int iPeptide =
        FindColumn(vHeader, {"ModifiedPeptideSequence", "ModifiedPeptide", "FullUniModPeptideName", "PeptideSequence"});
    const int iCharge = FindColumn(vHeader, {"PrecursorCharge"});
    const int iIntensity = FindColumn(vHeader, {"LibraryIntensity"});
    const int iType = FindColumn(vHeader, {"FragmentType"});
    const int iNumber = FindColumn(vHeader, {"FragmentSeriesNumber"});
    const int iProductCharge = FindColumn(vHeader, {"ProductCharge", "FragmentCharge"});
    // The loss and decoy columns are optional: they may stay -1 and are left out of the check for
    // missing names.
    const int iLoss = FindColumn(vHeader, {"FragmentLossType"});
    const int iDecoy = FindColumn(vHeader, {"Decoy", "decoy"});
    const int iProductMz = FindColumn(vHeader, {"ProductMz"});
    std::string strMissing;
    for (const auto& [iColumn, pName] : {std::pair{iPeptide, "PeptideSequence"},
                                         {iCharge, "PrecursorCharge"},
                                         {iIntensity, "LibraryIntensity"},
                                         {iType, "FragmentType"},
                                         {iNumber, "FragmentSeriesNumber"},
                                         {iProductCharge, "ProductCharge"},
                                         {iProductMz, "ProductMz"}}) {
        if (iColumn < 0) {
            // Gathers all missing names so that one message lists them; the peptide goes by
            // "PeptideSequence", whichever of its four headings was hoped for.
            strMissing += (strMissing.empty() ? "\"" : ", \"") + std::string(pName) + "\"";
        }
    }
    if (!strMissing.empty()) {
        throw CAssayError("--library " + strPath + " line 1: the assay library has no column " + strMissing);
    }
    // With the highest used column at index 8 a row needs 9 fields. An optional column that is
    // absent counts as -1 and cannot raise the maximum. Fields beyond the last used column may be
    // missing.
    const std::size_t iNeeded = static_cast<std::size_t>(std::max({iPeptide, iCharge, iIntensity, iType, iNumber,
                                                                   iProductCharge, iLoss, iDecoy, iProductMz})) +
                                1;
    // Rows of a precursor need not be adjacent; they are gathered first.
    std::map<std::string, std::vector<CLibraryIon>> mapGathered;
    while (ReadTextLine(is, strLine)) {
        ++iLine;
        if (strLine.empty()) {
            continue;
        }
        SplitString(strLine, cSeparator, vFields);
        const std::string strWhere = "--library " + strPath + " line " + std::to_string(iLine);
        if (vFields.size() < iNeeded) {
            throw CAssayError(strWhere + ": the row has " + std::to_string(vFields.size()) + " fields, the header " +
                              std::to_string(vHeader.size()));
        }
        const auto Field = [&](int iColumn) -> const std::string& { return vFields[static_cast<std::size_t>(iColumn)]; };
        // Decoys and neutral losses are skipped before their numbers are parsed, so a bad number
        // in such a row is no error.
        if ((iDecoy >= 0 && Field(iDecoy) == "1") || (iLoss >= 0 && !Field(iLoss).empty() && Field(iLoss) != "noloss")) {
            continue;
        }
        CLibraryIon ion;
        int iPrecursorCharge = 0;
        std::string strCanonical;
        // The type must be one letter because the character taken from it below is the whole
        // comparison.
        if (Field(iType).size() != 1 || !ParseInt(Field(iNumber), ion.m_iNumber) ||
            !ParseInt(Field(iProductCharge), ion.m_iCharge) || !ParseInt(Field(iCharge), iPrecursorCharge) ||
            !ParseDouble(Field(iIntensity), ion.m_dIntensity) || !ParseDouble(Field(iProductMz), ion.m_dMz)) {
            throw CAssayError(strWhere + ": a charge, fragment number, m/z or intensity is not a number");
        }
        if (!CanonicalPeptide(Field(iPeptide), strCanonical)) {
            throw CAssayError(strWhere + ": the peptide " + Field(iPeptide) + " cannot be read");
        }
        ion.m_cType = Field(iType)[0];
        // Rows of other ion types are dropped here, after the checks, so their numbers and peptide
        // must still be readable.
        if (ion.m_cType == 'b' || ion.m_cType == 'y') {
            mapGathered[Key(strCanonical, iPrecursorCharge)].push_back(ion);
        }
    }
    // Each key is handed over once, with the ions of all its rows.
    for (auto& [strKey, vIons] : mapGathered) {
        AddPrecursor(strKey, std::move(vIons));
    }
}

// An entry runs from its "Name:" line to the next one. The lines in between fill strSequence,
// iCharge, strMods and vIons, and Finish stores them once the next entry or the end of the file
// shows that it is complete. Header lines with other keys are passed over.
void CSpectralLibrary::ReadMsp(std::istream& is, const std::string& strPath)
{
    std::string strLine;
    long long iLine = 0;
    std::string strSequence;
    int iCharge = 0;
    std::string strMods;
    std::vector<CLibraryIon> vIons;
    int iPeaksLeft = 0;
    const auto Finish = [&]() {
        // An empty sequence means that no entry is open, as at the first "Name:" line.
        if (strSequence.empty()) {
            return;
        }
        // "Mods=2/7,C,Carbamidomethyl/10,M,Oxidation": a count, then position (0-based, -1 the N
        // terminus), residue and name of each.
        std::vector<std::string> vTags(strSequence.size() + 1);
        const std::vector<std::string> vParts = SplitString(strMods, '/');
        // Part 0 is the count and is passed over. vTags[0] belongs to the N terminus and vTags[i +
        // 1] to residue i: on "ACDMK", "2/1,C,Carbamidomethyl/3,M,Oxidation" fills tags 2 and 4
        // and gives "AC[CAM]DM[Oxidation]K".
        for (std::size_t i = 1; i < vParts.size(); ++i) {
            const std::vector<std::string> vMod = SplitString(vParts[i], ',');
            int iPosition = 0;
            if (vMod.size() < 3 || !ParseInt(vMod[0], iPosition) || iPosition < -1 ||
                iPosition >= static_cast<int>(strSequence.size())) {
                throw CAssayError("--library " + strPath + ": the modifications " + strMods + " of " + strSequence +
                                  " cannot be read");
            }
            std::string& strTag = vTags[static_cast<std::size_t>(iPosition + 1)];
            // Appended, not assigned, so two modifications at one position are both kept.
            strTag += vMod[1] == "C" && vMod[2] == "Carbamidomethyl" ? "[CAM]" : "[" + vMod[2] + "]";
        }
        std::string strCanonical = vTags[0];
        for (std::size_t i = 0; i < strSequence.size(); ++i) {
            strCanonical += strSequence[i];
            strCanonical += vTags[i + 1];
        }
        AddPrecursor(Key(strCanonical, iCharge), std::move(vIons));
        // A moved-from vector has no specified content; clearing it gives the next entry an empty
        // start.
        vIons.clear();
        strSequence.clear();
    };
    while (ReadTextLine(is, strLine)) {
        ++iLine;
        const std::string strWhere = "--library " + strPath + " line " + std::to_string(iLine);
        // Peak lines are counted off before any key is looked for, so a line inside the announced
        // block is always read as a peak, even a blank one, which then fails.
        if (iPeaksLeft > 0) {
            --iPeaksLeft;
            // "m/z<tab>intensity<tab>"annotations"": every plain b/y annotation of the peak counts.
            const std::size_t iTab1 = strLine.find_first_of("\t ");
            const std::size_t iTab2 = iTab1 == std::string::npos ? iTab1 : strLine.find_first_of("\t ", iTab1 + 1);
            double dMz = 0.0;
            double dIntensity = 0.0;
            if (iTab1 == std::string::npos || !ParseDouble(std::string_view(strLine).substr(0, iTab1), dMz) ||
                !ParseDouble(std::string_view(strLine).substr(
                                 iTab1 + 1, (iTab2 == std::string::npos ? strLine.size() : iTab2) - iTab1 - 1),
                             dIntensity)) {
                throw CAssayError(strWhere + ": a peak needs an m/z and an intensity");
            }
            // A peak without annotation names no ion and adds nothing.
            if (iTab2 == std::string::npos) {
                continue;
            }
            std::string strAnnotations = strLine.substr(iTab2 + 1);
            std::erase(strAnnotations, '"');
            // Text after the first blank is not part of the ion list.
            const std::size_t iSpace = strAnnotations.find(' ');
            if (iSpace != std::string::npos) {
                strAnnotations.resize(iSpace);
            }
            for (const std::string& strAnnotation : SplitString(strAnnotations, ',')) {
                CLibraryIon ion;
                // "y7^2/0.01" is parsed up to the slash; without a slash find gives npos and the
                // whole annotation is taken. Ions that share a peak each get its m/z and full
                // intensity.
                if (ParseIonAnnotation(std::string_view(strAnnotation).substr(0, strAnnotation.find('/')), ion)) {
                    ion.m_dMz = dMz;
                    ion.m_dIntensity = dIntensity;
                    vIons.push_back(ion);
                }
            }
            continue;
        }
        // The text after "Key:", without the blanks around it.
        const auto Value = [&](std::size_t iKeyLength) {
            // The result is a view into strLine and holds until the next line is read.
            std::string_view strValue = std::string_view(strLine).substr(iKeyLength);
            while (!strValue.empty() && (strValue.front() == ' ' || strValue.front() == '\t')) {
                strValue.remove_prefix(1);
            }
            while (!strValue.empty() && (strValue.back() == ' ' || strValue.back() == '\t')) {
                strValue.remove_suffix(1);
            }
            return strValue;
        };
        if (strLine.rfind("Name:", 0) == 0) {
            Finish();
            // Finish returns early when no entry is open, so ions read before the first name are
            // dropped here.
            vIons.clear();
            // "PEPTIDEK/2", in some libraries followed by "_..." notes.
            const std::string_view strName = Value(5);
            const std::size_t iSlash = strName.find('/');
            const std::string_view strCharge =
                iSlash == std::string_view::npos ? std::string_view() : strName.substr(iSlash + 1);
            // Checks for an empty sequence and a missing slash before the charge. "PEPTIDEK/2_1"
            // gives charge 2, as the text is cut at the first underscore or blank.
            if (iSlash == 0 || iSlash == std::string_view::npos ||
                !ParseInt(strCharge.substr(0, strCharge.find_first_of("_ ")), iCharge) || iCharge < 1) {
                throw CAssayError(strWhere + ": the name " + std::string(strName) + " is not PEPTIDE/charge");
            }
            strSequence = strName.substr(0, iSlash);
            // A count of 0 leaves the peptide unmodified unless a comment line brings its own
            // list.
            strMods = "0";
        } else if (strLine.rfind("Comment:", 0) == 0) {
            // The leading blank keeps a longer key that ends in "Mods=" from matching. The 6 is
            // the length of " Mods=", and the value runs to the next blank or the end of the line.
            const std::size_t iMods = strLine.find(" Mods=");
            if (iMods != std::string::npos) {
                const std::size_t iEnd = strLine.find(' ', iMods + 6);
                strMods = strLine.substr(iMods + 6, iEnd == std::string::npos ? std::string::npos : iEnd - iMods - 6);
            }
        } else if (strLine.rfind("Num peaks:", 0) == 0 || strLine.rfind("Num Peaks:", 0) == 0) {
            // Both spellings of the key are 10 characters long. A count of 0 makes the next line a
            // header line again.
            if (!ParseInt(Value(10), iPeaksLeft) || iPeaksLeft < 0) {
                throw CAssayError(strWhere + ": the number of peaks is not a number");
            }
        }
    }
    // The last entry has no name line after it to store it.
    Finish();
}

namespace {

// A zlib-packed array of iValues big-endian values of iWidth bytes (8: double, 4: float).
bool UnpackArray(const void* pData, int iBytes, int iEncodedBytes, int iWidth, std::vector<double>& vValues)
{
    vValues.clear();
    // iEncodedBytes is the size after unpacking, such as 24 for three doubles, and must be a whole
    // number of values. Empty arrays are refused as well.
    if (iEncodedBytes <= 0 || iEncodedBytes % iWidth != 0 || iBytes <= 0) {
        return false;
    }
    std::vector<unsigned char> vRaw(static_cast<std::size_t>(iEncodedBytes));
    uLongf iRawBytes = static_cast<uLongf>(vRaw.size());
    // uncompress sets iRawBytes to the bytes it really wrote; fewer than announced would leave
    // zeros at the end that look like values.
    if (uncompress(vRaw.data(), &iRawBytes, static_cast<const Bytef*>(pData), static_cast<uLong>(iBytes)) != Z_OK ||
        iRawBytes != vRaw.size()) {
        return false;
    }
    // Shifting the bytes in from the most significant down gives the same number on any host byte
    // order: 0x40 0x59 and six zero bytes make the double 100.0.
    for (std::size_t i = 0; i < vRaw.size(); i += static_cast<std::size_t>(iWidth)) {
        std::uint64_t iBits = 0;
        for (int k = 0; k < iWidth; ++k) {
            iBits = (iBits << 8) | vRaw[i + static_cast<std::size_t>(k)];
        }
        if (iWidth == 8) {
            vValues.push_back(std::bit_cast<double>(iBits));
        } else {
            // Four bytes fill just the low 32 bits, so the narrowing cast loses nothing.
            vValues.push_back(static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(iBits))));
        }
    }
    return true;
}

// The plain sequence of a canonical peptide and whether each C carries carbamidomethyl; false when
// it holds another modification.
bool PlainWithCarbamidomethyl(const std::string& strCanonical, std::string& strPlain, std::vector<bool>& vCam)
{
    strPlain.clear();
    vCam.clear();
    for (std::size_t i = 0; i < strCanonical.size(); ++i) {
        // vCam has an entry for each residue, so back() is the one before the tag. The emptiness
        // test keeps back() off an empty vector; a tag at the very start falls to the next branch
        // and is refused.
        if (strCanonical.compare(i, 5, "[CAM]") == 0 && !strPlain.empty()) {
            vCam.back() = true;
            // The loop's own increment makes up the fifth character of the tag.
            i += 4;
        } else if (strCanonical[i] == '[') {
            return false;
        } else {
            strPlain += strCanonical[i];
            vCam.push_back(false);
        }
    }
    return true;
}

// Owns the connection and its statement, so that the exceptions thrown while reading release both.
// It must not be copied, as both copies would release the same handles.
class CSqlite {
public:
    ~CSqlite()
    {
        // The statement goes first, because sqlite3_close refuses a connection with an unfinalized
        // statement. Both calls accept null, which covers a failed open or prepare.
        sqlite3_finalize(m_pStatement);
        sqlite3_close(m_pDb);
    }
    sqlite3* m_pDb = nullptr;
    sqlite3_stmt* m_pStatement = nullptr;
};

} // namespace

// Computes the m/z of every b and y ion at charges 1 and 2 and looks for a peak near it. Entries
// with modifications other than carbamidomethyl, or with a residue outside the standard ones, are
// skipped, since their masses cannot be computed from the table; a broken peak array still stops
// the load, as it is unpacked first.
void CSpectralLibrary::ReadDlib(const std::string& strPath, const CResidueMasses& masses)
{
    CSqlite db;
    if (sqlite3_open_v2(strPath.c_str(), &db.m_pDb, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db.m_pDb,
                           "SELECT PeptideModSeq, PrecursorCharge, MassEncodedLength, MassArray, IntensityEncodedLength, "
                           "IntensityArray FROM entries",
                           -1, &db.m_pStatement, nullptr) != SQLITE_OK) {
        throw CAssayError("--library " + strPath + ": not a DLIB library (" +
                          (db.m_pDb != nullptr ? sqlite3_errmsg(db.m_pDb) : "cannot open") + ")");
    }
    std::vector<double> vMz;
    std::vector<double> vIntensity;
    std::string strCanonical;
    std::string strPlain;
    std::vector<bool> vCam;
    long long iRow = 0;
    int iStatus = 0;
    while ((iStatus = sqlite3_step(db.m_pStatement)) == SQLITE_ROW) {
        ++iRow;
        // SQLite may free this text at the next step, so it is copied at once. A null sequence
        // becomes an empty one, which CanonicalPeptide refuses, and the entry is skipped.
        const unsigned char* pSequence = sqlite3_column_text(db.m_pStatement, 0);
        const int iCharge = sqlite3_column_int(db.m_pStatement, 1);
        const std::string strSequence = pSequence != nullptr ? reinterpret_cast<const char*>(pSequence) : "";
        if (!UnpackArray(sqlite3_column_blob(db.m_pStatement, 3), sqlite3_column_bytes(db.m_pStatement, 3),
                         sqlite3_column_int(db.m_pStatement, 2), 8, vMz) ||
            !UnpackArray(sqlite3_column_blob(db.m_pStatement, 5), sqlite3_column_bytes(db.m_pStatement, 5),
                         sqlite3_column_int(db.m_pStatement, 4), 4, vIntensity) ||
            vMz.size() != vIntensity.size()) {
            throw CAssayError("--library " + strPath + " entry " + std::to_string(iRow) + " (" + strSequence +
                              "): its peak arrays cannot be unpacked");
        }
        if (!CanonicalPeptide(strSequence, strCanonical) || !PlainWithCarbamidomethyl(strCanonical, strPlain, vCam) ||
            !std::all_of(strPlain.begin(), strPlain.end(), IsStandardResidue)) {
            continue;
        }
        // The residues' masses from each end.
        const std::size_t n = strPlain.size();
        // vPrefix[i] is the mass of the first i residues, so any stretch is one subtraction: y2 of
        // a 5-residue peptide is vPrefix[5] - vPrefix[3] plus water.
        std::vector<double> vPrefix(n + 1, 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            vPrefix[i + 1] = vPrefix[i] + masses.Residue(strPlain[i]) + (vCam[i] ? masses.Carbamidomethyl() : 0.0);
        }
        std::vector<CLibraryIon> vIons;
        // Stops at n - 1, as an ion of all n residues would be no fragment; a single residue
        // yields none.
        for (std::size_t iNumber = 1; iNumber < n; ++iNumber) {
            for (const char cType : {'b', 'y'}) {
                const double dNeutral = cType == 'b' ? vPrefix[iNumber] : vPrefix[n] - vPrefix[n - iNumber] + masses.Water();
                for (int iIonCharge = 1; iIonCharge <= 2; ++iIonCharge) {
                    const double dMz = (dNeutral + iIonCharge * masses.Proton()) / iIonCharge;
                    // 20 ppm, but at least 0.02: at m/z 500 the floor holds, from 1000 up the
                    // relative part takes over, giving 0.03 at 1500.
                    const double dTolerance = std::max(0.02, dMz * 20e-6);
                    double dBest = -1.0;
                    for (std::size_t k = 0; k < vMz.size(); ++k) {
                        // The most intense peak in the tolerance wins, not the nearest, and one
                        // peak may serve several ions.
                        if (std::abs(vMz[k] - dMz) <= dTolerance && vIntensity[k] > dBest) {
                            dBest = vIntensity[k];
                        }
                    }
                    // Drops both an ion without a peak, still at -1, and one whose peaks have no
                    // intensity. The ion stored carries the computed m/z, not the peak's.
                    if (dBest > 0.0) {
                        vIons.push_back({cType, static_cast<int>(iNumber), iIonCharge, dMz, dBest});
                    }
                }
            }
        }
        AddPrecursor(Key(strCanonical, iCharge), std::move(vIons));
    }
    // The loop also ends on a read error, so any status but SQLITE_DONE throws rather than pass
    // off the entries read so far as the whole library.
    if (iStatus != SQLITE_DONE) {
        throw CAssayError("--library " + strPath + ": reading its entries failed (" + sqlite3_errmsg(db.m_pDb) + ")");
    }
}

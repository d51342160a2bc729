#include "assay/SpectralLibrary.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>

#include "assay/AssayRules.h"
#include "common/Text.h"

namespace {

// Whether a modification's text names carbamidomethyl (Unimod 4) in one of the usual notations: the
// Unimod accession or name, the added mass (+57.02...) or the modified residue's mass (160.03 for C).
bool IsCarbamidomethyl(std::string_view strText)
{
    std::string strLower(strText);
    std::transform(strLower.begin(), strLower.end(), strLower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (strLower == "unimod:4" || strLower.rfind("carbamidomethyl", 0) == 0 || strLower == "cam") {
        return true;
    }
    const std::string_view strNumber = strLower[0] == '+' ? std::string_view(strLower).substr(1) : std::string_view(strLower);
    double d = 0.0;
    const auto result = std::from_chars(strNumber.data(), strNumber.data() + strNumber.size(), d);
    if (result.ec != std::errc() || result.ptr != strNumber.data() + strNumber.size()) {
        return false;
    }
    return std::abs(d - 57.021464) < 0.01 || std::abs(d - 160.030649) < 0.01 || std::abs(d - 160.0) < 0.5;
}

// An ion annotation as "y7", "y7^2" or "b3"; false for a neutral loss, an isotope peak, an internal
// or unknown ion.
bool ParseIonAnnotation(std::string_view strText, CLibraryIon& ion)
{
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

bool ParseDouble(std::string_view strText, double& d)
{
    const auto result = std::from_chars(strText.data(), strText.data() + strText.size(), d);
    return result.ec == std::errc() && result.ptr == strText.data() + strText.size();
}

bool ParseInt(std::string_view strText, int& i)
{
    const auto result = std::from_chars(strText.data(), strText.data() + strText.size(), i);
    return result.ec == std::errc() && result.ptr == strText.data() + strText.size();
}

std::string Key(const std::string& strCanonical, int iCharge)
{
    return strCanonical + "/" + std::to_string(iCharge);
}

// Most intense first; an ion given twice keeps its larger intensity.
void SortIons(std::vector<CLibraryIon>& vIons)
{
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

bool CanonicalPeptide(std::string_view strModified, std::string& strCanonical)
{
    strCanonical.clear();
    while (!strModified.empty() && strModified.front() == '_') {
        strModified.remove_prefix(1);
    }
    while (!strModified.empty() && strModified.back() == '_') {
        strModified.remove_suffix(1);
    }
    char cLast = ' ';
    for (std::size_t i = 0; i < strModified.size(); ++i) {
        const char c = strModified[i];
        if (c == '[' || c == '(') {
            const char cClose = c == '[' ? ']' : ')';
            // Brackets may nest: "[Carbamidomethyl (C)]".
            int iDepth = 0;
            std::size_t j = i;
            for (; j < strModified.size(); ++j) {
                iDepth += strModified[j] == c;
                iDepth -= strModified[j] == cClose;
                if (iDepth == 0) {
                    break;
                }
            }
            if (j == strModified.size()) {
                return false;
            }
            const std::string_view strText = strModified.substr(i + 1, j - i - 1);
            strCanonical += cLast == 'C' && IsCarbamidomethyl(strText) ? "[CAM]" : "[" + std::string(strText) + "]";
            cLast = ' ';
            i = j;
        } else if (c >= 'A' && c <= 'Z') {
            strCanonical += c;
            cLast = c;
        } else if (c >= 'a' && c <= 'z' && i + 1 < strModified.size() && strModified[i + 1] == '[') {
            // "n[43]": a terminal modification written before its bracket.
            cLast = ' ';
        } else if (c != '.' && c != '-') {
            return false;
        }
    }
    return !strCanonical.empty();
}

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

CSpectralLibrary CSpectralLibrary::Load(const std::string& strPath)
{
    std::ifstream ifs;
    if (!OpenInputFile(ifs, strPath)) {
        throw CAssayError("--library: cannot open " + strPath);
    }
    CSpectralLibrary library;
    std::string strLower = strPath;
    std::transform(strLower.begin(), strLower.end(), strLower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (strLower.size() >= 4 && strLower.compare(strLower.size() - 4, 4, ".msp") == 0) {
        library.ReadMsp(ifs, strPath);
    } else {
        library.ReadTsv(ifs, strPath);
    }
    if (library.Empty()) {
        throw CAssayError("--library " + strPath + " holds no precursor with b or y ions");
    }
    return library;
}

void CSpectralLibrary::AddPrecursor(const std::string& strKey, std::vector<CLibraryIon> vIons)
{
    SortIons(vIons);
    m_mapIons.try_emplace(strKey, std::move(vIons));
}

const std::vector<CLibraryIon>* CSpectralLibrary::Find(const std::string& strCanonical, int iCharge) const
{
    const auto it = m_mapIons.find(Key(strCanonical, iCharge));
    return it == m_mapIons.end() ? nullptr : &it->second;
}

void CSpectralLibrary::ReadTsv(std::istream& is, const std::string& strPath)
{
    std::string strLine;
    std::vector<std::string> vFields;
    long long iLine = 0;
    if (!ReadTextLine(is, strLine)) {
        throw CAssayError("--library " + strPath + " is empty");
    }
    ++iLine;
    const char cSeparator = strLine.find('\t') == std::string::npos && strLine.find(',') != std::string::npos ? ',' : '\t';
    std::vector<std::string> vHeader;
    SplitString(strLine, cSeparator, vHeader);
    const int iPeptide =
        FindColumn(vHeader, {"ModifiedPeptideSequence", "ModifiedPeptide", "FullUniModPeptideName", "PeptideSequence"});
    const int iCharge = FindColumn(vHeader, {"PrecursorCharge"});
    const int iIntensity = FindColumn(vHeader, {"LibraryIntensity"});
    const int iType = FindColumn(vHeader, {"FragmentType"});
    const int iNumber = FindColumn(vHeader, {"FragmentSeriesNumber"});
    const int iProductCharge = FindColumn(vHeader, {"ProductCharge", "FragmentCharge"});
    const int iLoss = FindColumn(vHeader, {"FragmentLossType"});
    const int iDecoy = FindColumn(vHeader, {"Decoy", "decoy"});
    const int iProductMz = FindColumn(vHeader, {"ProductMz"});
    std::string strMissing;
    for (const auto& [iColumn, pName] : {std::pair{iPeptide, "PeptideSequence"}, {iCharge, "PrecursorCharge"},
                                         {iIntensity, "LibraryIntensity"}, {iType, "FragmentType"},
                                         {iNumber, "FragmentSeriesNumber"}, {iProductCharge, "ProductCharge"},
                                         {iProductMz, "ProductMz"}}) {
        if (iColumn < 0) {
            strMissing += (strMissing.empty() ? "\"" : ", \"") + std::string(pName) + "\"";
        }
    }
    if (!strMissing.empty()) {
        throw CAssayError("--library " + strPath + " line 1: the assay library has no column " + strMissing);
    }
    const std::size_t iNeeded =
        static_cast<std::size_t>(std::max({iPeptide, iCharge, iIntensity, iType, iNumber, iProductCharge, iLoss, iDecoy,
                                           iProductMz})) + 1;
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
        if ((iDecoy >= 0 && Field(iDecoy) == "1") ||
            (iLoss >= 0 && !Field(iLoss).empty() && Field(iLoss) != "noloss")) {
            continue;
        }
        CLibraryIon ion;
        int iPrecursorCharge = 0;
        std::string strCanonical;
        if (Field(iType).size() != 1 || !ParseInt(Field(iNumber), ion.m_iNumber) ||
            !ParseInt(Field(iProductCharge), ion.m_iCharge) || !ParseInt(Field(iCharge), iPrecursorCharge) ||
            !ParseDouble(Field(iIntensity), ion.m_dIntensity) || !ParseDouble(Field(iProductMz), ion.m_dMz)) {
            throw CAssayError(strWhere + ": a charge, fragment number, m/z or intensity is not a number");
        }
        if (!CanonicalPeptide(Field(iPeptide), strCanonical)) {
            throw CAssayError(strWhere + ": the peptide " + Field(iPeptide) + " cannot be read");
        }
        ion.m_cType = Field(iType)[0];
        if (ion.m_cType == 'b' || ion.m_cType == 'y') {
            mapGathered[Key(strCanonical, iPrecursorCharge)].push_back(ion);
        }
    }
    for (auto& [strKey, vIons] : mapGathered) {
        AddPrecursor(strKey, std::move(vIons));
    }
}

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
        if (strSequence.empty()) {
            return;
        }
        // "Mods=2/7,C,Carbamidomethyl/10,M,Oxidation": a count, then position (0-based, -1 the N
        // terminus), residue and name of each.
        std::vector<std::string> vTags(strSequence.size() + 1);
        const std::vector<std::string> vParts = SplitString(strMods, '/');
        for (std::size_t i = 1; i < vParts.size(); ++i) {
            const std::vector<std::string> vMod = SplitString(vParts[i], ',');
            int iPosition = 0;
            if (vMod.size() < 3 || !ParseInt(vMod[0], iPosition) || iPosition < -1 ||
                iPosition >= static_cast<int>(strSequence.size())) {
                throw CAssayError("--library " + strPath + ": the modifications " + strMods + " of " + strSequence +
                                  " cannot be read");
            }
            std::string& strTag = vTags[static_cast<std::size_t>(iPosition + 1)];
            strTag += vMod[1] == "C" && vMod[2] == "Carbamidomethyl" ? "[CAM]" : "[" + vMod[2] + "]";
        }
        std::string strCanonical = vTags[0];
        for (std::size_t i = 0; i < strSequence.size(); ++i) {
            strCanonical += strSequence[i];
            strCanonical += vTags[i + 1];
        }
        AddPrecursor(Key(strCanonical, iCharge), std::move(vIons));
        vIons.clear();
        strSequence.clear();
    };
    while (ReadTextLine(is, strLine)) {
        ++iLine;
        const std::string strWhere = "--library " + strPath + " line " + std::to_string(iLine);
        if (iPeaksLeft > 0) {
            --iPeaksLeft;
            // "m/z<tab>intensity<tab>"annotations"": every plain b/y annotation of the peak counts.
            const std::size_t iTab1 = strLine.find_first_of("\t ");
            const std::size_t iTab2 = iTab1 == std::string::npos ? iTab1 : strLine.find_first_of("\t ", iTab1 + 1);
            double dMz = 0.0;
            double dIntensity = 0.0;
            if (iTab1 == std::string::npos ||
                !ParseDouble(std::string_view(strLine).substr(0, iTab1), dMz) ||
                !ParseDouble(std::string_view(strLine).substr(iTab1 + 1, (iTab2 == std::string::npos ? strLine.size() : iTab2) -
                                                                             iTab1 - 1),
                             dIntensity)) {
                throw CAssayError(strWhere + ": a peak needs an m/z and an intensity");
            }
            if (iTab2 == std::string::npos) {
                continue;
            }
            std::string strAnnotations = strLine.substr(iTab2 + 1);
            std::erase(strAnnotations, '"');
            const std::size_t iSpace = strAnnotations.find(' ');
            if (iSpace != std::string::npos) {
                strAnnotations.resize(iSpace);
            }
            for (const std::string& strAnnotation : SplitString(strAnnotations, ',')) {
                CLibraryIon ion;
                if (ParseIonAnnotation(std::string_view(strAnnotation).substr(0, strAnnotation.find('/')), ion)) {
                    ion.m_dMz = dMz;
                    ion.m_dIntensity = dIntensity;
                    vIons.push_back(ion);
                }
            }
            continue;
        }
        if (strLine.rfind("Name:", 0) == 0) {
            Finish();
            std::string strName = strLine.substr(5);
            strName.erase(0, strName.find_first_not_of(' '));
            const std::size_t iSlash = strName.find('/');
            if (iSlash == std::string::npos || !ParseInt(std::string_view(strName).substr(iSlash + 1,
                                                         strName.find_first_of("_ ", iSlash) == std::string::npos
                                                             ? std::string::npos
                                                             : strName.find_first_of("_ ", iSlash) - iSlash - 1),
                                                         iCharge)) {
                throw CAssayError(strWhere + ": the name " + strName + " is not PEPTIDE/charge");
            }
            strSequence = strName.substr(0, iSlash);
            strMods = "0";
        } else if (strLine.rfind("Comment:", 0) == 0) {
            const std::size_t iMods = strLine.find(" Mods=");
            if (iMods != std::string::npos) {
                strMods = strLine.substr(iMods + 6, strLine.find(' ', iMods + 6) - iMods - 6);
            }
        } else if (strLine.rfind("Num peaks:", 0) == 0 || strLine.rfind("Num Peaks:", 0) == 0) {
            if (!ParseInt(std::string_view(strLine).substr(strLine.find_first_not_of(' ', 10)), iPeaksLeft) ||
                iPeaksLeft < 0) {
                throw CAssayError(strWhere + ": the number of peaks is not a number");
            }
        }
    }
    Finish();
}

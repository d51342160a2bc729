/*
 * Checks the text of a FASTA file before its proteins are used. CheckFastaText first walks the
 * lines, gathering one CEntry per header with its joined sequence, and stops at the first
 * character that is no letter. It then compares the entries by identifier and turns lower case,
 * repeats and unusual letters into warnings. The text itself is not changed: UpperCaseSequences
 * does the conversion the warning speaks of, on proteins that are already read.
 */
#include "input/FastaCheck.h"
#include "input/Protein.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <unordered_map>

namespace {

// One header line with the sequence lines below it, joined. The header's line number is kept
// because repeats are found only after the whole text has been read.
struct CEntry {
    std::string m_strIdentifier;
    size_t m_iHeaderLine = 0;
    std::string m_strSequence;
    // The first letter outside the twenty amino acids: its position in the sequence (1-based) and line.
    char m_cOddLetter = 0;
    // Stays 0, like the letter and its line, while no such letter has been met.
    size_t m_iOddPosition = 0;
    size_t m_iOddLine = 0;
    bool m_bLowerCase = false;
};

// Looks the letter up in a table built once, on the first call. Only upper-case letters are in it,
// so callers convert a lower-case letter first. The cast to unsigned char keeps bytes from 0x80 up
// from becoming negative indices.
bool IsAminoAcid(char c)
{
    static const std::array<bool, 256> s_vIs = [] {
        std::array<bool, 256> v{};
        for (const char* p = "ACDEFGHIKLMNPQRSTVWY"; *p != '\0'; ++p) {
            v[static_cast<unsigned char>(*p)] = true;
        }
        return v;
    }();
    return s_vIs[static_cast<unsigned char>(c)];
}

// Plain ASCII ranges, so the answer does not depend on the locale.
bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string Place(const std::string& strPath, size_t iLine)
{
    return strPath + " line " + std::to_string(iLine);
}

// Makes a character readable in a message: a visible one stands in quotes, while a space, a
// control character or a byte beyond ASCII is given by its value, so a tab reads byte 0x09.
std::string Shown(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x21 && u < 0x7f) {
        return std::string("\"") + c + "\"";
    }
    static const char* const kHex = "0123456789ABCDEF";
    // The high four bits give the first digit and the low four the second.
    return std::string("byte 0x") + kHex[u >> 4] + kHex[u & 15];
}

// Equal but for the case of the letters.
bool SameResidues(std::string_view str1, std::string_view str2)
{
    return str1.size() == str2.size() && std::equal(str1.begin(), str1.end(), str2.begin(), [](char c1, char c2) {
               return std::toupper(static_cast<unsigned char>(c1)) == std::toupper(static_cast<unsigned char>(c2));
           });
}

} // namespace

void UpperCaseSequences(std::vector<CProtein>& vProteins)
{
    for (CProtein& protein : vProteins) {
        for (char& c : protein.m_strSequence) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
    }
}

// Errors end the check with false and a message in strError; warnings gather in check, which is
// reset first so that nothing from an earlier call remains.
bool CheckFastaText(std::string_view strText, const std::string& strPath, const CIdentifierRule& rule, CFastaCheck& check,
                    std::string& strError)
{
    check = CFastaCheck();
    std::vector<CEntry> vEntries;
    size_t iLine = 0;
    size_t iPos = 0;
    while (iPos < strText.size()) {
        size_t iEnd = strText.find('\n', iPos);
        if (iEnd == std::string_view::npos) {
            iEnd = strText.size();
        }
        std::string_view strLine = strText.substr(iPos, iEnd - iPos);
        // After a last line without a line feed this is one past the end of the text, which ends
        // the loop.
        iPos = iEnd + 1;
        ++iLine;
        if (!strLine.empty() && strLine.back() == '\r') {
            strLine.remove_suffix(1);
        }
        if (!strLine.empty() && strLine.front() == '>') {
            CEntry& entry = vEntries.emplace_back();
            entry.m_iHeaderLine = iLine;
            // The rule sees the header as the reader gives it, with its line feed.
            if (rule.Search(std::string(strLine) + "\n", entry.m_strIdentifier) != CIdentifierRule::ESearch::Found) {
                // A header the rule finds nothing in is known by its whole text after ">", so
                // messages can still name it and repeats of it are still noticed.
                entry.m_strIdentifier = std::string(strLine.substr(1));
            }
            continue;
        }
        if (strLine.empty()) {
            continue;
        }
        if (vEntries.empty()) {
            strError = Place(strPath, iLine) + ": a sequence line before the first header line (\">...\")";
            return false;
        }
        CEntry& entry = vEntries.back();
        for (size_t i = 0; i < strLine.size(); ++i) {
            const char c = strLine[i];
            // The sequence is extended only after this loop, so its size counts the residues of
            // the earlier lines: with 60 of them read, index 4 of this line is position 65.
            const size_t iPosition = entry.m_strSequence.size() + i + 1;
            if (!IsLetter(c)) {
                strError =
                    Place(strPath, iLine) + ": protein " + entry.m_strIdentifier + " holds " + Shown(c) + " at position " +
                    std::to_string(iPosition) +
                    ", which is not a residue letter (a stop \"*\", a gap \"-\" or a digit has no place in a sequence)";
                return false;
            }
            if (c >= 'a' && c <= 'z') {
                // A soft-masked file writes some residues in lower case: they are read as upper case.
                entry.m_bLowerCase = true;
                // A lower-case amino acid is done here; a lower-case letter such as x, whose upper
                // case is none of the twenty either, goes on to be recorded below.
                if (IsAminoAcid(static_cast<char>(c - 'a' + 'A'))) {
                    continue;
                }
            }
            // Only the first such letter of an entry is kept, so a protein with a long run of X
            // gives one warning, not one for each residue.
            if (!IsAminoAcid(c) && entry.m_cOddLetter == 0) {
                entry.m_cOddLetter = c;
                entry.m_iOddPosition = iPosition;
                entry.m_iOddLine = iLine;
            }
        }
        entry.m_strSequence.append(strLine);
    }
    if (vEntries.empty()) {
        strError = strPath + " holds no FASTA entry (no line starts with \">\")";
        return false;
    }
    // Counts proteins, not residues, for a single warning over the whole file.
    const size_t iLowerCase = static_cast<size_t>(
        std::count_if(vEntries.begin(), vEntries.end(), [](const CEntry& entry) { return entry.m_bLowerCase; }));
    if (iLowerCase > 0) {
        check.m_vWarnings.push_back(strPath + ": " + std::to_string(iLowerCase) + " of " + std::to_string(vEntries.size()) +
                                    " proteins hold lower-case residues (a soft-masked file?); they are read as upper case");
    }
    // The keys are views into the entries' own strings, so vEntries must not grow or change while
    // this map is in use.
    std::unordered_map<std::string_view, size_t> mapFirst;
    for (size_t i = 0; i < vEntries.size(); ++i) {
        const CEntry& entry = vEntries[i];
        // An identifier already present leaves the map as it is, so each later copy is compared
        // with the first entry of that name.
        const auto [it, bNew] = mapFirst.emplace(entry.m_strIdentifier, i);
        if (!bNew) {
            const CEntry& first = vEntries[it->second];
            if (!SameResidues(first.m_strSequence, entry.m_strSequence)) {
                strError = strPath + ": the identifier " + entry.m_strIdentifier +
                           " names two different sequences, at line " + std::to_string(first.m_iHeaderLine) +
                           " and at line " + std::to_string(entry.m_iHeaderLine) + "; give each protein its own identifier";
                return false;
            }
            check.m_vWarnings.push_back(Place(strPath, entry.m_iHeaderLine) + ": protein " + entry.m_strIdentifier +
                                        " repeats the entry of line " + std::to_string(first.m_iHeaderLine) +
                                        " exactly; it is ranked once");
            check.m_vRepeatedIdentifiers.push_back(entry.m_strIdentifier);
            // A repeat skips the letter warning below, which its first entry has already given if
            // it applies.
            continue;
        }
        if (entry.m_cOddLetter != 0) {
            const char cUpper =
                entry.m_cOddLetter >= 'a' ? static_cast<char>(entry.m_cOddLetter - 'a' + 'A') : entry.m_cOddLetter;
            check.m_vWarnings.push_back(
                Place(strPath, entry.m_iOddLine) + ": protein " + entry.m_strIdentifier + " holds " +
                Shown(entry.m_cOddLetter) + " at position " + std::to_string(entry.m_iOddPosition) +
                (IsAminoAcid(cUpper) ? ", a lower-case residue" : ", not one of the twenty amino acids") +
                "; its peptides there are scored with the letter unknown to the models");
        }
    }
    return true;
}

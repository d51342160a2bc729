/*
 * Turns FASTA text into protein records, keeping either the entries whose identifier is a key of
 * the group map or, without a map, every entry. The public readers end in one loop, which gathers
 * a header line and its sequence lines and stores the entry once the next header or the end of the
 * stream shows that it is complete. The identifier cut out by the rule decides the map lookup, the
 * spectral count and the protein name. Unusable input throws a CError, while a database without
 * entries is only reported and leaves the list empty.
 */
#include "input/FastaReader.h"

#include <fstream>
#include <unordered_set>

#include "common/Error.h"
#include "common/Path.h"
#include "common/Text.h"
#include "input/Protein.h"

namespace {

// Why a header line gives no identifier, with the file and line, for standard error (the console
// keeps the run's own short text).
std::string NoIdentifierText(const CIdentifierRule& rule, const std::string& strHeader, const std::string& strPath,
                             size_t iLine)
{
    std::string strShown = strHeader;
    // ParseIdentifier hands over the header with its line feed, which would break the quoted line
    // in the message.
    if (!strShown.empty() && strShown.back() == '\n') {
        strShown.pop_back();
    }
    const std::string strWhere = strPath + " line " + std::to_string(iLine) + ": ";
    // A header of only ">" and blanks gets a message about the missing identifier instead of one
    // about the rule's pattern.
    if (strShown.find_first_not_of("> \t\r") == std::string::npos) {
        return "Error:\t" + strWhere + "the header line \"" + strShown +
               "\" is empty: every entry needs a protein identifier after the \">\".\n";
    }
    return "Error:\t" + strWhere + "IdentifierParsingRule \"" + rule.Pattern() + "\" does not match the header line \"" +
           strShown + "\": its group 1 must give the protein identifier of every header line.\n";
}

// The identifier is capture group 1 of the first match of the rule anywhere in the header line
// (leading ">" and line feed included); a rule without a group 1 gives an empty identifier.
std::string ParseIdentifier(const CIdentifierRule& rule, const std::string& strHeader, const std::string& strPath,
                            size_t iLine, CRunReporter& reporter)
{
    std::string strIdentifier;
    switch (rule.Search(strHeader, strIdentifier)) {
    case CIdentifierRule::ESearch::Found:
        break;
    case CIdentifierRule::ESearch::NotFound:
        reporter.Diagnostic(NoIdentifierText(rule, strHeader, strPath, iLine));
        throw CError("Error:\tCannot parse the fasta file by the regular expression.\n", EExitStatus::InputError);
    case CIdentifierRule::ESearch::TooComplex:
        throw CError("Error:\tThe parameter IdentifierParsingRule needs too much work on a header line.\n",
                     EExitStatus::InputError);
    }
    return strIdentifier;
}

// The reader of both forms: the entries of the groups of pGroups, or every entry when it is null.
void ReadFastaEntries(const CIdentifierRule& rule, std::istream& is, const std::string& strPath,
                      std::vector<CProtein>& vProteins, const CProteinGroupMap* pGroups, std::string* pMissing,
                      CRunReporter& reporter)
{
    vProteins.clear();
    std::string strLine;
    bool bLineFeed = false;
    bool bHaveLine = false;
    size_t iLine = 0;
    // Blank lines before the first header are skipped but still counted, so that iLine stays the
    // 1-based number of strLine in later messages.
    while ((bHaveLine = ReadTextLine(is, strLine, bLineFeed))) {
        ++iLine;
        if (!strLine.empty()) {
            break;
        }
    }
    if (!bHaveLine) {
        reporter.Report("Warning:\tThe protein sequence file " + strPath + " holds no entry.\n");
        reporter.Diagnostic(
            "Warning:\t" + strPath + " line " + std::to_string(iLine + 1) + ": " +
            (iLine == 0 ? std::string("the file is empty") : std::to_string(iLine) + " blank lines, then its end") +
            ". The protein database holds no entry, so no identified protein finds its sequence and "
            "every training set of this run comes out empty: check ProteinSequenceFilePath.\n");
        return;
    }
    if (strLine[0] != '>') {
        throw CError("Error:\tThe first non-empty line of " + strPath + " is not a FASTA header.\n",
                     EExitStatus::InputError);
    }

    std::string strHeader;
    std::string strIdentifier;
    std::string strSequence;
    // Takes strLine as the header of a new entry, so it has to run before the next read overwrites
    // strLine. The line feed is put back only if the file had one, because the rule searches the
    // line with it and the stored header keeps it.
    auto startEntry = [&](bool bHeaderLineFeed) {
        strHeader = strLine;
        if (bHeaderLineFeed) {
            strHeader += '\n';
        }
        strIdentifier = ParseIdentifier(rule, strHeader, strPath, iLine, reporter);
        strSequence.clear();
    };
    // Stores the entry gathered so far and must run before startEntry, which overwrites the
    // header, identifier and sequence. With a map, an identifier that is no key is noted in
    // pMissing and dropped; without one the spectral count stays 0. Entries that share an
    // identifier are each stored.
    auto finishEntry = [&]() {
        int iSpectralCount = 0;
        if (pGroups != nullptr) {
            const auto it = pGroups->find(strIdentifier);
            if (it == pGroups->end()) {
                if (pMissing != nullptr) {
                    pMissing->append(strIdentifier);
                    pMissing->push_back('\n');
                }
                return;
            }
            iSpectralCount = it->second;
        }
        CProtein& protein = vProteins.emplace_back();
        protein.m_strHeader = strHeader;
        protein.m_strProteinName = strIdentifier;
        protein.m_strSequence = strSequence;
        protein.m_iSpectralCount = iSpectralCount;
    };

    startEntry(bLineFeed);
    while (ReadTextLine(is, strLine, bLineFeed)) {
        ++iLine;
        // Only a ">" in the first column starts an entry. Any other line is appended as it stands,
        // so a sequence wrapped over several lines becomes one string and a blank line adds
        // nothing.
        if (!strLine.empty() && strLine[0] == '>') {
            finishEntry();
            startEntry(bLineFeed);
        } else {
            strSequence += strLine;
        }
    }
    // No header follows the last entry, so without this call its protein would be lost.
    finishEntry();
}

} // namespace

void ReadFastaStream(const CBasicParameters& basicParameters, std::istream& is, const std::string& strPath,
                     std::vector<CProtein>& vProteins, const CProteinGroupMap& mapGroups, std::string* pMissing,
                     CRunReporter& reporter)
{
    ReadFastaEntries(basicParameters.m_regIdentifierParsingRule, is, strPath, vProteins, &mapGroups, pMissing, reporter);
}

void ReadEveryFastaEntry(const CIdentifierRule& rule, std::istream& is, const std::string& strPath,
                         std::vector<CProtein>& vProteins, CRunReporter& reporter)
{
    ReadFastaEntries(rule, is, strPath, vProteins, nullptr, nullptr, reporter);
}

void ReadFastaFile(const CBasicParameters& basicParameters, std::vector<CProtein>& vProteins,
                   const CProteinGroupMap& mapGroups, std::string* pMissing, CRunReporter& reporter)
{
    const std::string& strPath = basicParameters.m_strProteinSequenceFilePath;
    std::ifstream ifs;
    if (!OpenInputFile(ifs, strPath)) {
        throw CError("Error:\t" + CannotOpenText(strPath) + "\n", EExitStatus::InputError);
    }
    ReadFastaStream(basicParameters, ifs, strPath, vProteins, mapGroups, pMissing, reporter);
}

std::vector<std::string> GroupsWithoutSequence(const std::vector<CProtein>& vProteins, const CProteinGroupMap& mapGroups)
{
    std::unordered_set<std::string> setNames;
    for (const CProtein& protein : vProteins) {
        setNames.insert(protein.m_strProteinName);
    }
    std::vector<std::string> vWithout;
    // Walking the std::map gives the accession order; the hash set only answers whether a name was
    // read.
    for (const auto& [strAccession, iSpectralCount] : mapGroups) {
        if (setNames.count(strAccession) == 0) {
            vWithout.push_back(strAccession);
        }
    }
    return vWithout;
}


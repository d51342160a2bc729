#pragma once
// A result table read whole into memory, from a plain file or from inside a zip archive (repositories
// often keep the search engine's tables zipped). The archive is read with libzip.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How much a zip member may unpack to: real peptide tables compress about ten times, so a member
// that unpacks to more than kMaxExpansion times its archive's size (at least kFloorBytes, at most
// kCeilingBytes) is refused as damaged or crafted before it fills the memory.
inline constexpr unsigned long long kMaxExpansion = 100;
inline constexpr unsigned long long kFloorBytes = 16ULL << 20;
inline constexpr unsigned long long kCeilingBytes = 2ULL << 30;
struct CArchiveLimit {
    unsigned long long m_iBytes;
    // The limit as a message says it, with where it comes from.
    std::string m_strText;
};
CArchiveLimit ArchiveLimit(unsigned long long iArchiveSize);

// Whether the bytes start like a zip archive ("PK\3\4", or "PK\5\6" for an empty one).
bool LooksLikeZip(std::string_view strStart);

// The member of a zip archive that holds the peptide table: the one file whose name, without its
// folders, is "peptides.txt" (any case); the resource forks a Mac adds under "__MACOSX/" do not
// count. Returns an empty text when there is none or more than one, with the reason.
std::string PeptideTableMember(const std::vector<std::string>& vMemberNames, std::string& strError);

// Reads the table at strPath: the file itself, or, when it is a zip archive, its peptide table.
// strShownName gets the name to use in messages ("archive.zip:folder/peptides.txt" for a member).
// A member is unpacked in bounded chunks whatever size the archive declares, up to ArchiveLimit, and
// its CRC-32 and size are checked: a damaged or crafted archive gives an error, never a part of a table.
bool ReadTableText(const std::string& strPath, std::string& strText, std::string& strShownName, std::string& strError);

// Every file of a zip archive (folders and the resource forks under "__MACOSX/" left out), in the
// archive's order, as ("archive.zip:member", text).
bool ReadZipMembers(const std::string& strPath, std::vector<std::pair<std::string, std::string>>& vMembers,
                    std::string& strError);

#pragma once
// A result table read whole into memory, from a plain file or from inside a zip archive (repositories
// often keep the search engine's tables zipped). The archive is read with libzip.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Whether the bytes start like a zip archive ("PK\3\4", or "PK\5\6" for an empty one).
bool LooksLikeZip(std::string_view strStart);

// The member of a zip archive that holds the peptide table: the one file whose name, without its
// folders, is "peptides.txt" (any case); the resource forks a Mac adds under "__MACOSX/" do not
// count. Returns an empty text when there is none or more than one, with the reason.
std::string PeptideTableMember(const std::vector<std::string>& vMemberNames, std::string& strError);

// Reads the table at strPath: the file itself, or, when it is a zip archive, its peptide table.
// strShownName gets the name to use in messages ("archive.zip:folder/peptides.txt" for a member).
bool ReadTableText(const std::string& strPath, std::string& strText, std::string& strShownName, std::string& strError);

// Every file of a zip archive (folders and the resource forks under "__MACOSX/" left out), in the
// archive's order, as ("archive.zip:member", text).
bool ReadZipMembers(const std::string& strPath, std::vector<std::pair<std::string, std::string>>& vMembers,
                    std::string& strError);

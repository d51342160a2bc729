/*
 * Reads a result table whole into memory and decides by its first four bytes, not by its name,
 * whether it is a plain file or a zip archive. A plain file is read in one go. For an archive the
 * steps are: open it, list the member names, choose the peptide table and unpack it under a size
 * limit derived from the archive's own size. Reading all the files of an archive goes through the
 * same opening, listing and unpacking. Failures come back as false with a message in strError, and
 * the shown name is set on success only.
 */
#include "input/TableText.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>

#include "common/Error.h"
#include "common/Text.h"

namespace {

// The lambda takes an unsigned char because tolower is undefined for negative values, which a
// plain char above 127 can have.
std::string Lower(std::string str)
{
    std::transform(str.begin(), str.end(), str.begin(), [](unsigned char c) { return std::tolower(c); });
    return str;
}

// Discarding closes the archive without writing anything back, which suits one opened read-only.
struct CZipCloser {
    void operator()(zip_t* pZip) const { zip_discard(pZip); }
};
struct CZipFileCloser {
    void operator()(zip_file_t* pFile) const { zip_fclose(pFile); }
};

using CZipPointer = std::unique_ptr<zip_t, CZipCloser>;

bool OpenZip(const std::string& strPath, CZipPointer& pZip, std::string& strError)
{
    int iError = 0;
    pZip.reset(zip_open(strPath.c_str(), ZIP_RDONLY, &iError));
    if (!pZip) {
        zip_error_t error;
        zip_error_init_with_code(&error, iError);
        // The message is copied into strError before zip_error_fini, which releases the text that
        // zip_error_strerror returned.
        strError = "cannot open the zip archive " + strPath + ": " + zip_error_strerror(&error);
        zip_error_fini(&error);
        return false;
    }
    return true;
}

std::vector<std::string> ZipMemberNames(zip_t* pZip)
{
    const zip_int64_t iEntryNum = zip_get_num_entries(pZip, 0);
    std::vector<std::string> vNames;
    for (zip_int64_t i = 0; i < iEntryNum; ++i) {
        // A name libzip cannot give becomes an empty text, which neither caller takes for a file
        // to read.
        const char* pName = zip_get_name(pZip, static_cast<zip_uint64_t>(i), 0);
        vNames.emplace_back(pName != nullptr ? pName : "");
    }
    return vNames;
}

// The text of one member of an open archive.
bool ReadMemberText(zip_t* pZip, const std::string& strPath, const std::string& strMember, std::string& strText,
                    std::string& strError)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size field means something only when its flag is set in valid, so a member without a
    // known size is refused here; both size checks below depend on it.
    if (zip_stat(pZip, strMember.c_str(), 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
        strError = "cannot read " + strMember + " in " + strPath;
        return false;
    }
    std::error_code ec;
    const unsigned long long iArchiveSize = std::filesystem::file_size(strPath, ec);
    // When the archive's size cannot be found, 0 stands in for it and the smallest limit,
    // kFloorBytes, applies.
    const CArchiveLimit limit = ArchiveLimit(ec ? 0 : iArchiveSize);
    const std::string strMemberName = strMember + " in " + strPath;
    // The size in the archive's directory is only what the archive claims: it is never used to size
    // memory, but a claim above the limit is refused before anything is unpacked.
    if (stat.size > limit.m_iBytes) {
        strError = strMemberName + " declares " + std::to_string(stat.size) + " bytes unpacked, more than " +
                   limit.m_strText + "; the archive is damaged or is not a peptide table";
        return false;
    }
    // The pointer closes the member on each way out, and so before the caller's handle discards
    // the archive.
    std::unique_ptr<zip_file_t, CZipFileCloser> pFile(zip_fopen(pZip, strMember.c_str(), 0));
    if (!pFile) {
        strError = "cannot read " + strMemberName + ": " + zip_strerror(pZip);
        return false;
    }
    // Unpacked in chunks up to the end of the member's data: libzip checks the CRC-32 and the size at
    // the end, so a member whose bytes do not match what the directory says is refused, not cut short.
    constexpr size_t kChunkSize = 1 << 20;
    strText.clear();
    for (;;) {
        const size_t iDone = strText.size();
        // The text grows by a whole chunk before the read and shrinks to what was really read
        // after it, so its size is the count of bytes unpacked so far.
        strText.resize(iDone + kChunkSize);
        const zip_int64_t iRead = zip_fread(pFile.get(), strText.data() + iDone, kChunkSize);
        if (iRead < 0) {
            strText.clear();
            strError = "cannot read " + strMemberName + ": " + zip_file_strerror(pFile.get()) + " (the archive is damaged)";
            return false;
        }
        strText.resize(iDone + static_cast<size_t>(iRead));
        if (iRead == 0) {
            break;
        }
        // Checked after each chunk, so the text passes the limit by one chunk (1 MiB) at most
        // before the member is refused.
        if (strText.size() > limit.m_iBytes) {
            strText.clear();
            strError = strMemberName + " unpacks to more than " + limit.m_strText +
                       "; the archive is damaged or is not a peptide table";
            return false;
        }
    }
    if (strText.size() != stat.size) {
        // The message is built before the text is cleared, as it states the text's size.
        strError = "cannot read " + strMemberName + ": it holds " + std::to_string(strText.size()) +
                   " bytes where the archive declares " + std::to_string(stat.size) + " (the archive is damaged)";
        strText.clear();
        return false;
    }
    return true;
}

bool ReadZipMember(const std::string& strPath, std::string& strText, std::string& strShownName, std::string& strError)
{
    CZipPointer pZip;
    if (!OpenZip(strPath, pZip, strError)) {
        return false;
    }
    std::string strReason;
    // An empty name means that no member or several members qualified; strReason then says which.
    const std::string strMember = PeptideTableMember(ZipMemberNames(pZip.get()), strReason);
    if (strMember.empty()) {
        strError = strPath + ": " + strReason;
        return false;
    }
    if (!ReadMemberText(pZip.get(), strPath, strMember, strText, strError)) {
        return false;
    }
    strShownName = strPath + ":" + strMember;
    return true;
}

} // namespace

// The limit is the archive's size times kMaxExpansion, held between the floor and the ceiling. An
// archive of 1 MiB may unpack to 100 MiB; one of 100 KiB gets the floor of 16 MiB, as 100 times
// its size is less; one of 50 MiB would come to 5000 MiB and gets the ceiling of 2048 MiB.
CArchiveLimit ArchiveLimit(unsigned long long iArchiveSize)
{
    constexpr unsigned long long kMiB = 1ULL << 20;
    const unsigned long long iRatioBytes = std::max(kFloorBytes, iArchiveSize * kMaxExpansion);
    if (iRatioBytes < kCeilingBytes) {
        // The division drops the fraction, so the text can state slightly less than m_iBytes:
        // 100,000,000 bytes read as 95 MiB.
        return {iRatioBytes, std::to_string(iRatioBytes / kMiB) + " MiB (" + std::to_string(kMaxExpansion) +
                                 " times the archive's size, at least " + std::to_string(kFloorBytes / kMiB) + " MiB)"};
    }
    return {kCeilingBytes, std::to_string(kCeilingBytes / kMiB) + " MiB (the limit of an unpacked table)"};
}

bool LooksLikeZip(std::string_view strStart)
{
    // A text shorter than four bytes, even an empty one, gives a shorter substr and compares
    // unequal.
    return strStart.substr(0, 4) == std::string_view("PK\x03\x04", 4) ||
           strStart.substr(0, 4) == std::string_view("PK\x05\x06", 4);
}

std::string PeptideTableMember(const std::vector<std::string>& vMemberNames, std::string& strError)
{
    std::vector<std::string> vFound;
    for (const std::string& strName : vMemberNames) {
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        if (strName.rfind("__MACOSX/", 0) == 0) {
            continue;
        }
        const size_t iSlash = strName.find_last_of('/');
        const std::string strBase = iSlash == std::string::npos ? strName : strName.substr(iSlash + 1);
        // The whole base name has to match: "txt/Peptides.TXT" counts, "old_peptides.txt" does
        // not.
        if (Lower(strBase) == "peptides.txt") {
            vFound.push_back(strName);
        }
    }
    if (vFound.size() == 1) {
        return vFound.front();
    }
    if (vFound.empty()) {
        strError = "the archive holds no peptides.txt";
    } else {
        strError = "the archive holds " + std::to_string(vFound.size()) + " files named peptides.txt (" + vFound[0] + ", " +
                   vFound[1] + (vFound.size() > 2 ? ", ..." : "") + "); unpack the one to use";
    }
    return "";
}

bool ReadTableText(const std::string& strPath, std::string& strText, std::string& strShownName, std::string& strError)
{
    std::ifstream ifs;
    if (!OpenInputFile(ifs, strPath)) {
        strError = CannotOpenText(strPath);
        return false;
    }
    char acStart[4] = {0, 0, 0, 0};
    ifs.read(acStart, sizeof acStart);
    // gcount keeps the view to the bytes really read when the file is shorter than four.
    if (LooksLikeZip(std::string_view(acStart, static_cast<size_t>(ifs.gcount())))) {
        ifs.close();
        return ReadZipMember(strPath, strText, strShownName, strError);
    }
    // A file shorter than four bytes leaves the end and fail flags set, and with the fail flag set
    // tellg would return -1.
    ifs.clear();
    ifs.seekg(0, std::ios::end);
    const std::streamoff iSize = ifs.tellg();
    if (iSize < 0) {
        strError = "Cannot read " + strPath;
        return false;
    }
    strText.resize(static_cast<size_t>(iSize));
    ifs.seekg(0);
    ifs.read(strText.data(), iSize);
    // A short read is an error, so a part of a table is not passed on; an empty file passes with
    // an empty text.
    if (ifs.gcount() != iSize) {
        strError = "Cannot read " + strPath;
        return false;
    }
    strShownName = strPath;
    return true;
}

// Members are appended to vMembers, and those read before a failure stay in it, so the caller has
// to look at the result before using them.
bool ReadZipMembers(const std::string& strPath, std::vector<std::pair<std::string, std::string>>& vMembers,
                    std::string& strError)
{
    CZipPointer pZip;
    if (!OpenZip(strPath, pZip, strError)) {
        return false;
    }
    for (const std::string& strName : ZipMemberNames(pZip.get())) {
        // A name ending in a slash is a folder entry and has no text to read.
        if (strName.empty() || strName.back() == '/' || strName.rfind("__MACOSX/", 0) == 0) {
            continue;
        }
        std::string strText;
        if (!ReadMemberText(pZip.get(), strPath, strName, strText, strError)) {
            return false;
        }
        vMembers.emplace_back(strPath + ":" + strName, std::move(strText));
    }
    return true;
}

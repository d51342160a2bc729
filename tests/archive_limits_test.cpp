// Zip archives that lie: a peptide table inside a zip is read in bounded chunks whatever size the
// archive declares, its CRC-32 and size are checked, and an archive that unpacks beyond the limit is
// refused with the limit named. The archives are made here with libzip and then altered byte by byte
// where the lie is, or (for a zip64 size field, which libzip does not let a caller set) built by hand.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "input/TableText.h"
#include "tests/TestSupport.h"
#include "tests/Zip64Archives.h"

using namespace testsupport;
using namespace zip64archives;

namespace {

// A deflated archive with one member, written by libzip.
void MakeZip(const std::string& strPath, const std::string& strMember, const std::string& strText)
{
    int iError = 0;
    zip_t* pZip = zip_open(strPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &iError);
    ASSERT_NE(pZip, nullptr);
    zip_source_t* pSource = zip_source_buffer(pZip, strText.data(), strText.size(), 0);
    ASSERT_GE(zip_file_add(pZip, strMember.c_str(), pSource, ZIP_FL_ENC_UTF_8), 0);
    ASSERT_EQ(zip_close(pZip), 0);
}

// Rewrites a 32-bit field of the one member in both places an archive keeps it: the local header
// (CRC at 14, uncompressed size at 22) and the central directory (CRC at 16, size at 24).
enum class EField { Crc, Size };
void Alter(const std::string& strPath, EField eField, uint32_t iValue)
{
    std::string strZip = ReadFile(strPath);
    ASSERT_EQ(strZip.compare(0, 4, "PK\x03\x04"), 0);
    const size_t iCentral = strZip.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(iCentral, std::string::npos);
    PutLittleEndian(strZip, eField == EField::Crc ? 14 : 22, iValue, 4);
    PutLittleEndian(strZip, iCentral + (eField == EField::Crc ? 16 : 24), iValue, 4);
    WriteFile(strPath, strZip);
}

bool Read(const std::string& strPath, std::string& strError)
{
    std::string strText;
    std::string strName;
    const bool bRead = ReadTableText(strPath, strText, strName, strError);
    // A refused archive leaves no part of a table behind.
    EXPECT_TRUE(bRead || strText.empty());
    return bRead;
}

bool Contains(const std::string& strText, const std::string& strPart)
{
    return strText.find(strPart) != std::string::npos;
}

} // namespace

TEST(ArchiveLimits, TheLimitIsAHundredTimesTheArchiveWithinAFloorAndACeiling)
{
    // 1 KiB of archive: 100 KiB is below the 16 MiB floor.
    EXPECT_EQ(ArchiveLimit(1024).m_iBytes, 16ULL << 20);
    // 1 MiB of archive: 100 MiB.
    EXPECT_EQ(ArchiveLimit(1ULL << 20).m_iBytes, 100ULL << 20);
    EXPECT_EQ(ArchiveLimit(1ULL << 20).m_strText, "100 MiB (100 times the archive's size, at least 16 MiB)");
    // 100 MiB of archive: 10,000 MiB, above the 2 GiB ceiling.
    EXPECT_EQ(ArchiveLimit(100ULL << 20).m_iBytes, 2ULL << 30);
    EXPECT_EQ(ArchiveLimit(100ULL << 20).m_strText, "2048 MiB (the limit of an unpacked table)");
}

TEST(ArchiveLimits, AnArchiveWhoseMemberDisagreesWithItsDirectoryIsRefused)
{
    CTempDir dir;
    const std::string strTable = SmallTable();
    const std::string strZip = dir.File("run.zip");
    std::string strError;

    MakeZip(strZip, "peptides.txt", strTable);
    ASSERT_TRUE(Read(strZip, strError)) << strError;

    // Fewer bytes declared than the member holds: the first reader stopped there and trained on a
    // part of the table with status 0.
    Alter(strZip, EField::Size, static_cast<uint32_t>(strTable.size() / 2));
    EXPECT_FALSE(Read(strZip, strError));
    EXPECT_TRUE(Contains(strError, "peptides.txt in " + strZip)) << strError;
    EXPECT_TRUE(Contains(strError, "damaged")) << strError;

    // More bytes declared than it holds.
    MakeZip(strZip, "peptides.txt", strTable);
    Alter(strZip, EField::Size, static_cast<uint32_t>(strTable.size() + 100));
    EXPECT_FALSE(Read(strZip, strError));
    EXPECT_TRUE(Contains(strError, "damaged")) << strError;

    // The right size under a wrong CRC-32.
    MakeZip(strZip, "peptides.txt", strTable);
    Alter(strZip, EField::Crc, 0x12345678);
    EXPECT_FALSE(Read(strZip, strError));
    EXPECT_TRUE(Contains(strError, "damaged")) << strError;
}

TEST(ArchiveLimits, ADeclaredSizeAboveTheLimitIsRefusedBeforeAnythingIsUnpacked)
{
    CTempDir dir;
    const std::string strTable = SmallTable();
    std::string strError;

    // 0xFFFFFFFE in the 32-bit field: the first reader reserved 4 GiB for it.
    const std::string strZip = dir.File("run.zip");
    MakeZip(strZip, "peptides.txt", strTable);
    Alter(strZip, EField::Size, 0xFFFFFFFEu);
    EXPECT_FALSE(Read(strZip, strError));
    EXPECT_TRUE(Contains(strError, "declares 4294967294 bytes unpacked, more than 16 MiB")) << strError;

    // 2^60 and 2^63 + 5 in a zip64 field: the first reader died of std::bad_alloc and
    // std::length_error. The CRC does not matter: nothing is unpacked.
    for (const uint64_t iDeclared : {uint64_t{1} << 60, (uint64_t{1} << 63) + 5}) {
        const std::string strZip64 = dir.File("zip64.zip");
        WriteFile(strZip64, Zip64Archive("peptides.txt", strTable, iDeclared, 0));
        EXPECT_FALSE(Read(strZip64, strError));
        EXPECT_TRUE(Contains(strError, "declares " + std::to_string(iDeclared) + " bytes unpacked")) << strError;
    }
}

TEST(ArchiveLimits, AMemberThatUnpacksBeyondTheLimitIsStoppedAtTheLimit)
{
    CTempDir dir;
    // 64 MiB of one letter deflate to about 64 KiB: the limit is the 16 MiB floor, and the member,
    // which claims 1,000 bytes, is stopped after the first chunk past 16 MiB.
    const std::string strBomb(64u << 20, 'A');
    const std::string strZip = dir.File("bomb.zip");
    MakeZip(strZip, "peptides.txt", strBomb);
    Alter(strZip, EField::Size, 1000);
    std::string strError;
    EXPECT_FALSE(Read(strZip, strError));
    EXPECT_TRUE(Contains(strError, "peptides.txt in " + strZip +
                                       " unpacks to more than 16 MiB (100 times the "
                                       "archive's size, at least 16 MiB)"))
        << strError;
}

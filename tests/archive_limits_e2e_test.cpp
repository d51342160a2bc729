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
#include "tests/EndToEnd.h"
#include "tests/TestSupport.h"

using namespace testsupport;

// The archives of the test below, which AddressSanitizer skips.
#if !defined(__SANITIZE_ADDRESS__)
namespace {

// A small table: the reader does not parse it, only unpacks it.
std::string SmallTable()
{
    std::string strText = "Sequence\tN-term cleavage window\tC-term cleavage window\tProteins\n";
    for (int i = 0; i < 200; ++i) {
        strText += "PEPTIDEK\t________MPEPTIDEK\tPEPTIDEKAAAAAAAA\tP" + std::to_string(i) + "\n";
    }
    return strText;
}

void PutLittleEndian(std::string& str, size_t iOffset, uint64_t iValue, int iBytes)
{
    for (int i = 0; i < iBytes; ++i) {
        str[iOffset + static_cast<size_t>(i)] = static_cast<char>((iValue >> (8 * i)) & 0xff);
    }
}

void AppendLittleEndian(std::string& str, uint64_t iValue, int iBytes)
{
    str.append(static_cast<size_t>(iBytes), '\0');
    PutLittleEndian(str, str.size() - static_cast<size_t>(iBytes), iValue, iBytes);
}

// A stored member whose zip64 extra field declares iDeclaredSize bytes unpacked while the archive
// holds strText. Sizes of 0xFFFFFFFF in the 32-bit fields send a reader to the zip64 field.
std::string Zip64Archive(const std::string& strMember, const std::string& strText, uint64_t iDeclaredSize, uint32_t iCrc)
{
    const auto AppendZip64Extra = [&](std::string& str) {
        AppendLittleEndian(str, 0x0001, 2);
        AppendLittleEndian(str, 16, 2);
        AppendLittleEndian(str, iDeclaredSize, 8);
        AppendLittleEndian(str, strText.size(), 8);
    };
    std::string strZip;
    AppendLittleEndian(strZip, 0x04034b50, 4);
    for (const uint64_t iValue : {45, 0, 0, 0, 0}) { // version, flags, stored, time, date
        AppendLittleEndian(strZip, iValue, 2);
    }
    AppendLittleEndian(strZip, iCrc, 4);
    AppendLittleEndian(strZip, 0xFFFFFFFF, 4);
    AppendLittleEndian(strZip, 0xFFFFFFFF, 4);
    AppendLittleEndian(strZip, strMember.size(), 2);
    AppendLittleEndian(strZip, 20, 2);
    strZip += strMember;
    AppendZip64Extra(strZip);
    strZip += strText;

    const size_t iCentral = strZip.size();
    AppendLittleEndian(strZip, 0x02014b50, 4);
    for (const uint64_t iValue : {45, 45, 0, 0, 0, 0}) { // made by, needed, flags, stored, time, date
        AppendLittleEndian(strZip, iValue, 2);
    }
    AppendLittleEndian(strZip, iCrc, 4);
    AppendLittleEndian(strZip, 0xFFFFFFFF, 4);
    AppendLittleEndian(strZip, 0xFFFFFFFF, 4);
    AppendLittleEndian(strZip, strMember.size(), 2);
    AppendLittleEndian(strZip, 20, 2);
    for (const uint64_t iValue : {0, 0, 0}) { // comment, disk, internal attributes
        AppendLittleEndian(strZip, iValue, 2);
    }
    AppendLittleEndian(strZip, 0, 4); // external attributes
    AppendLittleEndian(strZip, 0, 4); // the local header's offset
    strZip += strMember;
    AppendZip64Extra(strZip);
    const size_t iCentralSize = strZip.size() - iCentral;

    AppendLittleEndian(strZip, 0x06054b50, 4);
    for (const uint64_t iValue : {0, 0, 1, 1}) {
        AppendLittleEndian(strZip, iValue, 2);
    }
    AppendLittleEndian(strZip, iCentralSize, 4);
    AppendLittleEndian(strZip, iCentral, 4);
    AppendLittleEndian(strZip, 0, 2);
    return strZip;
}

bool Contains(const std::string& strText, const std::string& strPart)
{
    return strText.find(strPart) != std::string::npos;
}

} // namespace
#endif

TEST(ArchiveLimits, TheTrainerEndsWithAMessageUnderAMemoryLimit)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than any limit here allows";
#else
    CTempDir dir;
    const std::string strTable = SmallTable();
    const struct {
        std::string strName;
        std::string strArchive; // empty: a sparse plain table of 8 GiB
        int iStatus;
        std::string strMessage;
    } aCases[] = {
        {"zip64 2^60", Zip64Archive("peptides.txt", strTable, uint64_t{1} << 60, 0), 1,
         "declares 1152921504606846976 bytes unpacked"},
        {"zip64 2^63+5", Zip64Archive("peptides.txt", strTable, (uint64_t{1} << 63) + 5, 0), 1,
         "declares 9223372036854775813 bytes unpacked"},
        // A plain table larger than the memory the process may take: out of memory, as the run says it.
        {"8 GiB table", "", 255, "Error:\tOut of memory."},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.strName);
        const std::string strPath = dir.File("crafted.zip");
        std::filesystem::remove(strPath);
        if (c.strArchive.empty()) {
            WriteFile(strPath, strTable);
            std::filesystem::resize_file(strPath, 8ULL << 30);
        } else {
            WriteFile(strPath, c.strArchive);
        }
        // Under a 1 GiB address-space limit, as a shared machine may set it.
        const CRunResult result =
            RunCommand("/bin/sh",
                       {"-c", "ulimit -v 1048576; exec \"$0\" --from-peptides crafted.zip --sites-only",
                        ToolPath("TrainCleavageModel")},
                       dir.Str());
        EXPECT_EQ(result.m_iStatus, c.iStatus) << result.m_strStderr;
        EXPECT_TRUE(Contains(result.m_strStderr, "Error:\t")) << result.m_strStderr;
        EXPECT_TRUE(Contains(result.m_strStderr, c.strMessage)) << result.m_strStderr;
    }
#endif
}

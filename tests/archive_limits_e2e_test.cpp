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
#include "tests/Zip64Archives.h"

using namespace testsupport;
using namespace zip64archives;

// The archives of the test below, which AddressSanitizer skips.
#if !defined(__SANITIZE_ADDRESS__)
namespace {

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

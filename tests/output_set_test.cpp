// Output sets, the folder lock and the bounded line reader, in the test process: what a set leaves
// in its folder before and after its commit, how an interrupted commit is finished, and who holds a
// folder.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "common/Error.h"
#include "common/FolderLock.h"
#include "common/OutputFile.h"
#include "common/OutputSet.h"
#include "common/Text.h"
#include "tests/TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// The names in a folder, sorted.
std::set<std::string> Names(const CTempDir& dir)
{
    std::set<std::string> setNames;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        setNames.insert(entry.path().filename().string());
    }
    return setNames;
}

void WriteResult(const std::string& strPath, const std::string& strText)
{
    std::string strReason;
    ASSERT_TRUE(SaveResultFile(strPath, strText, strReason)) << strReason;
}

} // namespace

TEST(OutputSet, FilesWaitForTheCommitAndAppearTogether)
{
    CTempDir dir;
    WriteFile(dir.File("a.txt"), "old a\n");
    WriteFile(dir.File("gone.txt"), "old gone\n");
    WriteFile(dir.File("other.txt"), "not of the set\n");
    {
        COutputSet set(dir.Str());
        WriteResult(dir.File("a.txt"), "new a\n");
        WriteResult(dir.File("b.txt"), "new b\n");
        EXPECT_TRUE(LeaveOutOfOutputSet(dir.File("gone.txt")));
        // Before the commit: the earlier files as they were, the new ones under temporary names,
        // where a reader of the set finds them.
        EXPECT_EQ(ReadFile(dir.File("a.txt")), "old a\n");
        EXPECT_FALSE(fs::exists(dir.File("b.txt")));
        EXPECT_EQ(WaitingPath(dir.File("b.txt")), dir.File("b.txt.part"));
        EXPECT_EQ(ReadFile(WaitingPath(dir.File("a.txt"))), "new a\n");
        EXPECT_EQ(WaitingPath(dir.File("other.txt")), dir.File("other.txt"));
        EXPECT_EQ(set.FileNum(), 2u);
        std::string strReason;
        ASSERT_TRUE(set.Commit(strReason)) << strReason;
    }
    EXPECT_EQ(Names(dir), (std::set<std::string>{"a.txt", "b.txt", "other.txt"}));
    EXPECT_EQ(ReadFile(dir.File("a.txt")), "new a\n");
    EXPECT_EQ(ReadFile(dir.File("b.txt")), "new b\n");
    // After the commit, files are renamed one by one again.
    WriteResult(dir.File("c.txt"), "c\n");
    EXPECT_TRUE(fs::exists(dir.File("c.txt")));
}

TEST(OutputSet, ASetNeverCommittedLeavesTheEarlierFilesWhole)
{
    CTempDir dir;
    fs::create_directories(dir.Path() / "sub");
    WriteFile(dir.File("a.txt"), "old a\n");
    {
        COutputSet set(dir.Str());
        WriteResult(dir.File("a.txt"), "new a\n");
        WriteResult(dir.File("b.txt"), "new b\n");
        LeaveOutOfOutputSet(dir.File("a.txt")); // written, then left out: the earlier one would go
        // A file in another folder is not held back.
        WriteResult(dir.File("sub/c.txt"), "c\n");
        EXPECT_TRUE(fs::exists(dir.File("sub/c.txt")));
    } // dropped: an error, a signal
    EXPECT_EQ(Names(dir), (std::set<std::string>{"a.txt", "sub"}));
    EXPECT_EQ(ReadFile(dir.File("a.txt")), "old a\n");

    // The same through AbandonOutputSets (a run that ends by an error writes its summary alone).
    COutputSet set(dir.Str());
    WriteResult(dir.File("b.txt"), "b\n");
    AbandonOutputSets();
    WriteResult(dir.File("summary.txt"), "failed\n");
    EXPECT_EQ(Names(dir), (std::set<std::string>{"a.txt", "sub", "summary.txt"}));
}

TEST(OutputSet, TheSecondWriteOfAFileCountsAndLibraryFilesJoinByOneCall)
{
    CTempDir dir;
    COutputSet set(dir.Str());
    WriteResult(dir.File("view.json"), "first\n");
    WriteResult(dir.File("view.json"), "second\n");
    // A library's own file, finished under a name of its own.
    WriteFile(dir.File("model.mat.new"), "model\n");
    EXPECT_TRUE(JoinOutputSet(dir.File("model.mat.new"), dir.File("model.mat")));
    EXPECT_FALSE(fs::exists(dir.File("model.mat")));
    set.Commit();
    EXPECT_EQ(Names(dir), (std::set<std::string>{"model.mat", "view.json"}));
    EXPECT_EQ(ReadFile(dir.File("view.json")), "second\n");
    // Without an open set, the caller renames the file itself.
    EXPECT_FALSE(JoinOutputSet(dir.File("x.new"), dir.File("x")));
    EXPECT_FALSE(LeaveOutOfOutputSet(dir.File("x")));
}

TEST(OutputSet, AnInterruptedCommitIsFinishedAndAnUnfinishedRecordIgnored)
{
    struct Case {
        const char* pName;
        std::string strRecordName;
        std::string strRecord;
        std::set<std::string> setExpected;
        std::string strA; // a.txt afterwards
    };
    const std::string strHeader = "orvan output set 1\n";
    const Case aCases[] = {
        // Killed after b.txt was moved, before a.txt: a.txt is moved, old.txt removed, the record goes.
        {"moves half done", kCommitRecordFileName,
         strHeader + "move\ta.txt.part\ta.txt\nmove\tb.txt.part\tb.txt\nremove\told.txt\n",
         {"a.txt", "b.txt", "keep.txt"}, "new a\n"},
        // Killed while the record was written: no commit happened, the earlier files stand.
        {"record never named", std::string(kCommitRecordFileName) + ".part",
         strHeader + "move\ta.txt.part\ta.txt\n", {"a.txt", "a.txt.part", "b.txt", "keep.txt", "old.txt"}, "old a\n"},
        // Not a record of this program: nothing is touched.
        {"foreign record", kCommitRecordFileName, "something else\nmove\ta.txt.part\ta.txt\n",
         {kCommitRecordFileName, "a.txt", "a.txt.part", "b.txt", "keep.txt", "old.txt"}, "old a\n"},
        // Names with a folder in them are never followed out of the folder.
        {"names outside", kCommitRecordFileName, strHeader + "move\t../a.txt.part\ta.txt\nremove\t../keep.txt\n",
         {"a.txt", "a.txt.part", "b.txt", "keep.txt", "old.txt"}, "old a\n"},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pName);
        CTempDir dir;
        WriteFile(dir.File("a.txt"), "old a\n");
        WriteFile(dir.File("a.txt.part"), "new a\n");
        WriteFile(dir.File("b.txt"), "new b\n"); // moved before the interruption
        WriteFile(dir.File("old.txt"), "old\n");
        WriteFile(dir.File("keep.txt"), "keep\n");
        WriteFile(dir.File(c.strRecordName), c.strRecord);
        FinishInterruptedCommit(dir.Str());
        EXPECT_EQ(Names(dir), c.setExpected);
        EXPECT_EQ(ReadFile(dir.File("a.txt")), c.strA);
    }
}

TEST(FolderLock, OneProcessPerFolderAndTheHolderNamed)
{
    CTempDir dir;
    fs::create_directories(dir.Path() / "result");
    const std::string strFolder = dir.File("result");
    // A folder that does not exist is no folder to lock: the writes will fail their own way.
    EXPECT_EQ(LockOutputFolder(dir.File("missing")), "");
    EXPECT_FALSE(fs::exists(dir.File("missing")));

    // Another process holds the folder: this one is refused with the holder's number.
    int aiPipe[2];
    ASSERT_EQ(::pipe(aiPipe), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(aiPipe[0]);
        const bool bLocked = LockOutputFolder(strFolder).empty();
        const ssize_t iIgnored = ::write(aiPipe[1], bLocked ? "y" : "n", 1);
        (void)iIgnored;
        ::close(aiPipe[1]);
        ::pause(); // holds the lock until killed
        ::_exit(0);
    }
    ::close(aiPipe[1]);
    char cLocked = 0;
    ASSERT_EQ(::read(aiPipe[0], &cLocked, 1), 1);
    ::close(aiPipe[0]);
    ASSERT_EQ(cLocked, 'y');
    const std::string strRefusal = LockOutputFolder(strFolder);
    EXPECT_EQ(strRefusal, "Error:\tThe result folder " + strFolder + " is in use: process " + std::to_string(pid) +
                              " (orvan_tests) is writing into it. Wait until that run has ended, or give another folder.\n");
    try {
        LockToolOutputFolder(strFolder);
        ADD_FAILURE() << "the tool's lock was not refused";
    } catch (const CError& error) {
        EXPECT_EQ(error.ConsoleText(), strRefusal);
        EXPECT_EQ(error.Status(), EExitStatus::InputError);
    }
    // The lock goes with the process, however it ends; nothing is left in the folder.
    ::kill(pid, SIGKILL);
    int iStatus = 0;
    ::waitpid(pid, &iStatus, 0);
    EXPECT_EQ(LockOutputFolder(strFolder), "");
    EXPECT_TRUE(fs::is_empty(strFolder));
    // Taken again by its holder, through another spelling of the path: no conflict with itself.
    EXPECT_EQ(LockOutputFolder(strFolder + "/."), "");
}

TEST(ReadTextLine, ALineBeyondTheLimitIsAnErrorNamingFileAndLine)
{
    const std::size_t iLimit = std::size_t(1) << 20;
    const struct {
        const char* pName;
        std::string strText;
        int iLines;         // lines read before the error, or all of them
        std::string strError; // "" when every line reads
    } aCases[] = {
        {"at the limit", "ab\n" + std::string(iLimit, 'x') + "\n", 2, ""},
        {"at the limit, no line feed", "ab\n" + std::string(iLimit, 'x'), 2, ""},
        {"one byte over", "ab\n" + std::string(iLimit + 1, 'x') + "\n", 1, "big.txt line 2 is longer than 1 MiB"},
        {"no line feed at all", std::string(3 * iLimit, '\0'), 0, "big.txt line 1 is longer than 1 MiB"},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pName);
        std::istringstream iss(c.strText);
        NameInputStream(iss, "big.txt");
        std::string strLine;
        bool bLineFeed = false;
        int iLines = 0;
        std::string strError;
        try {
            while (ReadTextLine(iss, strLine, bLineFeed, iLimit)) {
                ++iLines;
            }
        } catch (const CError& error) {
            strError = error.what();
        }
        EXPECT_EQ(iLines, c.iLines);
        EXPECT_EQ(strError.substr(0, c.strError.size()), c.strError);
        EXPECT_EQ(strError.empty(), c.strError.empty()) << strError;
    }
    // A stream the reader cannot name is still named as what it is.
    std::istringstream iss(std::string(iLimit + 10, 'y'));
    std::string strLine;
    bool bLineFeed = false;
    EXPECT_EQ(RefusalOf([&] { ReadTextLine(iss, strLine, bLineFeed, iLimit); }).substr(0, 26), "the input line 1 is longer");
    EXPECT_EQ(kMaxLineLength, std::size_t(256) << 20);
}

TEST(OpenInputFile, OnlyRegularFilesOpen)
{
    CTempDir dir;
    WriteFile(dir.File("table.txt"), "a\n");
    fs::create_symlink("table.txt", dir.File("link.txt"));
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    const struct {
        std::string strPath;
        bool bOpens;
        std::string strProblem;
    } aCases[] = {
        {dir.File("table.txt"), true, ""},
        {dir.File("link.txt"), true, ""}, // a link to a regular file is that file
        {dir.File("fifo"), false, ": it is a FIFO, not a regular file"},
        {"/dev/zero", false, ": it is a character device, not a regular file"},
        {dir.Str(), false, ": it is a directory, not a regular file"},
        {dir.File("missing"), false, ""},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.strPath);
        std::ifstream ifs;
        EXPECT_EQ(OpenInputFile(ifs, c.strPath), c.bOpens);
        EXPECT_EQ(InputFileProblem(c.strPath), c.strProblem);
    }
}

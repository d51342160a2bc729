// Result folders under faults, end to end: two runs started together on one folder, a kill at every
// rename of an output set, a full disk at every write, a failing close, a stop signal at every file
// creation. Each case starts from a folder that holds an older set and checks that afterwards it
// holds the older set or the newer one whole, as the next program that takes the folder finds it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "results/CleavageModelFile.h"
#include "common/FolderLock.h"
#include "tests/RunFixture.h"
#include "tests/SyntheticDetectabilityRun.h"
#include "tests/EndToEnd.h"
#include "tests/TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

using CSnapshot = std::map<std::string, std::string>;

// The files of a folder under their final names, with their bytes: temporary files (a kill leaves
// them, the next writer overwrites them) and the commit record are not part of any set.
CSnapshot Snapshot(const std::string& strFolder)
{
    CSnapshot snapshot;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(strFolder, ec)) {
        const std::string strName = entry.path().filename().string();
        if (!entry.is_regular_file() || strName.ends_with(".part") || strName.ends_with(".new") ||
            IsFolderBookkeepingFile(strName)) {
            continue;
        }
        snapshot[strName] = ReadFile(entry.path().string());
    }
    return snapshot;
}

bool HasTemporaryFiles(const std::string& strFolder)
{
    for (const auto& entry : fs::directory_iterator(strFolder)) {
        const std::string strName = entry.path().filename().string();
        if (strName.ends_with(".part") || strName.ends_with(".new") || IsFolderBookkeepingFile(strName)) {
            return true;
        }
    }
    return false;
}

std::string Names(const CSnapshot& snapshot)
{
    std::string strNames;
    for (const auto& [strName, strText] : snapshot) {
        strNames += strName + " ";
    }
    return strNames;
}

void CopyFolder(const std::string& strFrom, const std::string& strTo)
{
    std::error_code ec;
    fs::remove_all(strTo, ec);
    fs::create_directories(strTo);
    if (!strFrom.empty()) {
        fs::copy(strFrom, strTo, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
}

bool FaultShimPresent()
{
    return fs::exists(ORVAN_FAULT_SHIM);
}

// The counts of the fault library for one undisturbed run: "writes", "closes", "creates", "renames".
std::map<std::string, int> CountCalls(const std::string& strProgram, const std::vector<std::string>& vArgs,
                                      const std::string& strDirectory, const std::string& strFileText)
{
    const std::string strCountFile = strDirectory + "/counts.txt";
    fs::remove(strCountFile);
    const CRunResult result =
        RunWithFault(strProgram, vArgs, strDirectory, {"ORVAN_FAULT_FILE=" + strFileText, "ORVAN_FAULT_COUNT_FILE=" + strCountFile});
    EXPECT_EQ(result.m_iStatus, 0) << result.m_strStderr;
    std::map<std::string, int> mapCounts;
    std::istringstream iss(ReadFile(strCountFile));
    std::string strKey;
    int iValue = 0;
    while (iss >> strKey >> iValue) {
        mapCounts[strKey] = iValue;
    }
    return mapCounts;
}

// One tool whose output set is replaced under faults: the command that writes the newer set, one
// that takes the folder and then fails on a missing input (the next start), and the older set.
struct CSetCase {
    std::string m_strProgram;
    std::string m_strDirectory; // working directory
    std::string m_strFolder;    // the output folder, relative to it; its name is unique in the paths
    std::vector<std::string> m_vNewer;
    std::vector<std::string> m_vNextStart;
    std::string m_strOlderState; // a copy of the folder holding the older set
};

// Kills at each rename, full disks at each write, failing closes and SIGTERM at each file creation.
void CheckSetStaysWhole(const CSetCase& c)
{
    const std::string strFolder = c.m_strDirectory + "/" + c.m_strFolder;
    const std::string strFileText = c.m_strFolder + "/";
    const CSnapshot older = Snapshot(c.m_strOlderState);
    CopyFolder(c.m_strOlderState, strFolder);
    const std::map<std::string, int> mapCounts = CountCalls(c.m_strProgram, c.m_vNewer, c.m_strDirectory, strFileText);
    const CSnapshot newer = Snapshot(strFolder);
    ASSERT_NE(older, newer) << "the two sets must differ for the test to tell them apart";
    ASSERT_FALSE(older.empty());
    // The commit record and every file of the set are renamed: more than one rename each time.
    ASSERT_GE(mapCounts.at("renames"), 3);

    const auto Restore = [&] { CopyFolder(c.m_strOlderState, strFolder); };
    const auto Fault = [&](const std::vector<std::string>& vSettings) {
        std::vector<std::string> vAll = vSettings;
        vAll.push_back("ORVAN_FAULT_FILE=" + strFileText);
        return RunWithFault(c.m_strProgram, c.m_vNewer, c.m_strDirectory, vAll);
    };
    const auto NextStart = [&] {
        const CRunResult next = RunCommand(c.m_strProgram, c.m_vNextStart, c.m_strDirectory);
        EXPECT_EQ(next.m_iStatus, 1) << next.m_strStderr;
    };

    // Kill -9 right before rename N. The first rename names the commit record: before it the older
    // set stands, from it on the newer one does, finished by the next start.
    for (int n = 1; n <= mapCounts.at("renames"); ++n) {
        SCOPED_TRACE("kill at rename " + std::to_string(n));
        Restore();
        const CRunResult killed = Fault({"ORVAN_FAULT_KILL_AT_RENAME=" + std::to_string(n)});
        EXPECT_EQ(killed.m_iStatus, 1000 + SIGKILL) << killed.m_strStderr;
        // Right after the kill every final name holds a whole file of one of the two sets.
        for (const auto& [strName, strText] : Snapshot(strFolder)) {
            const bool bOlder = older.count(strName) > 0 && older.at(strName) == strText;
            const bool bNewer = newer.count(strName) > 0 && newer.at(strName) == strText;
            EXPECT_TRUE(bOlder || bNewer) << strName << " belongs to neither set";
        }
        NextStart();
        const CSnapshot after = Snapshot(strFolder);
        EXPECT_TRUE(after == (n == 1 ? older : newer)) << "holds: " << Names(after);
    }
    // A disk that is full from write N on, and a close that fails: the tool fails and the older set stays.
    for (int n = 1; n <= mapCounts.at("writes"); ++n) {
        SCOPED_TRACE("full disk at write " + std::to_string(n));
        Restore();
        const CRunResult full = Fault({"ORVAN_FAULT_WRITE_AT=" + std::to_string(n), "ORVAN_FAULT_STICKY=1"});
        // The tool's error status (1, or 255 where a write error ends a tool as it ends the run).
        EXPECT_TRUE(full.m_iStatus == 1 || full.m_iStatus == 255) << full.m_iStatus << full.m_strStderr;
        EXPECT_TRUE(Snapshot(strFolder) == older) << "holds: " << Names(Snapshot(strFolder));
        EXPECT_FALSE(HasTemporaryFiles(strFolder));
    }
    for (int n = 1; n <= mapCounts.at("closes"); ++n) {
        SCOPED_TRACE("failing close " + std::to_string(n));
        Restore();
        const CRunResult failed = Fault({"ORVAN_FAULT_CLOSE_AT=" + std::to_string(n)});
        EXPECT_TRUE(failed.m_iStatus == 1 || failed.m_iStatus == 255) << failed.m_iStatus << failed.m_strStderr;
        EXPECT_TRUE(Snapshot(strFolder) == older);
        EXPECT_FALSE(HasTemporaryFiles(strFolder));
    }
    // SIGTERM right after file N was created (before the tool could remember it): status 143, no
    // temporary file left. The last creation is the commit record, which the signal waits for: the
    // newer set is complete then, and the tool may end by the signal or by itself.
    for (int n = 1; n <= mapCounts.at("creates"); ++n) {
        SCOPED_TRACE("SIGTERM at creation " + std::to_string(n));
        Restore();
        const CRunResult stopped = Fault({"ORVAN_FAULT_OPEN_SIGNAL=15", "ORVAN_FAULT_OPEN_AT=" + std::to_string(n)});
        const bool bRecord = n == mapCounts.at("creates");
        EXPECT_TRUE(stopped.m_iStatus == 143 || (bRecord && stopped.m_iStatus == 0)) << stopped.m_strStderr;
        EXPECT_FALSE(HasTemporaryFiles(strFolder));
        const CSnapshot after = Snapshot(strFolder);
        EXPECT_TRUE(after == (bRecord ? newer : older)) << "holds: " << Names(after);
    }
}

// A FragPipe PSM table of two proteins; bWithSecond adds the second protein's peptide.
std::string PsmTable(bool bWithSecond)
{
    std::string strTable = "Spectrum\tSpectrum File\tPeptide\tModified Peptide\tProtein\tMapped Proteins\tIs Unique\n"
                           "A1.1.1.2\tinteract-A1.pep.xml\tLLSPADKTNVK\t\tPA\t\ttrue\n"
                           "A1.2.2.2\tinteract-A1.pep.xml\tLLSPADKTNVK\t\tPA\t\ttrue\n";
    if (bWithSecond) {
        strTable += "B1.3.3.2\tinteract-B1.pep.xml\tWWWPEDLK\t\tPB\t\ttrue\n";
    }
    return strTable;
}

constexpr const char* kImportFasta = ">PA first\nMDEKGHRLLSPADKTNVKAAWGK\n>PB second\nGGIGKAAARWWWPEDLK\n";

// A process that holds a folder's lock until it is killed (its holder text is this test program's).
class CLockHolder {
public:
    explicit CLockHolder(const std::string& strFolder)
    {
        int aiPipe[2];
        if (::pipe(aiPipe) != 0) {
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(aiPipe[0]);
            const char cLocked = LockOutputFolder(strFolder).empty() ? 'y' : 'n';
            const ssize_t iIgnored = ::write(aiPipe[1], &cLocked, 1);
            (void)iIgnored;
            ::pause();
            ::_exit(0);
        }
        ::close(aiPipe[1]);
        char cLocked = 0;
        m_bLocked = ::read(aiPipe[0], &cLocked, 1) == 1 && cLocked == 'y';
        ::close(aiPipe[0]);
    }
    ~CLockHolder()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            int iStatus = 0;
            ::waitpid(m_pid, &iStatus, 0);
        }
    }
    bool Locked() const { return m_bLocked; }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    bool m_bLocked = false;
};

// Starts a program without waiting for it; its standard output and error go to the files given.
pid_t Spawn(const std::string& strProgram, const std::vector<std::string>& vArgs, const std::string& strDirectory,
            const std::string& strOut, const std::string& strErr)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(strDirectory.c_str()) != 0) {
            ::_exit(127);
        }
        const int iOut = ::open(strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int iErr = ::open(strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(iOut, 1);
        ::dup2(iErr, 2);
        std::vector<char*> vArgv;
        vArgv.push_back(const_cast<char*>(strProgram.c_str()));
        for (const std::string& strArg : vArgs) {
            vArgv.push_back(const_cast<char*>(strArg.c_str()));
        }
        vArgv.push_back(nullptr);
        ::execv(strProgram.c_str(), vArgv.data());
        ::_exit(127);
    }
    return pid;
}

int WaitFor(pid_t pid)
{
    int iStatus = 0;
    ::waitpid(pid, &iStatus, 0);
    return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : 1000 + WTERMSIG(iStatus);
}

// The run log without its lines of elapsed seconds, which differ from run to run.
std::string LogWithoutTimes(const std::string& strLog)
{
    std::istringstream iss(strLog);
    std::string strLine;
    std::string strOut;
    while (std::getline(iss, strLine)) {
        if (!strLine.ends_with(" s")) {
            strOut += strLine + "\n";
        }
    }
    return strOut;
}

// The bundled example's parameters with one setting changed.
std::string ExampleParameters(const std::string& strThreshold, const std::string& strSeed)
{
    std::istringstream iss(ReadFile(SourcePath("examples/cptac-yeast-ups/parameters.txt")));
    std::string strLine;
    std::string strOut;
    while (std::getline(iss, strLine)) {
        if (strLine.rfind("SCThresholdDetecTrain=", 0) == 0) {
            strLine = "SCThresholdDetecTrain=\"" + strThreshold + "\"";
        } else if (strLine.rfind("RandomSeed=", 0) == 0) {
            strLine = "RandomSeed=\"" + strSeed + "\"";
        }
        strOut += strLine + "\n";
    }
    return strOut;
}

// A working directory for a full run of the bundled example with the shipped cleavage model.
void PrepareExampleRun(const std::string& strDirectory)
{
    fs::create_directories(strDirectory + "/result");
    const std::string strExample = SourcePath("examples/cptac-yeast-ups");
    fs::create_symlink(strExample + "/identification", strDirectory + "/identification");
    fs::create_symlink(strExample + "/yeast-and-ups.fasta", strDirectory + "/yeast-and-ups.fasta");
    fs::copy_file(SourcePath("data/aaindex.ini"), strDirectory + "/aaindex.ini");
    WriteFile(strDirectory + "/a.txt", ExampleParameters("2", "0"));
    WriteFile(strDirectory + "/b.txt", ExampleParameters("3", "1"));
}

void ResetExampleResult(const std::string& strDirectory)
{
    CopyFolder("", strDirectory + "/result");
    fs::copy_file(SourcePath("data/CleavageModel-default.mat"), strDirectory + "/result/CleavageModel.mat");
}

} // namespace

TEST(ResultSafetyEndToEnd, TwoRunsOnOneResultFolderOneCompletesTheOtherIsRefused)
{
    CTempDir dir;
    // Each parameter file's own files, from a run alone: the folder after the race must equal one of them.
    std::map<std::string, CSnapshot> mapReference;
    for (const char* pParameters : {"a.txt", "b.txt"}) {
        const std::string strAlone = dir.File(std::string("alone-") + pParameters);
        PrepareExampleRun(strAlone);
        ResetExampleResult(strAlone);
        const CRunResult alone = RunOrvan({"--threads", "1", pParameters}, strAlone);
        ASSERT_EQ(alone.m_iStatus, 0) << alone.m_strStdout << alone.m_strStderr;
        CSnapshot snapshot = Snapshot(strAlone + "/result");
        snapshot["Log.txt"] = LogWithoutTimes(snapshot["Log.txt"]);
        snapshot.erase("RunSummary.json");
        mapReference[pParameters] = snapshot;
    }
    ASSERT_NE(mapReference["a.txt"], mapReference["b.txt"]);

    const std::string strWork = dir.File("shared");
    PrepareExampleRun(strWork);
    const std::string strProgram = ORVAN_PROGRAM;
    for (int iTry = 0; iTry < 20; ++iTry) {
        SCOPED_TRACE("try " + std::to_string(iTry));
        ResetExampleResult(strWork);
        // The two start 0 to 19 ms apart, either one first.
        const std::string strFirst = iTry % 2 == 0 ? "a.txt" : "b.txt";
        const std::string strSecond = iTry % 2 == 0 ? "b.txt" : "a.txt";
        const pid_t first = Spawn(strProgram, {"--threads", "1", strFirst}, strWork, dir.File("out1"), dir.File("err1"));
        ::usleep(static_cast<useconds_t>((iTry * 7) % 20) * 1000);
        const pid_t second = Spawn(strProgram, {"--threads", "1", strSecond}, strWork, dir.File("out2"), dir.File("err2"));
        const int iFirst = WaitFor(first);
        const int iSecond = WaitFor(second);
        ASSERT_TRUE((iFirst == 0 && iSecond == 1) || (iFirst == 1 && iSecond == 0))
            << iFirst << " " << iSecond << "\n" << ReadFile(dir.File("out1")) << ReadFile(dir.File("out2"));
        const bool bFirstWon = iFirst == 0;
        const pid_t winner = bFirstWon ? first : second;
        const std::string strWinner = bFirstWon ? strFirst : strSecond;
        // The refused run says only why, on the console and on standard error, and touched nothing.
        const std::string strMessage = "Error:\tThe result folder result is in use: process " + std::to_string(winner) +
                                       " (ConstructOrvanSeparateTrainSet) is writing into it. Wait until that run "
                                       "has ended, or give another folder.\n";
        EXPECT_EQ(ReadFile(dir.File(bFirstWon ? "out2" : "out1")), strMessage);
        EXPECT_EQ(ReadFile(dir.File(bFirstWon ? "err2" : "err1")), strMessage);
        // Every file of the folder is the winner's own.
        CSnapshot snapshot = Snapshot(strWork + "/result");
        ASSERT_EQ(snapshot.count("RunSummary.json"), 1u);
        EXPECT_EQ(nlohmann::json::parse(snapshot["RunSummary.json"])["status"], "completed");
        snapshot.erase("RunSummary.json");
        snapshot["Log.txt"] = LogWithoutTimes(snapshot["Log.txt"]);
        EXPECT_TRUE(snapshot == mapReference[strWinner]) << "the folder does not hold " << strWinner << "'s files alone";
        EXPECT_FALSE(HasTemporaryFiles(strWork + "/result"));
    }
}

TEST(ResultSafetyEndToEnd, EveryWriterRefusesAFolderAnotherProcessHoldsAndTouchesNothing)
{
    CTempDir dir;
    fs::create_directories(dir.Path() / "held");
    // What an earlier run left: a temporary file and a summary the start-up clean-up would remove.
    WriteFile(dir.File("held/Log.txt"), "earlier log\n");
    WriteFile(dir.File("held/RunSummary.json"), "{}\n");
    WriteFile(dir.File("held/peptides.txt.part"), "half\n");
    WriteFile(dir.File("held/CCleavagePredictorTrainXY.txt"), "1\t1\n");
    WriteFile(dir.File("parameters.txt"), "OrvanResultPath=\"held\"\nIdentResultDirectoryPath=\"ident\"\n");
    const CSnapshot before = Snapshot(dir.File("held"));
    const CLockHolder holder(dir.File("held"));
    ASSERT_TRUE(holder.Locked());
    const std::string strHeld = "The result folder held is in use: process " + std::to_string(holder.Pid()) +
                                " (orvan_e2e_tests) is writing into it.";
    const struct {
        std::string strProgram;
        std::vector<std::string> vArgs;
        bool bConsole; // the run refuses on the console too
    } aCases[] = {
        {ORVAN_PROGRAM, {"parameters.txt"}, true},
        {ToolPath("ImportIdentification"), {"--engine", "fragpipe", "psm.tsv", "--fasta", "db.fasta", "-o", "held"}, false},
        {ToolPath("DesignAssayPanel"), {"--model", "m.json", "--fasta", "db.fasta", "--output-dir", "held"}, false},
        {ToolPath("WriteQcReport"), {"held"}, false},
        {ToolPath("TrainCleavageModel"), {"held/CCleavagePredictorTrainXY.txt"}, false},
        {ToolPath("TrainDetectabilityModel"), {"held"}, false},
        {ToolPath("TrainRetentionModel"), {"held", "-o", "held"}, false},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.strProgram);
        const CRunResult result = RunCommand(c.strProgram, c.vArgs, dir.Str());
        EXPECT_EQ(result.m_iStatus, 1);
        EXPECT_NE(result.m_strStderr.find("Error:\t" + strHeld), std::string::npos) << result.m_strStderr;
        EXPECT_EQ(result.m_strStdout.find(strHeld) != std::string::npos, c.bConsole) << result.m_strStdout;
        EXPECT_TRUE(Snapshot(dir.File("held")) == before);
        EXPECT_TRUE(fs::exists(dir.File("held/peptides.txt.part")));
    }
}

TEST(ResultSafetyEndToEnd, ImportIdentificationLeavesTheOlderOrTheNewerSetWhole)
{
    if (!FaultShimPresent()) {
        GTEST_SKIP() << "the fault-injection library is not built";
    }
    CTempDir dir;
    WriteFile(dir.File("older.tsv"), PsmTable(false));
    WriteFile(dir.File("newer.tsv"), PsmTable(true));
    WriteFile(dir.File("db.fasta"), kImportFasta);
    const CRunResult older = RunCommand(ToolPath("ImportIdentification"),
                                        {"--engine", "fragpipe", "older.tsv", "--fasta", "db.fasta", "-o", "older-set"}, dir.Str());
    ASSERT_EQ(older.m_iStatus, 0) << older.m_strStderr;
    ASSERT_EQ(Snapshot(dir.File("older-set")).size(), 2u);
    CheckSetStaysWhole({ToolPath("ImportIdentification"),
                        dir.Str(),
                        "ident-out",
                        {"--engine", "fragpipe", "newer.tsv", "--fasta", "db.fasta", "-o", "ident-out"},
                        {"--engine", "fragpipe", "missing.tsv", "--fasta", "db.fasta", "-o", "ident-out"},
                        dir.File("older-set")});
}

// DesignAssayPanel with a model trained once on a synthetic run and a cleavage model that cuts
// every site with probability 1/2.
class PanelSafetyEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pDir = std::make_unique<CTempDir>();
        WriteSyntheticRun(s_pDir->File("run"), 0, 12);
        const CRunResult train = RunCommand(
            ToolPath("TrainDetectabilityModel"),
            {"run", "--train-on", "run", "--no-tune", "--rounds", "10", "--threads", "1", "--folds", "3"}, s_pDir->Str());
        ASSERT_EQ(train.m_iStatus, 0) << train.m_strStderr;
        ASSERT_NO_THROW(WriteCleavageModel(s_pDir->File("cleavage.mat"), CCleavageModel()));
        fs::copy_file(SourcePath("data/aaindex.ini"), s_pDir->File("aaindex.ini"));
        WriteFile(s_pDir->File("proteins.fasta"), ">sp|PA|A\nMDEKGHRLLSPADKTNVKAAWGKCCCR\n>sp|PB|B\nGGIGKAAARWWWPEDLK\n"
                                                 ">sp|PE|E\nMMMKMMMRYYYKAAAK\n");
    }
    static void TearDownTestSuite() { s_pDir.reset(); }

    static std::vector<std::string> Args(const std::string& strFolder, const std::string& strTop,
                                         const std::string& strFasta, const std::string& strRule = ">sp\\|(\\w+)\\|")
    {
        return {"--model",  "run/DetectabilityModel.json",
                "--fasta",  strFasta,
                "--rule",   strRule,
                "--cleavage-model", "cleavage.mat",
                "--masses", SourcePath("data/ResidueMasses.tsv"),
                "--threads", "1",
                "--top",    strTop,
                "--output-dir", strFolder};
    }

    static std::unique_ptr<CTempDir> s_pDir;
};
std::unique_ptr<CTempDir> PanelSafetyEndToEnd::s_pDir;

TEST_F(PanelSafetyEndToEnd, DesignAssayPanelLeavesTheOlderOrTheNewerSetWhole)
{
    if (!FaultShimPresent()) {
        GTEST_SKIP() << "the fault-injection library is not built";
    }
    const CRunResult older = RunCommand(ToolPath("DesignAssayPanel"), Args("older-set", "1", "proteins.fasta"), s_pDir->Str());
    ASSERT_EQ(older.m_iStatus, 0) << older.m_strStderr;
    ASSERT_GE(Snapshot(s_pDir->File("older-set")).size(), 6u);
    CheckSetStaysWhole({ToolPath("DesignAssayPanel"), s_pDir->Str(), "panel-out", Args("panel-out", "3", "proteins.fasta"),
                        Args("panel-out", "3", "missing.fasta"), s_pDir->File("older-set")});
}

TEST_F(PanelSafetyEndToEnd, InputsThatAreNoRegularFilesAndBadOptionsAreRefusedBeforeAnyFile)
{
    ASSERT_EQ(::mkfifo(s_pDir->File("proteins.fifo").c_str(), 0600), 0);
    const struct {
        const char* pName;
        std::vector<std::string> vArgs;
        int iStatus;
        std::string strMessage;
    } aCases[] = {
        // A rule without a group would name every protein "" and end in a misleading duplicate.
        {"rule without a group", Args("refused", "3", "proteins.fasta", ">sp\\|\\w+\\|"), 1,
         "Error:\tThe identifier rule >sp\\|\\w+\\| has no capture group: its group 1 must give the protein "
         "identifier of a header.\n"},
        {"negative block size", [] {
             std::vector<std::string> v = Args("refused", "3", "proteins.fasta");
             v.insert(v.end(), {"--block-proteins", "-1"});
             return v;
         }(), 2, "--block-proteins: -1 is below 0; give 0 (all at once) or more proteins"},
        // A FIFO would block the reader, a device never end: refused with what they are.
        {"FIFO", Args("refused", "3", "proteins.fifo"), 1,
         "Error:\tCannot open proteins.fifo: it is a FIFO, not a regular file\n"},
        {"device", Args("refused", "3", "/dev/zero"), 1,
         "Error:\tCannot open /dev/zero: it is a character device, not a regular file\n"},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pName);
        const CRunResult result = RunCommand(ToolPath("DesignAssayPanel"), c.vArgs, s_pDir->Str());
        EXPECT_EQ(result.m_iStatus, c.iStatus);
        EXPECT_NE(result.m_strStderr.find(c.strMessage), std::string::npos) << result.m_strStderr;
        EXPECT_TRUE(Snapshot(s_pDir->File("refused")).empty());
    }
}

TEST(ResultSafetyEndToEnd, AStopSignalAtAnyFileCreationOfTheRunLeavesNoTemporaryFile)
{
    if (!FaultShimPresent()) {
        GTEST_SKIP() << "the fault-injection library is not built";
    }
    CFixture fixture;
    const std::string strParameters = fixture.Parameters();
    const std::map<std::string, int> mapCounts = [&] {
        const std::string strCountFile = fixture.m_dir.File("counts.txt");
        const CRunResult counted = RunOrvanWithFault({strParameters}, fixture.m_dir.Str(),
                                                     {"ORVAN_FAULT_FILE=out/", "ORVAN_FAULT_COUNT_FILE=" + strCountFile});
        EXPECT_EQ(counted.m_iStatus, 255) << counted.m_strStdout;
        std::map<std::string, int> mapValues;
        std::istringstream iss(ReadFile(strCountFile));
        std::string strKey;
        int iValue = 0;
        while (iss >> strKey >> iValue) {
            mapValues[strKey] = iValue;
        }
        return mapValues;
    }();
    const CSnapshot complete = Snapshot(fixture.m_dir.File("out"));
    ASSERT_GE(mapCounts.at("creates"), 10);
    for (int n = 1; n <= mapCounts.at("creates"); ++n) {
        SCOPED_TRACE("SIGINT at creation " + std::to_string(n));
        CopyFolder("", fixture.m_dir.File("out"));
        const CRunResult result = RunOrvanWithFault(
            {strParameters}, fixture.m_dir.Str(),
            {"ORVAN_FAULT_FILE=out/", "ORVAN_FAULT_OPEN_SIGNAL=2", "ORVAN_FAULT_OPEN_AT=" + std::to_string(n)});
        EXPECT_FALSE(HasTemporaryFiles(fixture.m_dir.File("out")));
        const CSnapshot after = Snapshot(fixture.m_dir.File("out"));
        if (result.m_iStatus == 130) {
            // Stopped: the pass's views and summary never appear, the files completed before stay.
            EXPECT_EQ(after.count("RunSummary.json"), 0u);
            EXPECT_EQ(after.count("orvan_run_stats_mqc.json"), 0u);
            for (const auto& [strName, strText] : after) {
                if (strName != "Log.txt") {
                    EXPECT_EQ(strText, complete.at(strName)) << strName;
                }
            }
        } else {
            // Once the summary is being written the run has completed, and the signal waits.
            EXPECT_EQ(result.m_iStatus, 255) << result.m_strStdout << result.m_strStderr;
            EXPECT_EQ(after.size(), complete.size()) << Names(after);
        }
    }
}

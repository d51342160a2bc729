// End-to-end runs of the built program in a temporary directory: the input phase on a small
// fixture whose every count is worked out by hand, and a table of failing runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/EndToEnd.h"
#include "tests/TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

#include "tests/RunFixture.h"

// Runs the program once on the unchanged fixture and checks the start of the console and of the
// log, seven output files in full and the entries of the working directory. The expected numbers
// hang together: five groups less P5, which has no sequence, give four proteins; the upper half of
// four is two, and P1 alone stands in both halves; its two peptides stay, so five of the seven
// loaded peptides are dropped.
TEST(RunEndToEnd, InputPhaseOnAHandWorkedFixture)
{
    CFixture fixture;
    // The fixture's directory is the working directory of the run, so the messages show relative
    // paths such as ident/peptides.txt and can be compared as fixed text.
    const CRunResult result = RunOrvan({fixture.Parameters()}, fixture.m_dir.Str());
    // Without a trained cleavage model the run stops after the cleavage training set.
    EXPECT_EQ(result.m_iStatus, 255);
    // Select 0 proteins is half of the one remaining protein, rounded down. The last line expects
    // the phase to be measured as 0 s, so the text holds only while the input phase is that quick.
    const std::string strConsole =
        "Start of ConstructOrvanSeparateTrainSet:\n"
        "\tSet basic parameters\n"
        "There is not cleavagemodel.mat in out\n"
        "Load group unique peptides from ident/peptides.txt\n"
        "Warning:\tSkipped line 14 of ident/peptides.txt: it has 2 fields, fewer than the columns needed.\n"
        "\tLoaded 7 group unique peptides.\n"
        "Load 5 protein groups.\n"
        "Saved 1 identified proteins without protein sequences.\n"
        "There are 4 proteins which have sequence in the fasta file.\n"
        "Cannot find protein P5\n"
        "Save identified protein groups into out/AllIdentProteins.txt\n"
        "Save identified protein groups into out/RemainIdentProteins.txt\n"
        "After deleting low abundance proteins, leave 1 proteins\n"
        "After deleting proteins, leave 2 identified peptides\n"
        "Select 0 proteins for training detectability model\n"
        "Saved 1 protein groups into out/IdentifiedProteins.fasta.\n"
        "Save identified peptides into out/IdentifiedPeptides.txt\n"
        "Preprocess the input data using 0 s\n\n";
    // Only the beginning is compared, as the run goes on to the cleavage training set. If the
    // console is shorter than the expected text, substr returns it whole and the check fails with
    // both texts printed.
    EXPECT_EQ(result.m_strStdout.substr(0, strConsole.size()), strConsole);
    const std::string strLog = ReadFile(fixture.m_dir.File("out/Log.txt"));
    // The log is not a copy of the console: it has no tab before Set basic parameters, no line
    // about the detectability selection, and a time with six decimals. A changed message may
    // therefore need a change in both texts.
    const std::string strExpectedLog =
        "Start of ConstructOrvanSeparateTrainSet:\n"
        "Set basic parameters\n"
        "There is not cleavagemodel.mat in out\n"
        "Load group unique peptides from ident/peptides.txt\n"
        "Warning:\tSkipped line 14 of ident/peptides.txt: it has 2 fields, fewer than the columns needed.\n"
        "\tLoaded 7 group unique peptides.\n"
        "Load 5 protein groups.\n"
        "Saved 1 identified proteins without protein sequences.\n"
        "There are 4 proteins which have sequence in the fasta file.\n"
        "Cannot find protein P5\n"
        "Save identified protein groups into out/AllIdentProteins.txt\n"
        "Save identified protein groups into out/RemainIdentProteins.txt\n"
        "After deleting low abundance proteins, leave 1 proteins\n"
        "After deleting proteins, leave 2 identified peptides\n"
        "Saved 1 protein groups into out/IdentifiedProteins.fasta.\n"
        "Save identified peptides into out/IdentifiedPeptides.txt\n"
        "Preprocess the input data using 0.000000 s\n\n";
    EXPECT_EQ(strLog.substr(0, strExpectedLog.size()), strExpectedLog);

    // Counts: P1 4, P2 1, P3 5, P4 3; coverages 1, 0.5, 0.5, 1. By count P3 and P1 lead, by coverage
    // P1 and P4 (the tie order of the descending sort): only P1 is in both upper halves.
    const std::string strTableHeader =
        "Protein ID\tNumber of Group unique peptides\tNumber of Group shared peptides\tSC\tSequence Coverage\n";
    // FilteredProteins.txt has one line for each dropped peptide, not for each protein, so P4
    // stands there twice; its five lines and the two rows of IdentifiedPeptides.txt make up the
    // seven loaded peptides. P1 has coverage 1 because AAAAK and CCCCR mark all ten residues of
    // AAAAKCCCCR. P5 is in neither protein table, as it was set aside for want of a sequence.
    const std::map<std::string, std::string> mapFiles = {
        {"MissingProteins.txt", "P6\n"},
        {"IdentProteinsWithoutSeq.txt", "P5\n"},
        {"AllIdentProteins.txt", strTableHeader + "P1\t0\t0\t4\t1\nP2\t0\t0\t1\t0.5\nP3\t0\t0\t5\t0.5\nP4\t0\t0\t3\t1\n"},
        {"RemainIdentProteins.txt", strTableHeader + "P1\t0\t0\t4\t1\n"},
        {"FilteredProteins.txt", "P2\nP3\nP4\nP5\nP4\n"},
        {"IdentifiedProteins.fasta", ">sp|P1|ONE\nAAAAKCCCCR\n"},
        {"IdentifiedPeptides.txt", "Accession\tPeptides\nP1\tAAAAK\nP1\tCCCCR\n"},
    };
    for (const auto& [strName, strContent] : mapFiles) {
        EXPECT_EQ(ReadFile(fixture.m_dir.File("out/" + strName)), strContent) << strName;
    }
    // Nothing is written outside the result directory.
    size_t iEntries = 0;
    // The iterator does not enter subdirectories, so the files inside out do not count, while a
    // stray file beside the parameter file would be a fifth entry.
    for (const auto& entry : fs::directory_iterator(fixture.m_dir.Path())) {
        (void)entry;
        ++iEntries;
    }
    EXPECT_EQ(iEntries, 4u); // ident, out, db.fasta, parameters.txt
}

// Each case spoils one thing in a fresh fixture and pins the exit status, the end of the console
// and the end of the log. The cases go from the arguments and the parameter file through the
// result directory and the settings to the design file, the peptide table and the FASTA file.
TEST(RunEndToEnd, FailingRuns)
{
    struct Case {
        std::string strName;
        // Called before the program starts, so it may also delete or overwrite the fixture's input
        // files.
        std::function<std::vector<std::string>(CFixture&)> prepare; // returns the arguments
        // The status as the parent process sees it, cut to its low eight bits: -1 arrives as 255
        // and -4 as 252.
        int iStatus;
        std::string strConsoleEnd; // the console must end with this text
        // An empty string would match the end of every log, so a log that must not exist needs a
        // mark of its own.
        std::string strLogEnd;     // Log.txt must end with this text ("-" when no log may exist)
    };
    // Text given to Parameters goes ahead of the fixture's own lines, and the first value of a key
    // is the one used, so one added line overrides a setting. The second argument names a key to
    // leave out. A first line without a quoted value stops the reading at once: the result
    // directory stays unknown, and no log can be opened.
    const std::vector<Case> vCases = {
        {"no argument", [](CFixture&) { return std::vector<std::string>{}; }, 1,
         "Usage: ConstructOrvanSeparateTrainSet PARAMETER_FILE\n", "-"},
        {"missing parameter file", [](CFixture&) { return std::vector<std::string>{"nothing.txt"}; }, 2,
         "Error:\tCannot open parameter file: nothing.txt\n"
         "Cannot read the result directory path from the parameter file.\n",
         "-"},
        {"no quoted value", [](CFixture& f) { return std::vector<std::string>{f.Parameters("Parameters of my run\n")}; }, 2,
         "Error:\tCannot read parameter from Parameters of my run\n"
         "Cannot read the result directory path from the parameter file.\n",
         "-"},
        {"result directory missing",
         [](CFixture& f) { return std::vector<std::string>{f.Parameters("OrvanResultPath=\"nowhere\"\n")}; }, 252,
         "Error:\tCan not open or create log file:nowhere/Log.txt\n"
         "Start of ConstructOrvanSeparateTrainSet:\nPlease check the log file is opening.\n",
         "-"},
        {"result directory is a file",
         [](CFixture& f) { return std::vector<std::string>{f.Parameters("OrvanResultPath=\"db.fasta\"\n")}; }, 252,
         "Error:\tCan not open or create log file:db.fasta/Log.txt\n"
         "Start of ConstructOrvanSeparateTrainSet:\nPlease check the log file is opening.\n",
         "-"},
        {"missing key", [](CFixture& f) { return std::vector<std::string>{f.Parameters("", "ProteinSequenceFilePath")}; }, 1,
         "Parameter ProteinSequenceFilePath is not correct\n", "Parameter ProteinSequenceFilePath is not correct\n"},
        {"bad rule", [](CFixture& f) { return std::vector<std::string>{f.Parameters("IdentifierParsingRule=\"(\"\n")}; }, 1,
         "Error:\tThe parameter IdentifierParsingRule is not a valid regular expression.\n",
         "Error:\tThe parameter IdentifierParsingRule is not a valid regular expression.\n"},
        {"flag not boolean",
         [](CFixture& f) { return std::vector<std::string>{f.Parameters("IfExistContaminantProtein=\"1\"\n")}; }, 1,
         "Cannot convert 1 to bool!\n", "Error:\tCannot convert 1 to bool!\n"},
        {"design missing",
         [](CFixture& f) {
             // The rest of the ident directory stays, so the run gets as far as the design file.
             // Its absence gives status 2, while a missing peptide table or FASTA file gives 1.
             fs::remove(f.m_dir.File("ident/experimentalDesignTemplate.txt"));
             return std::vector<std::string>{f.Parameters()};
         },
         2, "Cannot open file ident/experimentalDesignTemplate.txt\n",
         "Error:\tCannot open file ident/experimentalDesignTemplate.txt\n"},
        {"design without Experiment",
         [](CFixture& f) {
             // Experiments merely begins like the wanted heading; the column has to match by its
             // whole name.
             WriteFile(f.m_dir.File("ident/experimentalDesignTemplate.txt"), "Name\tExperiments\nraw\tA\n");
             return std::vector<std::string>{f.Parameters()};
         },
         255, "Cannot find Experiment column in the experimentDesignTempate.txt\n",
         "Cannot find Experiment column in the experimentDesignTempate.txt\n"},
        {"peptide table missing",
         [](CFixture& f) {
             // The log's message goes on to say that the path is needed, while the console's ends
             // after the file name, so the two endings are written out separately.
             fs::remove(f.m_dir.File("ident/peptides.txt"));
             return std::vector<std::string>{f.Parameters()};
         },
         1, "Cannot open ident/Peptides.txt\n",
         "Error:\tCannot open ident/Peptides.txt. The path of Peptides.txt is needed here.\n"},
        {"peptide table empty",
         [](CFixture& f) {
             // Unlike the deleted file of the case before, an empty one can be opened, so the run
             // fails on its content and with another message.
             WriteFile(f.m_dir.File("ident/peptides.txt"), "");
             return std::vector<std::string>{f.Parameters()};
         },
         1, "Error:\tThe format of proteinGroups.txt  is wrong.\n", "Error:\tThe format of proteinGroups.txt  is wrong.\n"},
        {"intensity column missing",
         [](CFixture& f) {
             // An intensity column is looked for by experiment name, and the peptide table has
             // none for C. The expected texts have no final newline because the message ends
             // without one.
             WriteFile(f.m_dir.File("ident/experimentalDesignTemplate.txt"), "Experiment\nA\nC\n");
             return std::vector<std::string>{f.Parameters()};
         },
         1, "Error:\tCannot find the column \"Intensity C\" in the peptides.txt.",
         "Error:\tCannot find the column \"Intensity C\" in the peptides.txt."},
        {"FASTA missing",
         [](CFixture& f) {
             fs::remove(f.m_dir.File("db.fasta"));
             return std::vector<std::string>{f.Parameters()};
         },
         1, "Error:\tCannot open db.fasta\n", "Error:\tCannot open db.fasta\n"},
        {"FASTA without header",
         [](CFixture& f) {
             // The residues MKR stand before any header and so belong to no protein. The whole
             // file is refused, even though a well-formed entry follows.
             WriteFile(f.m_dir.File("db.fasta"), "MKR\n>sp|P1|ONE\nAAAAKCCCCR\n");
             return std::vector<std::string>{f.Parameters()};
         },
         1, "Error:\tThe first non-empty line of db.fasta is not a FASTA header.\n",
         "Error:\tThe first non-empty line of db.fasta is not a FASTA header.\n"},
        {"rule matches no header",
         [](CFixture& f) { return std::vector<std::string>{f.Parameters("IdentifierParsingRule=\"^>tr\\|(\\S+)\"\n")}; }, 1,
         "Error:\tCannot parse the fasta file by the regular expression.\n",
         "Error:\tCannot parse the fasta file by the regular expression.\n"},
        {"rule without capture group",
         [](CFixture& f) { return std::vector<std::string>{f.Parameters("IdentifierParsingRule=\">\\S+\"\n")}; }, 1,
         "Error:\tThe parameter IdentifierParsingRule has no capture group: group 1 of its first match in a header "
         "line is the protein identifier, as in >(\\S+).\n",
         "Error:\tThe parameter IdentifierParsingRule has no capture group: group 1 of its first match in a header "
         "line is the protein identifier, as in >(\\S+).\n"},
    };
    for (const Case& c : vCases) {
        // A new fixture for each case keeps a file deleted or overwritten by one case from
        // affecting the next.
        CFixture fixture;
        const std::vector<std::string> vArgs = c.prepare(fixture);
        const CRunResult result = RunOrvan(vArgs, fixture.m_dir.Str());
        EXPECT_EQ(result.m_iStatus, c.iStatus) << c.strName;
        const std::string& strOut = result.m_strStdout;
        // This is an ends-with test. The size comparison must come first: with a console shorter
        // than the expected text the unsigned subtraction would wrap round and compare would
        // throw, which would end the whole table instead of failing one case.
        EXPECT_TRUE(strOut.size() >= c.strConsoleEnd.size() &&
                    strOut.compare(strOut.size() - c.strConsoleEnd.size(), std::string::npos, c.strConsoleEnd) == 0)
            << c.strName << ": console was\n"
            << strOut;
        // The fixture's own out directory is searched, so in the cases that name another result
        // directory this also shows that the run did not fall back to out.
        if (c.strLogEnd == "-") {
            EXPECT_FALSE(fs::exists(fixture.m_dir.File("out/Log.txt"))) << c.strName;
        } else {
            const std::string strLog = ReadFile(fixture.m_dir.File("out/Log.txt"));
            EXPECT_TRUE(strLog.size() >= c.strLogEnd.size() &&
                        strLog.compare(strLog.size() - c.strLogEnd.size(), std::string::npos, c.strLogEnd) == 0)
                << c.strName << ": log was\n"
                << strLog;
        }
    }
}

// Two runs on one fixture, which differ in whether the working directory is also the result
// directory. The exit statuses are not compared; only the fate of the model file counts here.
TEST(RunEndToEnd, ModelFileIsCopiedToTheWorkingDirectoryAndStaleCopiesRemoved)
{
    CFixture fixture;
    const std::string strParameters = fixture.Parameters();
    // A stale model in the working directory is removed when the result directory has none.
    WriteFile(fixture.m_dir.File("CleavageModel.mat"), "stale");
    // At this point out holds no model, so the file in the working directory cannot stem from the
    // current results and has to go.
    RunOrvan({strParameters}, fixture.m_dir.Str());
    EXPECT_FALSE(fs::exists(fixture.m_dir.File("CleavageModel.mat")));

    // A run working inside its own result directory keeps the model where it is.
    WriteFile(fixture.m_dir.File("out/CleavageModel.mat"), "model bytes");
    // The paths are written as seen from out, hence the ../ before the inputs, and the result
    // directory is the working directory itself.
    WriteFile(fixture.m_dir.File("out/p.txt"), "OrvanResultPath=\".\"\nIdentResultDirectoryPath=\"../ident\"\n"
                                               "ProteinSequenceFilePath=\"../db.fasta\"\n"
                                               "IdentifierParsingRule=\">sp\\|(\\w+)\\|\"\n"
                                               "IfExistContaminantProtein=\"false\"\n");
    // The model in the result directory and the one in the working directory are now the same
    // file. Removing the working copy, as in the run above, would destroy the only model, so its
    // bytes must come through unchanged.
    RunOrvan({"p.txt"}, fixture.m_dir.File("out"));
    EXPECT_EQ(ReadFile(fixture.m_dir.File("out/CleavageModel.mat")), "model bytes");
}

// Both options succeed in an empty directory, so they need neither a parameter file nor input.
// Without any argument the same usage line comes with status 1.
TEST(RunEndToEnd, HelpAndVersion)
{
    CTempDir dir;
    const CRunResult help = RunOrvan({"--help"}, dir.Str());
    EXPECT_EQ(help.m_iStatus, 0);
    // With start position 0, rfind can match only at the very beginning, so this is a starts-with
    // test that leaves the rest of the text open.
    EXPECT_EQ(help.m_strStdout.rfind("Usage: ConstructOrvanSeparateTrainSet PARAMETER_FILE\n", 0), 0u);
    const CRunResult version = RunOrvan({"--version"}, dir.Str());
    EXPECT_EQ(version.m_iStatus, 0);
    EXPECT_EQ(version.m_strStdout.rfind("ConstructOrvanSeparateTrainSet ", 0), 0u);
}

// Takes the same seven files that the hand-worked test compares, so an output added there belongs
// in this list too.
TEST(RunEndToEnd, AFileThatCannotBeWrittenFailsTheRun)
{
    // Each output of the input phase in turn meets a disk that is full from its first write on.
    for (const std::string strName :
         {"MissingProteins.txt", "IdentProteinsWithoutSeq.txt", "AllIdentProteins.txt", "RemainIdentProteins.txt",
          "FilteredProteins.txt", "IdentifiedProteins.fasta", "IdentifiedPeptides.txt"}) {
        CFixture fixture;
        // The fault is aimed at the .part name because the output is written there first, not
        // under its final name.
        const CRunResult result = RunOrvanWithFault(
            {fixture.Parameters()}, fixture.m_dir.Str(),
            {"ORVAN_FAULT_FILE=/out/" + strName + ".part", "ORVAN_FAULT_WRITE_AT=1", "ORVAN_FAULT_STICKY=1"});
        EXPECT_EQ(result.m_iStatus, 255) << strName;
        const std::string strMessage = "Error:\tCannot write out/" + strName + "\n";
        // The message may stand anywhere in the console, but the log has to end with it.
        EXPECT_NE(result.m_strStdout.find(strMessage), std::string::npos) << strName << "\n" << result.m_strStdout;
        const std::string strLog = ReadFile(fixture.m_dir.File("out/Log.txt"));
        // The min keeps the start position from wrapping below zero when the log is shorter than
        // the message; substr then returns the whole log and the check fails in the ordinary way.
        EXPECT_EQ(strLog.substr(strLog.size() - std::min(strLog.size(), strMessage.size())), strMessage) << strName;
        // Nothing may stand under the final name, or a later reader could take a cut file for a
        // complete one. The partial file must be gone as well.
        EXPECT_FALSE(fs::exists(fixture.m_dir.File("out/" + strName))) << strName;
        EXPECT_FALSE(fs::exists(fixture.m_dir.File("out/" + strName + ".part"))) << strName;
    }
}

// The command line the tools share: closest-option suggestions, older spellings, value names in the
// help and the parser's messages said plainly.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "common/ToolOptions.h"
#include "common/Version.h"

namespace {

// A parser with the kinds of option the tools have.
struct CSampleTool {
    CLI::App app{"A sample tool."};
    std::string strFasta;
    std::string strOutput;
    std::string strRule = ">(\\S+)";
    int iTop = 3;
    double dQ = 0.01;
    std::string strRankBy = "observed";
    int iMinLeft = 2;
    std::vector<std::string> vTables;
    CSampleTool()
    {
        app.add_option("--fasta", strFasta, "protein sequences")->required();
        app.add_option("-o,--output", strOutput, "the folder to write");
        app.add_option("--rule", strRule, "identifier rule")->capture_default_str();
        app.add_option("--top", iTop, "peptides per protein")->check(CLI::Range(1, 100))->capture_default_str();
        app.add_option("--max-q-value", dQ, "q-value filter")->check(CLI::Range(0.0, 1.0));
        app.add_option("--rank-by", strRankBy, "order")->check(CLI::IsMember({"observed", "score"}));
        app.add_option("--min-left", iMinLeft, "a threshold");
        app.add_option("TABLE", vTables, "tables");
        NameOptionValues(app, {{"--fasta", "FILE"}, {"--output", "DIR"}, {"TABLE", "TABLE"}, {"--no-such", "X"}});
    }
};

std::vector<char*> Argv(std::vector<std::string>& vArgs)
{
    std::vector<char*> vArgv;
    for (std::string& str : vArgs) {
        vArgv.push_back(str.data());
    }
    return vArgv;
}

} // namespace

TEST(ToolOptions, AnUnknownOptionIsNamedWithTheClosestValidOne)
{
    const CSampleTool tool;
    const struct {
        const char* pTyped;
        const char* pClosest; // "" when nothing is near enough to suggest
    } aCases[] = {
        {"--fasat", "--fasta"},      // two letters swapped
        {"--fast", "--fasta"},       // one left out
        {"--FASTA", "--fasta"},      // another case
        {"--minleft", "--min-left"}, // the hyphen left out
        {"--MinLeft", "--min-left"}, // the parameter file's spelling
        {"--outptu=x", "--output"},  // with its value attached
        {"--max-q", ""},             // a third of the name: too far to guess
        {"--threads", ""},           // another word
        {"-x", ""},                  // one letter says nothing
    };
    for (const auto& c : aCases) {
        EXPECT_EQ(ClosestOption(tool.app, c.pTyped), c.pClosest) << c.pTyped;
    }
}

TEST(ToolOptions, UnknownOptionsAreTheArgumentsThatNameNoOption)
{
    const CSampleTool tool;
    const std::vector<std::string> vArgs = {
        "--fasta",        "db.fasta", "--top",         "-1",  "--fasat", "a.tsv",  "-o", "out",
        "--rule=>(\\S+)", "-q",       "--max-q-value", "-.5", "-oout",   "--help", "--", "--after-the-end"};
    // Values that look like negative numbers are values; "-oout" is -o with its value; after "--" every
    // argument is a positional.
    EXPECT_EQ(UnknownOptions(tool.app, vArgs), (std::vector<std::string>{"--fasat", "-q"}));
}

TEST(ToolOptions, OlderSpellingsAreReadWithOneNoteEach)
{
    CLI::App app{"trainer"};
    int iMinLeft = 0;
    std::string strRule;
    std::string strOutput;
    app.add_option("--min-left", iMinLeft, "");
    app.add_option("--rule", strRule, "");
    app.add_option("-o,--output", strOutput, "");
    std::vector<std::string> vGiven = {"Tool",    "--MinLeft", "3", "--MinLeft=4",  "--identifier-rule",
                                       ">(\\S+)", "--MaxMiss", "1", "--output-dir", "out",
                                       "--",      "--MinLeft"};
    std::vector<char*> vArgv = Argv(vGiven);
    std::ostringstream ossNotes;
    const std::vector<std::string> vArgs = WithCurrentSpellings(app, static_cast<int>(vArgv.size()), vArgv.data(), ossNotes);
    // --MaxMiss is an older spelling of an option this parser does not have: left for the parser to
    // refuse; after "--" nothing is an option.
    EXPECT_EQ(vArgs, (std::vector<std::string>{"--min-left", "3", "--min-left=4", "--rule", ">(\\S+)", "--MaxMiss", "1",
                                               "--output", "out", "--", "--MinLeft"}));
    EXPECT_EQ(ossNotes.str(), "Note:\t--MinLeft is now spelt --min-left; the old spelling is still read for a while.\n"
                              "Note:\t--identifier-rule is now spelt --rule; the old spelling is still read for a while.\n"
                              "Note:\t--output-dir is now spelt --output; the old spelling is still read for a while.\n");
    // Every older spelling is replaced by a lower-case name with hyphens.
    for (const COldSpelling& spelling : OldOptionSpellings()) {
        const std::string strNew = spelling.m_pNew;
        EXPECT_EQ(strNew.find_first_not_of("-abcdefghijklmnopqrstuvwxyz"), std::string::npos) << strNew;
    }
}

TEST(ToolOptions, TheHelpNamesValuesNotTypes)
{
    CSampleTool tool;
    std::vector<std::string> vGiven = {"SampleTool", "--help"};
    std::vector<char*> vArgv = Argv(vGiven);
    std::ostringstream ossOut;
    int iStatus = -1;
    EXPECT_FALSE(ParseToolCommandLine(tool.app, static_cast<int>(vArgv.size()), vArgv.data(), ossOut, iStatus));
    EXPECT_EQ(iStatus, 0);
    const std::string strHelp = ossOut.str();
    for (const char* pShown :
         {"Usage: SampleTool", "--fasta FILE (required)", "-o,--output DIR", "--top N (default 3)", "--max-q-value X",
          "--rank-by observed|score", "--rule TEXT (default >(\\S+))", "TABLE ...", "-V,--version"}) {
        EXPECT_NE(strHelp.find(pShown), std::string::npos) << pShown << "\n" << strHelp;
    }
    for (const char* pType : {"INT", "FLOAT", "TEXT:", "REQUIRED", "[1 - 100]"}) {
        EXPECT_EQ(strHelp.find(pType), std::string::npos) << pType << "\n" << strHelp;
    }
}

TEST(ToolOptions, VersionAndErrorsEndTheToolWithTheirStatus)
{
    const struct {
        std::vector<std::string> vArgs;
        bool bGoesOn;
        int iStatus;
        std::string strOut; // the start of what goes to out
    } aCases[] = {
        {{"--version"}, false, 0, VersionText("SampleTool") + "\n"},
        {{"-V", "--top", "2"}, false, 0, VersionText("SampleTool") + "\n"}, // before the missing --fasta
        {{"--fasta", "db.fasta", "--top", "2"}, true, -1, ""},
        {{"--top", "2"}, false, 2, ""},
        {{"--fasat", "db.fasta"}, false, 2, ""},
    };
    for (const auto& c : aCases) {
        CSampleTool tool;
        std::vector<std::string> vGiven = {"/some/folder/SampleTool"};
        vGiven.insert(vGiven.end(), c.vArgs.begin(), c.vArgs.end());
        std::vector<char*> vArgv = Argv(vGiven);
        std::ostringstream ossOut;
        int iStatus = -1;
        EXPECT_EQ(ParseToolCommandLine(tool.app, static_cast<int>(vArgv.size()), vArgv.data(), ossOut, iStatus), c.bGoesOn)
            << c.vArgs[0];
        EXPECT_EQ(iStatus, c.iStatus) << c.vArgs[0];
        EXPECT_EQ(ossOut.str(), c.strOut) << c.vArgs[0];
    }
    EXPECT_EQ(VersionText("SampleTool").rfind(std::string("SampleTool ") + ORVAN_VERSION, 0), 0u);
}

TEST(ToolOptions, TheParsersMessagesSaidPlainly)
{
    const struct {
        const char* pParser;
        const char* pPlain;
    } aCases[] = {
        {"--folds: 1 required INT missing", "--folds needs a value"},
        {"--output: At Most 1 required but received 2", "--output is given 2 times; give it once"},
        {"The following argument was not expected: extra.txt", "unexpected argument: extra.txt"},
        {"The following arguments were not expected: a b", "unexpected argument: a b"},
        {"--folds: Value 1 not in range 2 to 100", "--folds 1: give a value from 2 to 100"},
        {"--rank-by: foo not in {observed,score}", "--rank-by foo: give one of observed, score"},
        {"--objective: rank not in {binary,rank:ndcg,rank:pairwise}",
         "--objective rank: give one of binary, rank:ndcg, rank:pairwise"},
        // What the tools' own checks say is already plain, and passes as it is.
        {"--top: -1 is below 0; give 0 or more peptides per protein (0: all)",
         "--top: -1 is below 0; give 0 or more peptides per protein (0: all)"},
    };
    for (const auto& c : aCases) {
        EXPECT_EQ(PlainOptionError(c.pParser), c.pPlain);
    }
}

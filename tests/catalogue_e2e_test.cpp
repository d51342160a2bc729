// A catalogue of bad inputs, each run end to end: files exported by other programs, edited by hand
// or truncated must end with a clear message and status, never with a crash or a wrong success.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>

#include "tests/EndToEnd.h"
#include "tests/RunFixture.h"

using namespace testsupport;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// Cases put this text last in their console list. Texts are searched for in order, so finding it
// shows that the run got through training after printing the others.
const char* kTrainingEnd = "Have constructed the training set for cleavage model.\n";
// Rows appended to this header must keep its nine tab-separated fields. In
// "AAAAK\tP1\tyes\t\t\t1\t0\t0\t1" the two empty fields are Reverse and Potential contaminant,
// then come id 1, two zero intensities and one spectrum id. The closing line feed lets a row
// follow directly.
const char* kHeader =
    "Sequence\tProteins\tUnique (Groups)\tReverse\tPotential contaminant\tid\tIntensity A\tIntensity B\tMS/MS IDs\n";

// Cases are brace-initialised by position, so a change in the order of these fields must be made
// in every case too.
struct CCatalogueCase {
    std::string m_strName;
    std::function<void(CFixture&)> m_prepare;
    int m_iStatus;
    std::vector<std::string> m_vConsole; // texts the console must hold, in this order
    std::string m_strFile;               // a result file to check ("" for none)
    std::string m_strFileContent;
};

// Gives the same bytes on each run, so a failure can be repeated. 251 is prime and does not divide
// 7919, so each stretch of 251 bytes holds every value from 0 to 250 once, with NUL, tab, CR and
// LF among them.
std::string Binary(size_t iSize)
{
    std::string str(iSize, '\0');
    for (size_t i = 0; i < iSize; ++i) {
        // The first bytes are 13, 151 and 38: 7919 + 13 = 7932, and 7932 % 251 = 151.
        str[i] = static_cast<char>((i * 7919 + 13) % 251);
    }
    return str;
}

} // namespace

TEST(Catalogue, BadInputsEndCleanly)
{
    const std::string strProteinHeader =
        "Protein ID\tNumber of Group unique peptides\tNumber of Group shared peptides\tSC\tSequence Coverage\n";
    // Status 255 alone does not tell how far a run got: the empty design table ends with it early,
    // and so does every case that reaches kTrainingEnd. The console texts make the difference.
    const std::vector<CCatalogueCase> vCases = {
        {"empty design table",
         [](CFixture& f) { WriteFile(f.m_dir.File("ident/experimentalDesignTemplate.txt"), ""); },
         255,
         {"Cannot find Experiment column in the experimentDesignTempate.txt\n"},
         "",
         ""},
        {"empty FASTA",
         [](CFixture& f) { WriteFile(f.m_dir.File("db.fasta"), ""); },
         255,
         {"Warning:\tThe protein sequence file db.fasta holds no entry.\n", "There are 0 proteins", kTrainingEnd},
         "IdentProteinsWithoutSeq.txt",
         "P1\nP2\nP3\nP4\nP5\n"},
        {"peptide table with a header only",
         [](CFixture& f) { WriteFile(f.m_dir.File("ident/peptides.txt"), kHeader); },
         255,
         {"\tLoaded 0 group unique peptides.\n", "Load 0 protein groups.\n", kTrainingEnd},
         "MissingProteins.txt",
         "P1\nP6\nP2\nP3\nP4\n"},
        {"binary peptide table",
         [](CFixture& f) { WriteFile(f.m_dir.File("ident/peptides.txt"), Binary(5000)); },
         1,
         {"Cannot find the column \"Sequence\" in the peptides.txt\n"},
         "",
         ""},
        {"binary FASTA",
         [](CFixture& f) { WriteFile(f.m_dir.File("db.fasta"), ">sp|P1|X\n" + Binary(5000)); },
         255,
         {kTrainingEnd},
         "",
         ""},
        {"NUL bytes inside rows",
         [](CFixture& f) {
             // The s suffix keeps the bytes after the NUL; as a plain literal the row would end at
             // "AA". The expected warning is matched only up to "AA", so whatever the console
             // prints after it is left open.
             WriteFile(f.m_dir.File("ident/peptides.txt"), std::string(kHeader) +
                                                               std::string("AA\0AK\tP1\tyes\t\t\t1\t0\t0\t1\n"s) +
                                                               "CCCCR\tP1\tyes\t\t\t2\t0\t0\t1\n");
         },
         255,
         {"\tLoaded 2 group unique peptides.\n", "Warning:\tCannot find peptide AA", kTrainingEnd},
         "",
         ""},
        {"10 MB FASTA header",
         [](CFixture& f) {
             WriteFile(f.m_dir.File("db.fasta"), ">sp|P1|" + std::string(10 << 20, 'x') + "\nAAAAKCCCCR\n" + kFasta);
         },
         255,
         {"There are 5 proteins which have sequence in the fasta file.\n", kTrainingEnd},
         "",
         ""},
        {"10 MB peptide row",
         [](CFixture& f) {
             // 10 << 20 makes a peptide of 10,485,760 residues. The ordinary row before it must
             // load as well, hence the expected count of 2.
             WriteFile(f.m_dir.File("ident/peptides.txt"), std::string(kHeader) + "AAAAK\tP1\tyes\t\t\t1\t0\t0\t1\n" +
                                                               std::string(10 << 20, 'K') + "\tP1\tyes\t\t\t2\t0\t0\t1\n");
         },
         255,
         {"\tLoaded 2 group unique peptides.\n", kTrainingEnd},
         "",
         ""},
        {"non-ASCII sequences and accessions",
         [](CFixture& f) {
             // C3 A9 is a valid UTF-8 letter, while FF and FE never occur in UTF-8, so both kinds
             // of non-ASCII bytes are tried. A hex escape swallows every hex digit after it: a
             // residue such as A, C, D, E or F right behind one would change the byte.
             WriteFile(f.m_dir.File("ident/peptides.txt"),
                       std::string(kHeader) +
                           "AAAAK\tP\xc3\xa9\tyes\t\t\t1\t0\t0\t1\nA\xff\xfeK\tP1\tyes\t\t\t2\t0\t0\t1\n");
             WriteFile(f.m_dir.File("db.fasta"), ">sp|P\xc3\xa9|X\nAAAAK\xe2\x82\xac\n>sp|P1|Y\nA\xff\xfeKR\n");
             // The group [^|]+ takes any bytes up to the next bar, so the two-byte letter stays
             // part of the accession.
             f.Parameters("IdentifierParsingRule=\">sp\\|([^|]+)\\|\"\n");
         },
         255,
         {"There are 2 proteins which have sequence in the fasta file.\n", kTrainingEnd},
         "",
         ""},
        {"duplicate column names, extra fields",
         [](CFixture& f) {
             // The header has 11 columns and the row 13 fields. The result must name P1, not P9,
             // so the first of two equally named columns counts; the ids "1;2" give the spectral
             // count 2.
             WriteFile(f.m_dir.File("ident/peptides.txt"),
                       "Sequence\tProteins\tUnique (Groups)\tReverse\tPotential contaminant\tid\tIntensity A\t"
                       "Intensity B\tMS/MS IDs\tSequence\tProteins\n"
                       "AAAAK\tP1\tyes\t\t\t1\t0\t0\t1;2\tWRONG\tP9\textra\textra\n");
         },
         255,
         {"\tLoaded 1 group unique peptides.\n", "Load 1 protein groups.\n", kTrainingEnd},
         "AllIdentProteins.txt",
         strProteinHeader + "P1\t0\t0\t2\t0.5\n"},
        {"100,000 spectra in one row",
         [](CFixture& f) {
             // Starting with "0" and adding ";" before each later id leaves no empty id at either
             // end: 0 to 99999 makes 100,000 ids.
             std::string strIds = "0";
             for (int i = 1; i < 100000; ++i) {
                 strIds += ";" + std::to_string(i);
             }
             // Id 1 stands in both rows and is expected to count for each protein: 100000 for P1
             // and 1 for P2.
             WriteFile(f.m_dir.File("ident/peptides.txt"), std::string(kHeader) + "AAAAK\tP1\tyes\t\t\t1\t0\t0\t" + strIds +
                                                               "\nDDDDK\tP2\tyes\t\t\t2\t0\t0\t1\n");
         },
         255,
         {kTrainingEnd},
         "AllIdentProteins.txt",
         strProteinHeader + "P1\t0\t0\t100000\t0.5\nP2\t0\t0\t1\t0.5\n"},
        {"peptide not in its protein",
         [](CFixture& f) {
             WriteFile(f.m_dir.File("ident/peptides.txt"), std::string(kHeader) + "WWWWK\tP1\tyes\t\t\t1\t0\t0\t1\n");
         },
         255,
         {"Warning:\tCannot find peptide WWWWK in protein P1's sequence\n", kTrainingEnd},
         "",
         ""},
        {"same accession twice in the FASTA",
         [](CFixture& f) { WriteFile(f.m_dir.File("db.fasta"), std::string(kFasta) + "\n>sp|P1|AGAIN\nAAAAK\n"); },
         255,
         {"There are 5 proteins which have sequence in the fasta file.\n", kTrainingEnd},
         "",
         ""},
        {"lower-case sequences",
         [](CFixture& f) { WriteFile(f.m_dir.File("db.fasta"), ">sp|P1|ONE\naaaakccccr\n>sp|P2|TWO\ndddddkeeeer\n"); },
         255,
         {"Warning:\tCannot find peptide AAAAK in protein P1's sequence\n", kTrainingEnd},
         "",
         ""},
        {"CR LF everywhere, no final line feed",
         [](CFixture& f) {
             // P1's sequence spans two lines, so a carriage return left on either would show up in
             // the expected AAAAKCCCCR. The last record ends at the end of the file, without a
             // line break.
             WriteFile(f.m_dir.File("db.fasta"), ">sp|P1|ONE\r\nAAAAK\r\nCCCCR\r\n>sp|P6|SIX\r\nWWWW\r\n>sp|P2|TWO\r\n"
                                                 "DDDDKEEEER\r\n>sp|P3|THREE\r\nFFFFKGGGGR\r\n>sp|P4|FOUR\r\nHHHHKIIIIR");
         },
         255,
         {"After deleting low abundance proteins, leave 1 proteins\n", kTrainingEnd},
         "IdentifiedProteins.fasta",
         ">sp|P1|ONE\nAAAAKCCCCR\n"},
        {"result directory is a file",
         [](CFixture& f) { f.Parameters("OrvanResultPath=\"db.fasta\"\n"); },
         252,
         {"Please check the log file is opening.\n"},
         "",
         ""},
        {"identifier rule that matches nothing",
         [](CFixture& f) { f.Parameters("IdentifierParsingRule=\"^>tr\\|(\\w+)\"\n"); },
         1,
         {"Error:\tCannot parse the fasta file by the regular expression.\n"},
         "",
         ""},
        {"identifier rule whose group captures nothing",
         [](CFixture& f) { f.Parameters("IdentifierParsingRule=\">(x)?\"\n"); },
         255,
         {"There are 0 proteins which have sequence in the fasta file.\n", kTrainingEnd},
         "MissingProteins.txt",
         "\n\n\n\n\n"},
    };
    for (const CCatalogueCase& c : vCases) {
        // A new fixture for each case keeps the files one case overwrites out of the next.
        CFixture fixture;
        fixture.Parameters();
        // Runs after the plain Parameters() call, so that a case can replace the fixture's files
        // or call Parameters again with its own line.
        c.m_prepare(fixture);
        const CRunResult result = RunOrvan({"parameters.txt"}, fixture.m_dir.Str());
        EXPECT_EQ(result.m_iStatus, c.m_iStatus) << c.m_strName << "\n" << result.m_strStdout.substr(0, 3000);
        size_t iFrom = 0;
        for (const std::string& strText : c.m_vConsole) {
            const size_t iAt = result.m_strStdout.find(strText, iFrom);
            EXPECT_NE(iAt, std::string::npos) << c.m_strName << ": missing " << strText;
            // Moves past the text just found, so the next one must come after it. After a miss the
            // position stays, and the remaining texts are still checked and reported.
            iFrom = iAt == std::string::npos ? iFrom : iAt + strText.size();
        }
        if (!c.m_strFile.empty()) {
            // Compares the whole file, so an additional row or a different line ending fails too.
            // The last case expects five line feeds: five proteins with empty names.
            EXPECT_EQ(ReadFile(fixture.m_dir.File("out/" + c.m_strFile)), c.m_strFileContent) << c.m_strName;
        }
    }
}

TEST(Catalogue, UnwritableResultDirectory)
{
    // Root may write whatever the permission bits say, so the log file would open and the expected
    // error would not come.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "file permissions do not bind root";
    }
    CFixture fixture;
    const std::string strParameters = fixture.Parameters();
    // Replaces all the permission bits: the directory can still be listed and entered, but no file
    // can be created in it. It must exist by now, since this call throws on a missing path.
    fs::permissions(fixture.m_dir.File("out"), fs::perms::owner_read | fs::perms::owner_exec);
    const CRunResult result = RunOrvan({strParameters}, fixture.m_dir.Str());
    // The same status as when the result path names a file: in both cases the log file cannot be
    // opened.
    EXPECT_EQ(result.m_iStatus, 252);
    EXPECT_NE(result.m_strStdout.find("Error:\tCan not open or create log file:out/Log.txt\n"), std::string::npos);
}

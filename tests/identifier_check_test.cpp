// The check of the identifier rule against the FASTA database: when it speaks, what header line and
// identifier it shows, and which rule of a common header layout it suggests.
#include <gtest/gtest.h>

#include <sstream>

#include "input/IdentifierCheck.h"
#include "settings/IdentifierRule.h"

TEST(IdentifierCheck, SuggestsTheFirstCommonLayoutThatCutsExactlyTheIdentifier)
{
    const struct {
        const char* pHeader;
        const char* pIdentifier;
        const char* pRule; // "" when no layout gives the identifier
    } aCases[] = {
        // The first word is the identifier.
        {">P47095 Methylthioribulose-1-phosphate dehydratase\n", "P47095", R"(>(\S+))"},
        // UniProt: the first word would be "sp|P47095|MTNB_YEAST"; the accession stands between the bars.
        {">sp|P47095|MTNB_YEAST Methylthioribulose\n", "P47095", R"(>sp\|([^|]+)\|)"},
        {">tr|A0A024R161|A0A024R161_HUMAN Guanine\n", "A0A024R161", R"(>tr\|([^|]+)\|)"},
        // Another database tag before the first bar.
        {">gi|12345|ref|NP_000001.1|\n", "12345", R"(>[^|]*\|([^|]+)\|)"},
        // The text before the first bar (the bundled example's spike-in proteins).
        {">P02768ups|ALBU_HUMAN_UPS Serum albumin\n", "P02768ups", R"(>([^|\s]+))"},
        // The entry name after the second bar.
        {">sp|P47095|MTNB_YEAST Methylthioribulose\n", "MTNB_YEAST", R"(>[^|]*\|[^|]*\|([^|\s]+))"},
        // A versioned accession whose table drops the version.
        {">NP_000001.2 some protein\n", "NP_000001", R"(>([^.\s]+))"},
        // The identifier is not in the header at all, or only as a part of a word.
        {">sp|P47095|MTNB_YEAST\n", "Q99999", ""},
        {">sp|P470951|MTNB_YEAST\n", "P47095", ""},
    };
    for (const auto& c : aCases) {
        EXPECT_EQ(SuggestIdentifierRule(c.pHeader, c.pIdentifier), c.pRule) << c.pHeader << " / " << c.pIdentifier;
    }
}

TEST(IdentifierCheck, SpeaksOnlyWhenMostGroupsFoundNoEntry)
{
    CIdentifierRule rule;
    ASSERT_TRUE(rule.Compile(R"(>(\S+))"));
    const std::string strFasta = ">sp|P1|ONE\nAAAK\n>sp|P2|TWO\nCCCK\n";
    const struct {
        const char* pName;
        std::string strFasta;
        CIdentifierCount count;
        std::vector<std::string> vWithout;
        std::string strAdvice; // "" for silence, else its start
    } aCases[] = {
        // 2 of 4 is half: the run is not off by a rule.
        {"half found", strFasta, {4, 2}, {"P1", "P2"}, ""},
        {"no group at all", strFasta, {0, 0}, {}, ""},
        // An empty database is reported by the reader itself.
        {"empty database", "", {2, 0}, {"P1", "P2"}, ""},
        // 1 of 3: the second identifier the table lacks stands in line 3.
        {"one of three",
         strFasta,
         {3, 1},
         {"P2", "P9"},
         "Warning:\tOnly 1 of 3 identified protein groups found a sequence in db.fasta by IdentifierParsingRule "
         "\">(\\S+)\".\n\tThe peptide table's identifier \"P2\" stands in line 3 of db.fasta,\n\t  >sp|P2|TWO\n"
         "\tbut the rule cuts \"sp|P2|TWO\" out of it. IdentifierParsingRule=\">sp\\|([^|]+)\\|\" would give \"P2\": "
         "set it in params.txt.\n\tThe run goes on with the proteins found.\n"},
        // Headers shortened to the accession after the search: ">P2 ..." holds only a part of the
        // table's "sp|P2|TWO", which no rule can give.
        {"shortened headers",
         ">P1 one\nAAAK\n>P2 two\nCCCK\n",
         {2, 0},
         {"sp|P2|TWO", "sp|P3|THREE"},
         "Warning:\tOnly 0 of 2 identified protein groups found a sequence in db.fasta by IdentifierParsingRule "
         "\">(\\S+)\".\n\tThe peptide table's identifier \"sp|P2|TWO\" is longer than line 3 of db.fasta,\n"
         "\t  >P2 two\n\tso no rule can give it: the headers differ from those the search read. Set "
         "ProteinSequenceFilePath in params.txt to the database the search used.\n"},
        // No header names any missing identifier: the database is another one; its first header shows.
        {"another database",
         strFasta,
         {2, 0},
         {"Q7", "Q8"},
         "Warning:\tOnly 0 of 2 identified protein groups found a sequence in db.fasta by IdentifierParsingRule "
         "\">(\\S+)\".\n\tNo header line of db.fasta holds the identifier \"Q7\" of the peptide table; line 1 is\n"
         "\t  >sp|P1|ONE\n\tCheck that ProteinSequenceFilePath in params.txt names the database the search used.\n"},
    };
    for (const auto& c : aCases) {
        std::istringstream iss(c.strFasta);
        EXPECT_EQ(IdentifierRuleAdvice(iss, "db.fasta", rule, c.count, c.vWithout, "params.txt"), c.strAdvice) << c.pName;
    }
}

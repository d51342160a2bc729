#pragma once
// The protein identifier of a FASTA header line when the user gives no rule. Search engines read the
// usual header layouts as they come, and so do the tools: a UniProt header ">sp|P47095|MTNB_YEAST ..."
// (or "tr|", isoforms "P47095-2"), a bare accession ">P47095 ...", ENSEMBL ">ENSP00000354587.3 ...",
// RefSeq ">NP_000005.3 ...", a UPS standard ">P02768ups|ALBU_HUMAN_UPS ...", mixed in one file.
//
// An engine writes either the whole first word of the header (FragPipe, MaxQuant, the mzTab of most
// pipelines) or the accession alone (DIA-NN). Two rules cover both: kFirstWordRule and
// kAccessionRule; the one under which more of the engine's accessions find an entry is taken, so that
// the identifiers written and the rule printed for the run agree.
#include <array>
#include <istream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum class EHeaderStyle { UniProt, UniProtIsoform, Ups, Ensembl, RefSeq, Accession, Decoy, Other };
constexpr size_t kHeaderStyleNum = 8;
// "UniProt sp|ACC|NAME", "UniProt isoform sp|ACC-n|NAME", "UPS ACCups|NAME", "ENSEMBL", "RefSeq",
// "bare accession", "decoy", "other (first word)". A decoy is an entry whose first word starts with
// one of DefaultDecoyPrefixes.
const char* HeaderStyleName(EHeaderStyle eStyle);

// The first word of the header (">" left out), and its identifier under kAccessionRule.
inline constexpr const char* kFirstWordRule = R"(>(\S+))";
// The accession between "sp|" or "tr|" and the next bar, or else the first word up to a bar.
inline constexpr const char* kAccessionRule = R"(>(?:(?:sp|tr)\|)?([^|\s]+))";

struct CHeaderIdentifier {
    EHeaderStyle m_eStyle = EHeaderStyle::Other;
    std::string m_strWord;      // what kFirstWordRule gives
    std::string m_strAccession; // what kAccessionRule gives
};
// strHeader is the header line, with or without its ">".
CHeaderIdentifier ParseHeaderIdentifier(std::string_view strHeader);

// The rule chosen for a FASTA file and the engine's accessions, with what standard error says of it.
struct CIdentifierChoice {
    std::string m_strRule;
    std::array<size_t, kHeaderStyleNum> m_aStyleCounts{}; // header lines per style
    size_t m_iAccessionNum = 0;                           // distinct accessions asked for
    size_t m_iMatchedNum = 0;                             // of them, those with an entry (by either form)
    // The accessions written in another form than the rule's, with the rule's identifier of their
    // entry: an engine that wrote "P47095" for ">sp|P47095|MTNB_YEAST" under the first-word rule, or
    // "sp|P11484|HSP75_YEAST" for an entry whose name changed to ">sp|P11484|SSB1_YEAST" since.
    std::unordered_map<std::string, std::string> m_mapRenamed;
    // "header styles: UniProt sp|ACC|NAME 6049, UPS ACCups|NAME 48; identifiers by the rule >(\S+):
    // 494 of 494 accessions found an entry"
    std::string Describe() const;
};

// Reads the header lines of the FASTA stream and chooses the rule for vAccessions (the first word
// when no accession is given, or when it finds at least as many as the accession does). An
// identifier that is not an entry's first word or accession is looked up by its own accession.
CIdentifierChoice ChooseIdentifierRule(std::istream& isFasta, const std::vector<std::string>& vAccessions);

// The identifiers of a list file, one a line (blank lines and the blanks around each left out); an
// empty path or a file that cannot be opened gives none (its reader reports it).
std::vector<std::string> ReadIdentifierList(const std::string& strPath);

// The prefixes that mark decoy and contaminant accessions, the same in every tool: "DECOY_", "rev_",
// "REV__", "XXX_" for decoys; "CON__", "CONTAMINANT_", "sp|CONTAMINANT_", "contam_" for contaminants.
const std::vector<std::string>& DefaultDecoyPrefixes();
const std::vector<std::string>& DefaultContaminantPrefixes();
// Whether the header line's first word starts with one of vPrefixes.
bool HeaderStartsWithAny(std::string_view strHeader, const std::vector<std::string>& vPrefixes);

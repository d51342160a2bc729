#pragma once
// The rule that cuts a protein identifier out of a FASTA header line: a regular expression in the
// ECMAScript grammar whose capture group 1 is the identifier.
//
// The rule is checked against the ECMAScript grammar, but it is matched with PCRE2 in its
// ECMAScript-compatible settings: the standard library's matcher recurses once per character of the
// subject and overflows the stack on header lines of some tens of kilobytes, while PCRE2 keeps its
// backtracking state on the heap under a fixed limit.
#include <memory>
#include <string>

class CIdentifierRule {
public:
    enum class ESearch { Found, NotFound, TooComplex };

    // Returns false when the text is not a valid ECMAScript regular expression.
    bool Compile(const std::string& strPattern);
    // Capture groups of the compiled rule; group 1 is the protein identifier, so a rule needs one.
    int CaptureGroupNum() const;
    bool IsCompiled() const { return m_pCode != nullptr; }
    // The rule's text as it was compiled.
    const std::string& Pattern() const { return m_strPattern; }

    // Searches the first match anywhere in the subject. On Found, strGroup1 holds capture group 1,
    // or is empty when the rule has no group 1 or the group took no part in the match.
    ESearch Search(const std::string& strSubject, std::string& strGroup1) const;

private:
    std::shared_ptr<void> m_pCode; // pcre2_code, shared between copies of the settings
    std::string m_strPattern;
};

// A rule of a common header layout whose group 1 cuts exactly strIdentifier out of the header line
// (">" and line feed included), or "" when none of them does. The layouts, simplest first: the first
// word (">P47095 desc"), the accession between the first two bars (">sp|P47095|YJ12_YEAST"), the text
// before the first bar, the entry name after the second bar, the accession without its version.
std::string SuggestIdentifierRule(const std::string& strHeader, const std::string& strIdentifier);

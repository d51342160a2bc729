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

    // Searches the first match anywhere in the subject. On Found, strGroup1 holds capture group 1,
    // or is empty when the rule has no group 1 or the group took no part in the match.
    ESearch Search(const std::string& strSubject, std::string& strGroup1) const;

private:
    std::shared_ptr<void> m_pCode; // pcre2_code, shared between copies of the settings
};

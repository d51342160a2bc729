#pragma once
// A check of the identifier rule against the protein database. When fewer than half of the identified
// protein groups find a FASTA entry, the rule (or the database) is almost surely wrong: the rest of the
// run would go on with a handful of proteins and end with a training set too small to use. The advice
// names the counts, one header line with an identifier of the peptide table that the rule did not cut
// out of it, and a rule of a common header layout that would have.
#include <istream>
#include <string>
#include <vector>

#include "settings/IdentifierRule.h"

struct CIdentifierCount {
    size_t m_iGroupNum = 0; // identified protein groups
    size_t m_iFoundNum = 0; // of them, those with a FASTA entry
    // Fewer than half of the groups found a sequence.
    bool MostMissing() const { return m_iGroupNum > 0 && 2 * m_iFoundNum < m_iGroupNum; }
};

// The advice for standard error, or "" when at least half of the groups found their entry or the
// database holds no header line (an empty database is reported on its own). vWithoutSequence holds
// the accessions of the groups without an entry; strParameterFilePath is named in the advice.
std::string IdentifierRuleAdvice(std::istream& isFasta, const std::string& strFastaPath, const CIdentifierRule& rule,
                                 const CIdentifierCount& count, const std::vector<std::string>& vWithoutSequence,
                                 const std::string& strParameterFilePath);

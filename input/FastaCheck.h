#pragma once
// The checks a FASTA file passes before a tool ranks its proteins, so that a wrong file stops at once
// with its place named instead of giving a table that looks right: one entry per identifier, and
// sequences made of residue letters.
#include <string>
#include <string_view>
#include <vector>

#include "settings/IdentifierRule.h"

class CPeptide;
class CProtein;

struct CFastaCheck {
    // Problems that leave the proteins usable, one line each ("Warning:\t..." is the caller's).
    std::vector<std::string> m_vWarnings;
    // Identifiers whose later entries repeat the first one's sequence: only the first is kept.
    std::vector<std::string> m_vRepeatedIdentifiers;
};

// Checks the FASTA text of strPath, whose identifiers the rule reads from the header lines. An error
// (false, with strError) for: no entry at all; an identifier given twice with different sequences
// (both header lines named); a character in a sequence that is not a letter, such as "*", "-" or a
// digit (file, protein, line and position named). A letter outside the twenty amino acids (U for
// selenocysteine, X for unknown) is a warning with the same place, once per protein; an entry that
// repeats an earlier one exactly is a warning too. Lower-case residues (a soft-masked file) are one
// warning for the whole file: the readers take them as upper case (UpperCaseSequences).
bool CheckFastaText(std::string_view strText, const std::string& strPath, const CIdentifierRule& rule, CFastaCheck& check,
                    std::string& strError);

// The sequences in upper case, as the checked file's residues are meant.
void UpperCaseSequences(std::vector<CProtein>& vProteins);

#pragma once
// The result files of the input and the protein selection: the database entries and groups that
// found no partner, the protein table before and after the abundance filter, the proteins whose
// peptides were dropped, and the identified proteins and peptides the later stages start from.
// The stages compute the lists; app/ hands them to these writers.
#include <string>
#include <vector>

#include "common/RunReporter.h"

class CPeptide;
class CProtein;

// MissingProteins.txt: the identifiers of the database entries no identified group names, one a
// line, as the FASTA reader collected them. A courtesy file: when it cannot be created the run
// goes on without it and without a word.
void WriteMissingProteins(const std::string& strPath, const std::string& strIdentifiers);

// IdentProteinsWithoutSeq.txt: the accessions of the groups without a database entry, one a line,
// then "Saved N identified proteins without protein sequences." A file that cannot be created
// ends the run (status -1).
void WriteIdentProteinsWithoutSeq(const std::string& strPath, const std::vector<std::string>& vWithout,
                                  CRunReporter& reporter);

// AllIdentProteins.txt or RemainIdentProteins.txt: "Save identified protein groups into PATH",
// then the header and one row per protein (name, unique and shared peptides, spectral count,
// coverage). A file that cannot be created ends the run (status -1).
void SaveProteinGroups(const std::string& strPath, const std::vector<CProtein>& vProteins, CRunReporter& reporter);

// FilteredProteins.txt (or any list of names): one a line. A file that cannot be created ends the
// run (status -1).
void SaveStringList(const std::string& strPath, const std::vector<std::string>& vStrings);

// IdentifiedProteins.fasta: the proteins outside the cleavage-training half as FASTA (60 residues
// a line). Returns false when the file cannot be created; the run goes on without it.
bool WriteIdentifiedProteins(const std::string& strPath, const std::vector<CProtein>& vProteins, CRunReporter& reporter);
// IdentifiedPeptides.txt: the identified peptides with their first accession. A file that cannot
// be created ends the run (status -1).
void WriteIdentifiedPeptides(const std::string& strPath, const std::vector<CPeptide>& vPeptides, CRunReporter& reporter);

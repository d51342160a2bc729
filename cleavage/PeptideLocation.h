#pragma once
// Placing the identified peptides in their proteins. Each protein collects, position by position,
// how often identified peptides ended at a residue (left observations), started right after it (right
// observations) or ran across a K/R there without a cut (missed cleavages), all weighted by spectral
// count. A site position is the index of the residue after which trypsin cuts.
#include <string>
#include <vector>

class CPeptide;
class CProtein;

class CRunReporter;

// Counts the missed sites of a peptide (K or R anywhere but the last residue) into m_iMCSiteNum and
// seeds m_mapInnerSitePro with one entry per such site.
void CountInnerSites(CPeptide& peptide);

// The start of the peptide's first occurrence in strProtein (npos when it holds none): the place the
// digestion recorded when it still holds the peptide, else a search from the protein's start.
size_t FirstOccurrenceOf(const CPeptide& peptide, const std::string& strProtein);

// Finds the peptide in the protein (its first occurrence) and records its cut and missed sites there,
// weighted by its spectral count; false, with a message, when the protein does not hold it.
bool LocatePeptideInProtein(CPeptide& peptide, CProtein& protein, CRunReporter& reporter);

// Counts and records every identified peptide in its protein (the one at m_iProteinIndex) and drops,
// with a message, those that cannot be found; the others keep their order. Linear in the list size.
// The search and the counting run on up to iThreadNum threads; the result and the messages are the
// same for any count.
void LocateIdentifiedPeptides(std::vector<CPeptide>& vIdentifiedPeptides, std::vector<CProtein>& vProteins, int iThreadNum,
                              CRunReporter& reporter);

// Frees every protein's observations (the counters and the peptide lists per position) once the
// cleavage training set is built from them: the digestion and the detectability sets need the
// sequences only, and at proteome scale the lists take more memory than the sequences.
void ReleaseSiteObservations(std::vector<CProtein>& vProteins);


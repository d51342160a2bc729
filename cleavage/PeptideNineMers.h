#pragma once
// The cleavage sites of one candidate peptide and the sample layout of the cleavage test set.
//
// A digested peptide owes its existence to the cut before it (left site), the cut after it (right
// site) and the cuts that did not happen inside it (inner K/R). Each site is one sample for the
// cleavage model. Samples of one peptide, in this order:
//   1. the left site, always (at the protein's N-terminus its nine-mer starts with five 'Z');
//   2. the right site, only when m_cNextResidue is not ' ' (a peptide that ends at the protein's
//      C-terminus has no right sample);
//   3. one sample per inner K/R, in ascending index order.
// The samples of the whole digested-peptide list are numbered 0 to N - 1 peptide after peptide, in
// list order; the predicted probabilities come back in the same order.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "cleavage/NineMerCode.h"

class CPeptide;
class CProtein;

class CRunReporter;

class CPeptideNineMers {
public:
    // Start of the peptide's first occurrence in its protein.
    int m_iStartPos = 0;
    // The window in front of the peptide (centred on the residue before it).
    std::string m_strLeftNineMer;
    // The window centred on the peptide's last residue.
    std::string m_strRightNineMer;
    // Index d of each K/R inside the peptide (0 <= d <= length - 2) -> its window.
    std::map<int, std::string> m_mapInnerNineMers;

    void Clear() { *this = CPeptideNineMers(); }
};

// Fills nineMers for a peptide of the given protein. A peptide that the protein sequence does not
// hold cannot have come from the digestion of that protein: the log is closed and the run ends with
// status 1 (with a note on standard error naming the peptide).
void GetPeptideNineMers(const std::string& strPeptide, const std::string& strProtein, CPeptideNineMers& nineMers);
// The same without ending the run: false (nineMers untouched) when the protein does not hold the
// peptide. Worker threads use it and leave the ending to the thread that writes.
bool TryGetPeptideNineMers(const std::string& strPeptide, const std::string& strProtein, CPeptideNineMers& nineMers);
// The same for the peptide placed at iStart in the protein (npos: the protein does not hold it).
bool TryGetPeptideNineMersAt(const std::string& strPeptide, const std::string& strProtein, size_t iStart,
                             CPeptideNineMers& nineMers);

// The number of samples N of a digested-peptide list: the sum of 1 + (1 when m_cNextResidue is not
// ' ') + m_iMCSiteNum over the peptides. It is counted from the records alone, before any nine-mer is
// built.
std::size_t CountCleavageSamples(const std::vector<CPeptide>& vDigestedPeptides);

// The protein a digested peptide was cut from (the element at m_iProteinIndex). An index outside the
// list ends the run like a peptide its protein does not hold (status 1).
bool HasProteinOfDigestedPeptide(const CPeptide& peptide, const std::vector<CProtein>& vProteins);
const CProtein& ProteinOfDigestedPeptide(const CPeptide& peptide, const std::vector<CProtein>& vProteins);

// The nine-mers of a digested peptide in the protein it was cut from: GetPeptideNineMers and
// TryGetPeptideNineMers for a peptide of the digest list (the Try form also false when the protein
// index lies outside the list).
void GetDigestedPeptideNineMers(const CPeptide& peptide, const std::vector<CProtein>& vProteins, CPeptideNineMers& nineMers);
bool TryGetDigestedPeptideNineMers(const CPeptide& peptide, const std::vector<CProtein>& vProteins,
                                   CPeptideNineMers& nineMers);

// The one walk over the samples of a digested peptide: the codes of its nine-mers, in sample order,
// appended to vCodes. False, with nothing appended, when its protein cannot have given it (as
// TryGetDigestedPeptideNineMers). nineMers is the caller's scratch space and holds the peptide's
// nine-mers afterwards. Residues outside the letter table are told to the reporter as
// EncodeNineMerCode tells them.
bool AppendPeptideSampleCodes(const CPeptide& peptide, const std::vector<CProtein>& vProteins, CPeptideNineMers& nineMers,
                              std::vector<CNineMerCode>& vCodes, CRunReporter& reporter);
// The same walk without a word on residues outside the letter table, for callers that have named
// them already (a tool's FASTA check).
bool AppendPeptideSampleCodes(const CPeptide& peptide, const std::vector<CProtein>& vProteins, CPeptideNineMers& nineMers,
                              std::vector<CNineMerCode>& vCodes);

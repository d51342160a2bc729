#pragma once
// The detectability tables of one full run, read back with the peptide and protein of every row.
// DetectabilityTrainData.txt holds no names: its rows follow PeptidesInTrainSet.txt (the high
// peptides, then the low ones); DetectTestForAllPeptides.txt rows follow
// AllPepCleavageProsUsedInDetectModel.txt (one line per digested peptide with its protein). The
// identified peptides' proteins come from IdentifiedPeptides.txt.
#include <cstddef>
#include <istream>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/Error.h"
#include "common/UninitialisedAllocator.h"
#include "features/FeatureNames.h"

// A fault in the input of the detectability tools: what() names the file and, where one is at fault,
// the line. It is the program's one error type, of the tool-input kind: a tool reports it as
// "Error:\t<reason>" with status 1, and a frame that catches CError catches it too.
class CDetectabilityError : public CError {
public:
    explicit CDetectabilityError(const std::string& strReason) : CError(CError::ToolInput(strReason)) {}
};

// Peptide rows of 588 values (587 features, then the cleavage probability), row-major, as floats:
// the precision the tree learner works in.
class CFeatureMatrix {
public:
    static constexpr std::size_t kColumnNum = kDetectabilityRowValueNum;
    static constexpr std::size_t kLengthColumn = 0;
    static constexpr std::size_t kCleavageColumn = kCleavageValueColumn;

    std::vector<float, CUninitialisedAllocator<float>> m_vValues;

    std::size_t RowNum() const { return m_vValues.size() / kColumnNum; }
    const float* Row(std::size_t i) const { return m_vValues.data() + i * kColumnNum; }
    // A matrix of the rows vRows, in that order.
    CFeatureMatrix Select(const std::vector<std::size_t>& vRows) const;
    // Moves the rows of other after these (other is left empty).
    void Append(CFeatureMatrix&& other);
    // Stores the kColumnNum values of row iRow (which must exist), computed in memory, as the feature
    // tables give them back to the trainer: each rounded to the six significant digits the tables are
    // written with, then to a float. A model learns its split points from the written values; served
    // the unrounded ones, a peptide whose value lies between the two (4/15 against a split at
    // 0.266667) would fall on the other side of the split and get another score than the one measured.
    void SetRowAsWritten(std::size_t iRow, const double* adValues);
};

// Reads feature rows: 588 values then the label (0 or 1); in the test layout (bTestLayout) a tab
// follows the label too. vLabels gets one label per row. strName names the stream in messages.
void ReadFeatureRows(std::istream& is, const std::string& strName, bool bTestLayout, CFeatureMatrix& matrix,
                     std::vector<unsigned char>& vLabels);
// The same on a table's text in memory, parsed on up to iThreads threads; the rows are appended in
// the order of the text, and a fault names the first faulty line whatever the thread count. With a
// null pMatrix only the labels are read. A chunk of the text a thread parses holds at least
// iMinChunkBytes (whole lines); tests make it small to cut short texts.
void ReadFeatureText(const char* pBegin, const char* pEnd, const std::string& strName, bool bTestLayout, int iThreads,
                     CFeatureMatrix* pMatrix, std::vector<unsigned char>& vLabels, std::size_t iMinChunkBytes = 65536);

// Sequence and protein (and identified flag) of each digested peptide, from the cleavage
// probability table with its header.
void ReadDigestedPeptideNames(std::istream& is, const std::string& strName, std::vector<std::string>& vPeptides,
                              std::vector<std::string>& vProteins, std::vector<unsigned char>& vIdentified);

// Sequence and label of each training peptide, in the order of the training data.
void ReadTrainPeptideNames(std::istream& is, const std::string& strName, std::vector<std::string>& vPeptides,
                           std::vector<unsigned char>& vLabels);

// Identified peptide -> its accession, from the table "Accession<TAB>Peptides" with its header.
std::unordered_map<std::string, std::string> ReadIdentifiedPeptideProteins(std::istream& is);

class CDetectabilityRun {
public:
    std::string m_strDirectory;
    // Training rows: the run's well-detected identified peptides (label 1) and drawn never-identified
    // ones (label 0). m_vTrainProteins holds each row's protein; m_vTrainLinkedProteins the protein the
    // digestion gave the same sequence, when another one (empty otherwise).
    CFeatureMatrix m_trainRows;
    std::vector<unsigned char> m_vTrainLabels;
    std::vector<std::string> m_vTrainPeptides;
    std::vector<std::string> m_vTrainProteins;
    std::vector<std::string> m_vTrainLinkedProteins;
    // Test rows: every digested peptide, label = identified.
    CFeatureMatrix m_testRows;
    std::vector<unsigned char> m_vTestLabels;
    std::vector<std::string> m_vTestPeptides;
    std::vector<std::string> m_vTestProteins;
    // The digestion's peptide lengths (from the run's summary; else the test peptides' range).
    int m_iMinLength = 0;
    int m_iMaxLength = 0;
};

// Reads the tables of a full run's result directory and checks that the names and the rows agree
// (counts and labels); any disagreement or unreadable file throws CDetectabilityError.
// The feature tables are parsed on up to iThreads threads. Without bTrainValues the training table's
// labels are read and checked but not its values (a model trained on the digest does not use them).
CDetectabilityRun LoadDetectabilityRun(const std::string& strDirectory, int iThreads = 1, bool bTrainValues = true);

// The names of a run's row values, one a line of DetectabilityFeatureNames.txt in strDirectory. A run
// without the file gets the names with the index rows by number; a file with another count of names
// throws CDetectabilityError.
std::vector<std::string> ReadRunValueNames(const std::string& strDirectory);
// The value names a model of these runs records: those of the runs that name their values, which
// must agree (a run computed with another index table has columns that mean other things).
std::vector<std::string> ReadRunsValueNames(const std::vector<std::string>& vDirectories);

#pragma once
// retentionTimes.txt of an identification folder: one row per identification (a PSM, or a precursor
// of a DIA report) with the time it eluted, so that a retention time model can learn from the user's
// own gradients and an assay can be scheduled. The run's own tables (peptides.txt and the design
// table) stay as they are; this table stands beside them.
//
// Columns, tab-separated, in this order:
//   Sequence            plain residues, upper case, modifications stripped
//   Modified sequence   the engine's modified sequence as written ("" when it gives none)
//   Charge              the precursor charge (0 when the engine gives none)
//   Raw file            the run, as the design table names it
//   Retention time      minutes, whatever unit the engine writes
//   iRT                 the engine's indexed retention time ("" when it gives none)
#include <istream>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

inline constexpr const char* kRetentionTimesFileName = "retentionTimes.txt";
inline constexpr const char* kRetentionTimesHeader = "Sequence\tModified sequence\tCharge\tRaw file\tRetention time\tiRT";

struct CRetentionObservation {
    std::string m_strSequence;
    std::string m_strModifiedSequence;
    int m_iCharge = 0;
    std::string m_strRun;
    double m_dRetentionTime = 0.0; // minutes
    double m_dIRT = std::numeric_limits<double>::quiet_NaN();
};

// Writes the header and one row per observation. Times are written in their shortest exact form, so
// that reading the table back gives the same doubles.
void WriteRetentionTimes(std::ostream& os, const std::vector<CRetentionObservation>& vRows);

// Reads a table written by WriteRetentionTimes (strPath names it in messages). Throws a tool-input
// CError naming the file and the line for a wrong header, a row with another number of fields, or a
// charge, time or iRT that is not a number.
std::vector<CRetentionObservation> ReadRetentionTimes(std::istream& is, const std::string& strPath);

#pragma once
// What the views of the QC report share: their headings, the reading of result files that may be
// absent, the general statistics columns and the pieces of the line graphs.
#include <fstream>
#include <string>
#include <vector>

#include "common/Error.h"
#include "common/RunReporter.h"
#include "results/MultiQcFiles.h"
#include "report/QcCurves.h"

namespace qc {

extern const CQcParent kRunParent;
extern const CQcParent kCleavageParent;
extern const CQcParent kDetectabilityParent;
// The general statistics of all three parts share one namespace, so the columns stand together.
inline constexpr const char* kStatsNamespace = "Orvan";
inline constexpr int kHistogramBins = 20;
inline constexpr size_t kMaxCurvePoints = 1000;
inline constexpr int kMaxTopK = 10;

// A note on standard error: a view left out, and why.
void Warn(const std::string& strWhat, CRunReporter& reporter);
std::string ResultFile(const std::string& strResultPath, const std::string& strName);
// Opens a file that a view needs; false without a word when it does not exist, false with a
// warning when it exists but cannot be opened.
bool OpenIfPresent(std::ifstream& ifs, const std::string& strPath, CRunReporter& reporter);
// Runs fnRead, a reader of a result file; a file it refuses leaves its views out: the warning is
// strLeftOut followed by the reader's reason, and the result is false.
template <typename FnRead> bool ReadOrWarn(FnRead fnRead, const std::string& strLeftOut, CRunReporter& reporter)
{
    try {
        fnRead();
        return true;
    } catch (const CError& error) {
        Warn(strLeftOut + error.what(), reporter);
        return false;
    }
}
// The run's name in the general statistics: the name of its result directory.
std::string SampleName(const std::string& strResultPath);
// "%.*f".
std::string Fixed(double d, int iDecimals);

// A general statistics column; iPlacement orders the columns of the three parts among themselves.
CJson StatsColumn(const std::string& strTitle, const std::string& strDescription, const std::string& strFormat,
                  const std::string& strScale, int iPlacement);
// A general statistics file of one column for this run.
CJson StatsSection(const std::string& strId, const std::string& strResultPath, const char* pKey, double dValue,
                   CJson column);

// The diagonal of a ROC plot, and the settings of one.
CJson ChanceLine();
CJson RocPconfig(const std::string& strId, const std::string& strTitle);
// The shares of both classes over equal bins of [dLow, dHigh], as two line series by bin centre;
// colours gets the colour of each (the positive class green, the negative orange).
CJson DistributionData(const std::vector<CScoredLabel>& vExamples, double dLow, double dHigh,
                       const std::string& strPositives, const std::string& strNegatives, CJson& colours);
CJson DistributionPconfig(const std::string& strId, const std::string& strTitle, const std::string& strXLabel);
// "name (AUC 0.894)".
std::string AucLabel(const std::string& strName, const char* pMeasure, double dValue);

} // namespace qc

#pragma once
// The files of a scheduled assay: every precursor's time and window with where the time comes from
// (AssaySchedule.tsv), the inclusion lists an instrument method imports for a scheduled PRM assay
// (AssayInclusionList.csv, AssayInclusionListQExactive.csv) and how many precursors are open in each
// minute (AssayConcurrency.tsv).
#include <algorithm>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

inline constexpr const char* kScheduleFileName = "AssaySchedule.tsv";
inline constexpr const char* kInclusionListFileName = "AssayInclusionList.csv";
inline constexpr const char* kQExactiveInclusionListFileName = "AssayInclusionListQExactive.csv";
inline constexpr const char* kConcurrencyFileName = "AssayConcurrency.tsv";

inline constexpr const char* kScheduleHeader = "Protein\tPeptide\tPrecursor Charge\tPrecursor Mz\tRetention Time\t"
                                               "Retention Time Window\tStart Time\tEnd Time\tRetention Time Source";
// The inclusion list layout of the Orbitrap Tribrid method editor (Fusion, Lumos, Eclipse); Formula
// and Adduct stay empty for peptides given by m/z and charge.
inline constexpr const char* kInclusionListHeader = "Compound,Formula,Adduct,m/z,z,t start (min),t stop (min)";
// The inclusion list layout of the Q Exactive family's method editor: m/z and charge, positive
// polarity, the window, and the peptide as the comment; the other columns stay empty (the method's
// own formula, collision energy and multiplexing settings apply).
inline constexpr const char* kQExactiveInclusionListHeader =
    "Mass [m/z],Formula [M],Formula type,Species,CS [z],Polarity,Start [min],End [min],(N)CE,(N)CE type,MSX ID,Comment";
inline constexpr const char* kConcurrencyHeader = "Minute\tOpen Precursors\tMax Concurrent";

// Where a precursor's time comes from: the median of the user's runs, or the model.
enum class ERetentionSource { Observed, Predicted };
const char* RetentionSourceName(ERetentionSource eSource);

class CScheduledPrecursor {
public:
    std::string m_strProtein;
    std::string m_strPeptide; // as the lists name it (modified sequence)
    int m_iCharge = 0;
    double m_dMz = 0.0;
    double m_dMinutes = 0.0;
    double m_dWindow = 0.0; // the whole window's width, centred on the time
    ERetentionSource m_eSource = ERetentionSource::Predicted;

    // A window reaching before the injection starts at minute 0.
    double Start() const { return std::max(0.0, m_dMinutes - m_dWindow / 2.0); }
    double End() const { return m_dMinutes + m_dWindow / 2.0; }
};

// m/z with four decimals, times with two (what the method editors keep).
void WriteSchedule(std::ostream& os, const std::vector<CScheduledPrecursor>& vRows);
void WriteInclusionList(std::ostream& os, const std::vector<CScheduledPrecursor>& vRows);
void WriteQExactiveInclusionList(std::ostream& os, const std::vector<CScheduledPrecursor>& vRows);
// One row per whole minute from iFirstMinute on.
void WriteConcurrency(std::ostream& os, int iFirstMinute, const std::vector<int>& vOpen, int iMaxConcurrent);

// Reads a schedule written by WriteSchedule; throws a tool-input CError naming strPath and the line.
std::vector<CScheduledPrecursor> ReadSchedule(std::istream& is, const std::string& strPath);

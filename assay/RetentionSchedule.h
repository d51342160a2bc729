#pragma once
// A scheduled assay: each precursor measured only in a window around its retention time, so that
// the instrument's cycle covers every precursor open at one time. A peptide the user's runs saw takes
// its observed median (on the reference run's scale); any other peptide the model's prediction. The
// concurrency profile counts the precursors open in each minute of the gradient against the most the
// method can measure at once, and the crowded proteins are those whose peptides all elute inside one
// window: a protein that could trade a peptide for one elsewhere in the gradient.
#include <string>
#include <vector>

#include "results/AssaySchedule.h"
#include "retention/RetentionFeatures.h"
#include "retention/RetentionModel.h"

class CFeatureCalculator;
class CRunReporter;

class CRetentionScheduler {
public:
    // dWindow: the window's whole width in minutes; 0 or less takes the model's held-out Δt95.
    // Throws a tool-input CError when the model was learnt on other features than pCalculator gives.
    CRetentionScheduler(const CRetentionModel& model, const CFeatureCalculator* pCalculator, double dWindow);

    double Window() const { return m_dWindow; }
    // Times and sources of the plain sequences.
    void Assign(const std::vector<std::string>& vPeptides, std::vector<double>& vMinutes,
                std::vector<ERetentionSource>& vSources) const;

private:
    const CRetentionModel& m_model;
    CRetentionFeatures m_features;
    double m_dWindow = 0.0;
};

class CConcurrencyProfile {
public:
    int m_iFirstMinute = 0;
    std::vector<int> m_vOpen; // precursors open in minute m_iFirstMinute + i
    int m_iMaxConcurrent = 0;

    int Peak() const;
    // The first minute of the peak (m_iFirstMinute when empty).
    int PeakMinute() const;
    int MinutesOver() const;
};

// A precursor is open in every whole minute [m, m+1) its window [start, end] reaches into, and at
// least in the minute of its start.
CConcurrencyProfile ConcurrencyProfile(const std::vector<CScheduledPrecursor>& vPrecursors, int iMaxConcurrent);

class CCrowdedProtein {
public:
    std::string m_strProtein;
    int m_iPeptideNum = 0;
    double m_dFirstMinutes = 0.0;
    double m_dLastMinutes = 0.0;
    int m_iPeak = 0; // the most precursors open in a minute its precursors are open
};

// The proteins with two or more peptides whose times all lie within one window, the busiest first
// (ties by protein name).
std::vector<CCrowdedProtein> CrowdedProteins(const std::vector<CScheduledPrecursor>& vPrecursors,
                                             const CConcurrencyProfile& profile);

// The lines the panel summary adds: the precursors and where their times come from, the window, the
// peak of the profile against the limit, and up to iShownProteins crowded proteins.
std::string ScheduleSummaryText(const std::vector<CScheduledPrecursor>& vPrecursors, const CConcurrencyProfile& profile,
                                const std::vector<CCrowdedProtein>& vCrowded, std::size_t iShownProteins = 10);

// Writes AssaySchedule.tsv, AssayInclusionList.csv, AssayInclusionListQExactive.csv and
// AssayConcurrency.tsv into strDir; throws a
// tool-input CError naming a file that cannot be written.
void WriteScheduleFiles(const std::string& strDir, const std::vector<CScheduledPrecursor>& vPrecursors,
                        const CConcurrencyProfile& profile);

// The schedule's section of the MultiQC report ("orvan_assay_schedule_mqc.json" in strDir): the
// precursors open in each minute beside the limit. Returns the path.
std::string WriteScheduleQcSection(const std::string& strDir, const CConcurrencyProfile& profile, CRunReporter& reporter);

// The line a panel without retention times ends with.
inline constexpr const char* kNoRetentionTimesLine =
    "Note:\tNo retention times (give --retention-model): the lists carry no time columns and no inclusion list is "
    "written.\n";

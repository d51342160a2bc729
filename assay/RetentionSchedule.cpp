/*
 * Gives each peptide a retention time, counts how many precursors are open in each minute of the
 * gradient, and puts the result out as lists, summary text and a report section. Assign fills
 * times and sources by position in the peptide list; ConcurrencyProfile takes finished precursors
 * and turns their windows into counts per minute. CrowdedProteins, the summary and the writers
 * read that profile. CrowdedProteins looks minutes up in it by index, so it needs the profile made
 * from the same precursors.
 */
#include "assay/RetentionSchedule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <filesystem>
#include <set>
#include <sstream>

#include "common/Error.h"
#include "common/OutputFile.h"
#include "results/MultiQcFiles.h"
#include "retention/RetentionFeatures.h"

// The model is held by reference, so it must outlive the scheduler. A width of 0 or less falls
// back on the model's own: with dWindow 0 and m_dDeltaT95 3.2 the window is 3.2 minutes wide.
CRetentionScheduler::CRetentionScheduler(const CRetentionModel& model, const CFeatureCalculator* pCalculator, double dWindow)
    : m_model(model), m_features(pCalculator), m_dWindow(dWindow > 0.0 ? dWindow : model.m_dDeltaT95)
{
    // The comparison takes in the order of the names too, so the same features in another order
    // are refused as well.
    if (m_features.Names() != model.m_vFeatureNames) {
        throw CError::ToolInput(std::string("The retention time model was learnt on other features than this program "
                                            "computes") +
                                (model.m_bCalculatorFeatures && pCalculator == nullptr ? " (it needs aaindex.ini)" : "") +
                                "; train it again with this version.");
    }
}

// Overwrites both outputs and keeps them parallel to vPeptides; a peptide given twice gets an
// entry at each of its places.
void CRetentionScheduler::Assign(const std::vector<std::string>& vPeptides, std::vector<double>& vMinutes,
                                 std::vector<ERetentionSource>& vSources) const
{
    vMinutes.assign(vPeptides.size(), 0.0);
    vSources.assign(vPeptides.size(), ERetentionSource::Predicted);
    std::vector<std::string> vUnseen;
    std::vector<size_t> vUnseenIndex;
    for (size_t i = 0; i < vPeptides.size(); ++i) {
        const auto it = m_model.m_mapObserved.find(vPeptides[i]);
        if (it != m_model.m_mapObserved.end()) {
            vMinutes[i] = it->second.m_dMinutes;
            vSources[i] = ERetentionSource::Observed;
        } else {
            // Unseen peptides are gathered so that one Predict call serves them all, and each
            // one's place is kept: with only the first of three peptides observed, vUnseenIndex is
            // {1, 2}.
            vUnseen.push_back(vPeptides[i]);
            vUnseenIndex.push_back(i);
        }
    }
    // The loop below relies on one prediction for each unseen peptide, in the order of vUnseen.
    const std::vector<double> vPredicted = m_model.m_regressor.Predict(m_features.Rows(vUnseen));
    for (size_t k = 0; k < vUnseen.size(); ++k) {
        vMinutes[vUnseenIndex[k]] = vPredicted[k];
    }
}

// The empty case is split off because max_element would then return end(), which must not be
// dereferenced.
int CConcurrencyProfile::Peak() const
{
    return m_vOpen.empty() ? 0 : *std::max_element(m_vOpen.begin(), m_vOpen.end());
}

// max_element returns the first of equal maxima, hence the earliest minute. On an empty profile it
// returns end(), which equals begin(), so the offset is 0.
int CConcurrencyProfile::PeakMinute() const
{
    return m_iFirstMinute + static_cast<int>(std::max_element(m_vOpen.begin(), m_vOpen.end()) - m_vOpen.begin());
}

// A minute exactly at the limit does not count as over it.
int CConcurrencyProfile::MinutesOver() const
{
    return static_cast<int>(std::count_if(m_vOpen.begin(), m_vOpen.end(), [this](int i) { return i > m_iMaxConcurrent; }));
}

namespace {

// The whole minutes a precursor is open in: from that of its start to the last one its end reaches into.
std::pair<int, int> OpenMinutes(const CScheduledPrecursor& precursor)
{
    // A window from 10.2 to 12.0 gives minutes 10 and 11, as ceil(12.0) - 1 is 11; one ending at
    // 12.5 also reaches minute 12. floor, unlike a cast, also rounds a negative start down, so
    // -0.4 falls in minute -1.
    const int iFirst = static_cast<int>(std::floor(precursor.Start()));
    // The max keeps a window of no width: from 10.0 to 10.0 the end formula gives 9, which would
    // lie before the start.
    const int iLast = std::max(iFirst, static_cast<int>(std::ceil(precursor.End())) - 1);
    return {iFirst, iLast};
}

} // namespace

CConcurrencyProfile ConcurrencyProfile(const std::vector<CScheduledPrecursor>& vPrecursors, int iMaxConcurrent)
{
    CConcurrencyProfile profile;
    profile.m_iMaxConcurrent = iMaxConcurrent;
    if (vPrecursors.empty()) {
        return profile;
    }
    // The first pass finds the range of minutes, which fixes the size of the difference array
    // before anything is counted.
    int iFirst = OpenMinutes(vPrecursors.front()).first;
    int iLast = iFirst;
    for (const CScheduledPrecursor& precursor : vPrecursors) {
        const auto [iStart, iEnd] = OpenMinutes(precursor);
        iFirst = std::min(iFirst, iStart);
        iLast = std::max(iLast, iEnd);
    }
    profile.m_iFirstMinute = iFirst;
    // Counted by the differences at each start and after each end.
    std::vector<int> vChange(static_cast<size_t>(iLast - iFirst + 2), 0);
    // Minutes 10 to 12 and 11 to 11 give the changes +1, +1, -1, -1, whose running sum is 1, 2, 1
    // for minutes 10, 11 and 12. The array has one slot more than there are minutes, so that a
    // window closing in the last minute has a place for its decrement.
    for (const CScheduledPrecursor& precursor : vPrecursors) {
        const auto [iStart, iEnd] = OpenMinutes(precursor);
        ++vChange[static_cast<size_t>(iStart - iFirst)];
        --vChange[static_cast<size_t>(iEnd - iFirst + 1)];
    }
    int iOpen = 0;
    // Stops before the extra slot, which holds nothing but closings after the last minute.
    for (size_t i = 0; i + 1 < vChange.size(); ++i) {
        iOpen += vChange[i];
        profile.m_vOpen.push_back(iOpen);
    }
    return profile;
}

// Groups the precursors by protein, then keeps the proteins whose earliest and latest peptide lie
// no further apart than their widest window.
std::vector<CCrowdedProtein> CrowdedProteins(const std::vector<CScheduledPrecursor>& vPrecursors,
                                             const CConcurrencyProfile& profile)
{
    struct CProteinTimes {
        std::map<std::string, double> m_mapPeptides;
        double m_dWindow = 0.0;
        int m_iPeak = 0;
    };
    std::map<std::string, CProteinTimes> mapProteins;
    for (const CScheduledPrecursor& precursor : vPrecursors) {
        CProteinTimes& protein = mapProteins[precursor.m_strProtein];
        // emplace leaves an existing entry alone, so a peptide scheduled at several charges counts
        // once, with the time of its first precursor.
        protein.m_mapPeptides.emplace(precursor.m_strPeptide, precursor.m_dMinutes);
        protein.m_dWindow = std::max(protein.m_dWindow, precursor.m_dWindow);
        const auto [iStart, iEnd] = OpenMinutes(precursor);
        for (int m = iStart; m <= iEnd; ++m) {
            // The index has no bounds check: every minute of these precursors must lie within the
            // profile's range.
            protein.m_iPeak = std::max(protein.m_iPeak, profile.m_vOpen[static_cast<size_t>(m - profile.m_iFirstMinute)]);
        }
    }
    std::vector<CCrowdedProtein> vCrowded;
    for (const auto& [strProtein, protein] : mapProteins) {
        // A single peptide has a spread of 0 and would otherwise pass the test below every time.
        if (protein.m_mapPeptides.size() < 2) {
            continue;
        }
        double dFirst = protein.m_mapPeptides.begin()->second;
        double dLast = dFirst;
        for (const auto& [strPeptide, dMinutes] : protein.m_mapPeptides) {
            dFirst = std::min(dFirst, dMinutes);
            dLast = std::max(dLast, dMinutes);
        }
        // Times of 20.1 and 22.9 are 2.8 apart and crowded under a window of 3.0; a spread equal
        // to the window still counts.
        if (dLast - dFirst <= protein.m_dWindow) {
            vCrowded.push_back(
                CCrowdedProtein{strProtein, static_cast<int>(protein.m_mapPeptides.size()), dFirst, dLast, protein.m_iPeak});
        }
    }
    // The map yields proteins by name, and the stable sort keeps that order among equal peaks.
    std::stable_sort(vCrowded.begin(), vCrowded.end(),
                     [](const CCrowdedProtein& a, const CCrowdedProtein& b) { return a.m_iPeak > b.m_iPeak; });
    return vCrowded;
}

std::string ScheduleSummaryText(const std::vector<CScheduledPrecursor>& vPrecursors, const CConcurrencyProfile& profile,
                                const std::vector<CCrowdedProtein>& vCrowded, std::size_t iShownProteins)
{
    const std::size_t iObserved =
        static_cast<std::size_t>(std::count_if(vPrecursors.begin(), vPrecursors.end(), [](const CScheduledPrecursor& p) {
            return p.m_eSource == ERetentionSource::Observed;
        }));
    char aBuffer[256];
    std::string strText;
    // The first precursor's width stands for the whole schedule, which presumes that all share
    // one.
    const double dWindow = vPrecursors.empty() ? 0.0 : vPrecursors.front().m_dWindow;
    std::snprintf(aBuffer, sizeof(aBuffer),
                  "Scheduled precursors: %zu (%zu observed times, %zu predicted), window %.2f min\n", vPrecursors.size(),
                  iObserved, vPrecursors.size() - iObserved, dWindow);
    strText += aBuffer;
    // Without precursors there is no peak minute to report, so the text ends after its first line.
    if (vPrecursors.empty()) {
        return strText;
    }
    std::snprintf(aBuffer, sizeof(aBuffer),
                  "Concurrent precursors: at most %d (minute %d), limit %d: over it in %d of %zu minutes\n", profile.Peak(),
                  profile.PeakMinute(), profile.m_iMaxConcurrent, profile.MinutesOver(), profile.m_vOpen.size());
    strText += aBuffer;
    std::snprintf(aBuffer, sizeof(aBuffer), "Crowded proteins (every peptide inside one window): %zu\n", vCrowded.size());
    strText += aBuffer;
    // The list comes sorted with the busiest first, so the cut drops the least busy proteins.
    for (std::size_t i = 0; i < vCrowded.size() && i < iShownProteins; ++i) {
        const CCrowdedProtein& protein = vCrowded[i];
        std::snprintf(aBuffer, sizeof(aBuffer), "  %s: %d peptides at %.2f to %.2f min, up to %d precursors open\n",
                      protein.m_strProtein.c_str(), protein.m_iPeptideNum, protein.m_dFirstMinutes, protein.m_dLastMinutes,
                      protein.m_iPeak);
        strText += aBuffer;
    }
    return strText;
}

// Each file is composed in memory and then saved. The first failure throws, which leaves the files
// saved before it in place and the later ones unwritten.
void WriteScheduleFiles(const std::string& strDir, const std::vector<CScheduledPrecursor>& vPrecursors,
                        const CConcurrencyProfile& profile)
{
    const auto fnSave = [&strDir](const char* pName, const std::string& strText) {
        std::string strReason;
        if (!SaveResultFile((std::filesystem::path(strDir) / pName).string(), strText, strReason)) {
            throw CError::ToolInput(strReason);
        }
    };
    std::ostringstream ossSchedule;
    WriteSchedule(ossSchedule, vPrecursors);
    fnSave(kScheduleFileName, ossSchedule.str());
    std::ostringstream ossList;
    WriteInclusionList(ossList, vPrecursors);
    fnSave(kInclusionListFileName, ossList.str());
    std::ostringstream ossQExactive;
    WriteQExactiveInclusionList(ossQExactive, vPrecursors);
    fnSave(kQExactiveInclusionListFileName, ossQExactive.str());
    std::ostringstream ossProfile;
    WriteConcurrency(ossProfile, profile.m_iFirstMinute, profile.m_vOpen, profile.m_iMaxConcurrent);
    fnSave(kConcurrencyFileName, ossProfile.str());
}

std::string WriteScheduleQcSection(const std::string& strDir, const CConcurrencyProfile& profile, CRunReporter& reporter)
{
    static const CQcParent kAssayParent{"orvan_assay_panel", "Assay panel",
                                        "The peptides DesignAssayPanel chose for a targeted assay."};
    CJson section = QcSection("orvan_assay_schedule", kAssayParent, "Concurrent precursors",
                              "How many precursors of the scheduled panel are open in each minute of the gradient "
                              "(each in a window around its observed or predicted retention time), beside the most "
                              "the method measures at once (" +
                                  std::to_string(profile.m_iMaxConcurrent) + ").",
                              "linegraph");
    section["pconfig"] = {{"id", "orvan_assay_schedule_plot"},
                          {"title", "Assay panel: concurrent precursors"},
                          {"xlab", "Retention time (min)"},
                          {"ylab", "Open precursors"},
                          {"tt_decimals", 0}};
    std::vector<CCurvePoint> vOpen;
    std::vector<CCurvePoint> vLimit;
    // The limit is drawn as a second series with the same value at each minute, so both lines
    // cover the same stretch of the gradient. Entry i belongs to minute m_iFirstMinute + i.
    for (size_t i = 0; i < profile.m_vOpen.size(); ++i) {
        const double dMinute = static_cast<double>(profile.m_iFirstMinute + static_cast<int>(i));
        vOpen.push_back(CCurvePoint{dMinute, static_cast<double>(profile.m_vOpen[i])});
        vLimit.push_back(CCurvePoint{dMinute, static_cast<double>(profile.m_iMaxConcurrent)});
    }
    section["data"] = {{"Open precursors", LineSeries(vOpen)}, {"Max concurrent", LineSeries(vLimit)}};
    return WriteQcSection(strDir, section, reporter);
}

#pragma once
// Runs of one lab's gradient put on one time scale. A peptide elutes in the same order in every run of
// a gradient, but the times drift from run to run (column age, dead volume, a later start), and not by
// one shift: the drift grows or shrinks along the gradient. Each run is therefore mapped onto a
// reference run by a monotone fit on the peptides both runs identified, and a peptide's time is the
// median of its runs' times on the reference scale.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "results/RetentionTimes.h"

// A non-decreasing map of a run's times onto the reference run's: the isotonic fit (pool adjacent
// violators) of the shared peptides' reference times on their run times, joined linearly between the
// fitted blocks, and beyond the first and the last block continued with the slope of the
// least-squares line of all shared peptides (so that a peptide eluting after the last shared one is
// not pinned to its time).
class CMonotoneMap {
public:
    std::vector<double> m_vX;
    std::vector<double> m_vY;
    double m_dOutsideSlope = 1.0;

    double Apply(double dX) const;
};

// The map of points (run time, reference time). Needs at least one point.
CMonotoneMap FitMonotoneMap(std::vector<std::pair<double, double>> vPoints);

// The median of the values (the mean of the middle two for an even count); vValues is reordered.
double Median(std::vector<double>& vValues);

class CLeftOutRun {
public:
    std::string m_strRun;
    std::size_t m_iSharedNum = 0;
};

// One peptide form on the reference scale.
class CRetentionPeptide {
public:
    std::string m_strForm;     // the form's text (the plain sequence when it carries no modification)
    std::string m_strSequence; // the plain sequence
    double m_dMinutes = 0.0; // the median over the runs of each run's median, mapped onto the reference
    int m_iRunNum = 0;
    int m_iObservationNum = 0;
};

class CRetentionSet {
public:
    std::vector<CRetentionPeptide> m_vPeptides; // in the order of the forms' texts
    std::string m_strReferenceRun;
    std::vector<std::string> m_vRuns; // the runs learnt from, the reference first
    std::vector<CLeftOutRun> m_vLeftOutRuns;
    // The span of the peptides' times, the gradient a share is taken of.
    double m_dFirstMinutes = 0.0;
    double m_dLastMinutes = 0.0;
};

// Every observation pooled by peptide form (its modified sequence read as a CPeptideForm; a modified
// sequence that cannot be read counts as the plain sequence): within a run its median time (all
// charges together), the runs aligned to the reference (the run with the most
// peptides; the first of them on ties), every run that shares fewer than iMinShared peptides with it
// left out, then the median over the runs kept. Observations without a sequence are skipped.
CRetentionSet PoolRetentionTimes(const std::vector<CRetentionObservation>& vObservations, std::size_t iMinShared);

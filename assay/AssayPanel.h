#pragma once
// From scored candidate peptides to an assay panel: per protein, the best-ranked peptides that occur
// in no other protein, break none of the assay rules the user keeps and are not nested in a better
// pick; and the files that carry it (the panel, every candidate with its flags, the proteins left
// without a peptide, a transition list and a peptide list for the assay software).
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "assay/AssayCandidates.h"
#include "assay/AssayRules.h"
#include "assay/AssayTransitions.h"
#include "assay/ObservedPeptides.h"
#include "assay/PeptideMasses.h"
#include "common/OutputFile.h"
#include "common/RunReporter.h"
#include "results/AssaySchedule.h"

class CCalibrationMap;
class CRetentionScheduler;

class CAssaySettings {
public:
    int m_iTop = 3;
    bool m_bDistinguishIL = false;
    bool m_bRankByScore = false;
    CAssayRuleSettings m_rules;
    // Proteins digested, scored and written at a time (0: all of them at once).
    std::size_t m_iBlockProteins = 500;
    int m_iMinLength = 0;
    int m_iMaxLength = 0;
    // The model learnt the order of peptides within a protein (a ranking objective): its scores rank
    // but are not probabilities, and the files say so.
    bool m_bRankingScores = false;
    std::string m_strOutputDir = ".";
    // Precursors and transitions.
    CIonSettings m_ions;
    // Where transition intensities come from (nullptr: the rule of thumb).
    const CSpectralLibrary* m_pLibrary = nullptr;
    // The scores of the identified training peptides, ascending, for each score's percentile
    // among them (empty: no percentile), and the percentile below which a candidate is weak.
    std::vector<double> m_vIdentifiedScores;
    double m_dWeakPercentile = 10.0;
    // The model's calibration map from score to the probability of being identified (nullptr or
    // empty: a model trained before models held one). With a map a candidate is weak when its
    // probability lies below m_dWeakProbability; without one, by its percentile.
    const CCalibrationMap* m_pCalibration = nullptr;
    double m_dWeakProbability = 0.1;
    bool WeakByProbability() const;
    // "probability below P" or "percentile below P": the criterion the files state.
    std::string WeakCriterion() const;
    // Proteins of the FASTA left out of everything (decoys) or out of the panel (contaminants).
    std::size_t m_iDecoyProteinNum = 0;
    std::size_t m_iContaminantProteinNum = 0;
    // "# Settings:" lines that every panel file carries (or names, where its importer reads no comments).
    std::string m_strSettingsText;
    // With a scheduler the transition list and the assay library carry each precursor's time, and
    // the writer keeps every panel precursor for the schedule's files (see assay/RetentionSchedule.h).
    const CRetentionScheduler* m_pScheduler = nullptr;
};

// Why a candidate is or is not in the panel.
enum class ECandidateStatus { Panel, Shared, Rule, Nested, BelowTop, NoPrecursor, FewTransitions };

class CAssayCandidate {
public:
    std::string m_strPeptide;
    std::size_t m_iStart = 0; // 1-based, first occurrence in the protein
    std::size_t m_iEnd = 0;
    int m_iMissed = 0;
    double m_dCleavageProbability = 0.0;
    double m_dScore = 0.0;
    int m_iProteinNum = 1;       // proteins of the database that hold the peptide
    int m_iSpectra = 0;          // spectra of the user's tables that identified it
    std::uint32_t m_iBroken = 0; // every rule it breaks, allowed or not
    bool m_bNested = false;      // it lies inside another candidate of the protein, or holds one
    int m_iRank = 0;             // within the protein, 1 = best
    int m_iPanelRank = 0;        // 0 when not in the panel
    ECandidateStatus m_eStatus = ECandidateStatus::BelowTop;
    std::vector<int> m_vObservedCharges; // most spectra first
    // The score's percentile among the identified training peptides (NaN when unknown).
    double m_dPercentile = std::numeric_limits<double>::quiet_NaN();
    // The calibrated probability that the peptide is identified (NaN without a map).
    double m_dProbability = std::numeric_limits<double>::quiet_NaN();
    // Precursors and transitions, for the candidates that got as far as needing them.
    CPeptideAssay m_assay;
};

// Makes the precursors and transitions of candidates as the panel is chosen: only a candidate that
// would be chosen needs them.
class CAssayDesigner {
public:
    CAssayDesigner(const CResidueMasses& masses, const CAssaySettings& settings) : m_masses(masses), m_settings(settings) {}
    // Sets candidate.m_assay; false when the candidate has no usable precursor.
    bool Design(CAssayCandidate& candidate) const;

private:
    const CResidueMasses& m_masses;
    const CAssaySettings& m_settings;
};

// The percentile (0-100) of dScore among the ascending vSorted: the share of them below it, ties
// counting half; NaN when vSorted is empty.
double ScorePercentile(const std::vector<double>& vSorted, double dScore);
// The identified peptides' scores of a trainer's DetectabilityScores.txt, ascending; throws CAssayError.
std::vector<double> ReadIdentifiedScores(const std::string& strPath);

// A FASTA entry's role by its identifier's prefix (at its start, or after a UniProt "sp|" or "tr|").
enum class EProteinRole { Target, Decoy, Contaminant };
extern const std::vector<std::string> kDefaultDecoyPrefixes;
extern const std::vector<std::string> kDefaultContaminantPrefixes;
EProteinRole ProteinRole(const std::string& strName, const std::vector<std::string>& vDecoyPrefixes,
                         const std::vector<std::string>& vContaminantPrefixes);

// The candidates of one protein from its digested peptides (in the digestion's order) and their
// scores: the rules, the proteins holding each peptide, the user's spectra, the nested ones.
std::vector<CAssayCandidate> MakeCandidates(const CProtein& protein, const std::vector<CPeptide>& vPeptides,
                                            const std::vector<double>& vScores, std::size_t iFirst, std::size_t iNum,
                                            const CAssaySettings& settings, const CSharedPeptides& shared,
                                            const CObservedPeptides& observed);

// Ranks a protein's candidates (observed ones first unless settings rank by score alone; equal keys
// keep the digestion's order) and chooses the panel: in rank order, the candidates held by no other
// protein that break no rule kept, skipping one nested in or holding a peptide already chosen and,
// with a designer, one without a usable precursor, until settings.m_iTop are chosen. Sets rank,
// panel rank and status of every candidate.
void RankAndChoose(std::vector<CAssayCandidate>& vCandidates, const CAssaySettings& settings,
                   const CAssayDesigner* pDesigner = nullptr);

// Why a protein has no panel peptide ("" when it has one).
std::string NoPeptideReason(const std::vector<CAssayCandidate>& vCandidates, const CAssaySettings& settings);

const char* StatusName(ECandidateStatus eStatus);

// Counts over the proteins written, for the closing summary.
class CPanelCounts {
public:
    std::size_t m_iProteinNum = 0;
    std::size_t m_iCoveredProteinNum = 0;
    std::size_t m_iCandidateNum = 0;
    std::size_t m_iSharedNum = 0;
    std::size_t m_iPanelNum = 0;
    // Candidates held by this protein alone that break each rule (allowed or not).
    std::vector<std::size_t> m_vRuleNum = std::vector<std::size_t>(kAssayRuleNum, 0);
    // Candidates left out for want of a precursor in the window, or of enough usable ions.
    std::size_t m_iNoPrecursorNum = 0;
    std::size_t m_iFewTransitionsNum = 0;
    std::size_t m_iPrecursorNum = 0;
    std::size_t m_iTransitionNum = 0;
    std::size_t m_iLibraryPrecursorNum = 0;
    std::size_t m_iWeakProteinNum = 0;
    // What made a protein weak, for the summary: "probability below 0.1" or "percentile below 10".
    std::string m_strWeakCriterion;
    std::size_t m_iDecoyProteinNum = 0;
    std::size_t m_iContaminantProteinNum = 0;
};

// The panel's files, written as the proteins come (each under a temporary name until Close).
class CAssayPanelWriter {
public:
    CAssayPanelWriter(const CAssaySettings& settings, const CResidueMasses& masses);
    // Creates the output folder when needed; throws CAssayError naming a file that cannot be created.
    void Open();
    void WriteProtein(const std::string& strProtein, const std::vector<CAssayCandidate>& vCandidates);
    void Close();
    const CPanelCounts& Counts() const { return m_counts; }
    const CResidueMasses& Masses() const { return m_masses; }
    // The panel's precursors with their times, in the order of the transition list (with a scheduler).
    const std::vector<CScheduledPrecursor>& Scheduled() const { return m_vScheduled; }

private:
    const CAssaySettings& m_settings;
    const CResidueMasses& m_masses;
    COutputFile m_panel;
    COutputFile m_candidates;
    COutputFile m_withoutPeptide;
    COutputFile m_transitions;
    COutputFile m_peptideList;
    COutputFile m_library;
    COutputFile m_settingsFile;
    CPanelCounts m_counts;
    std::vector<CScheduledPrecursor> m_vScheduled;
};

// The panel's section of the MultiQC report ("orvan_assay_panel_mqc.json" in strDir): proteins and
// those covered, candidates (and per protein), shared candidates and, per rule, the candidates held by
// one protein that break it. Returns the path.
std::string WritePanelQcSection(const std::string& strDir, const CPanelCounts& counts, CRunReporter& reporter);

// The file names, inside settings.m_strOutputDir.
extern const char* const kPanelFileName;
extern const char* const kCandidatesFileName;
extern const char* const kWithoutPeptideFileName;
extern const char* const kTransitionsFileName;
extern const char* const kPeptideListFileName;
extern const char* const kAssayLibraryFileName;
extern const char* const kSettingsFileName;

// Scores the peptides of a piece of proteins (digested by DigestOwnPeptides from the database's
// proteins): sets their cleavage probabilities and returns one score per peptide; what it has to tell
// goes to messages. Several threads may call it at once, each with peptides of its own.
using CPeptideScorer = std::function<std::vector<double>(std::vector<CPeptide>&, CRunReporter& messages)>;

// The panel of the proteins vPanelProteins (indices into vProteins, in that order), on iThreads
// threads: pieces of consecutive proteins digested, scored, ranked and chosen by the workers, and
// written in order as they come, so that at most about settings.m_iBlockProteins proteins (all of them
// for 0) are held at once. The files are the same for any number of threads and any block size. The
// scorer's messages go to pReporter (when given) in protein order.
void DesignAssayPanel(const std::vector<CProtein>& vProteins, const std::vector<std::size_t>& vPanelProteins,
                      const CAssaySettings& settings, const CSharedPeptides& shared, const CObservedPeptides& observed,
                      const CPeptideScorer& scorer, CAssayPanelWriter& writer, int iThreads = 1,
                      CRunReporter* pReporter = nullptr);

// Proteins of a piece of that pipeline: two pieces per thread make up the block of iBlockProteins
// proteins (0: the iProteinNum proteins); at least one.
std::size_t PanelPieceProteins(std::size_t iBlockProteins, std::size_t iProteinNum, int iThreads);

// The enzyme of the run's digestion with the settings' length range.
CEnzyme AssayEnzyme(const CAssaySettings& settings);

// The indices of the proteins named in the file strPath, one identifier per line, in its order (all
// proteins when strPath is empty). Throws CAssayError for a file that cannot be opened, names no
// protein, or names one that strFastaPath does not hold.
std::vector<std::size_t> PanelProteins(const std::vector<CProtein>& vProteins, const std::string& strPath,
                                       const std::string& strFastaPath);

// The lines the tool ends with: the panel's size, and how many candidates break each rule.
std::string PanelSummaryText(const CPanelCounts& counts);

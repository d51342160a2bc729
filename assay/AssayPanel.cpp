/*
 * Turns the digested, scored peptides of the chosen proteins into a targeted-assay panel and
 * writes it as tables, a transition list and an assay library. DesignAssayPanel sends pieces of
 * proteins through digestion, scoring, MakeCandidates and RankAndChoose on worker threads, and the
 * finished candidates go to CAssayPanelWriter in protein order. RankAndChoose settles rank, status
 * and assay; the writer only reads them, so a candidate must have passed through it before
 * WriteProtein. The writer has to be opened before the design starts and closed after it. The
 * counts it gathers on the way feed the summary text and the MultiQC section.
 */
#include "assay/AssayPanel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unordered_map>

#include "assay/RetentionSchedule.h"
#include "common/BlockPipeline.h"
#include "common/Number.h"
#include "common/Text.h"
#include "detectability/model/Calibration.h"
#include "detectability/model/ScoreTable.h"
#include "input/Records.h"
#include "results/MultiQcFiles.h"
#include "results/QcInputs.h"

const char* const kPanelFileName = "AssayPanel.tsv";
const char* const kCandidatesFileName = "AssayCandidates.tsv";
const char* const kWithoutPeptideFileName = "AssayProteinsWithoutPeptide.tsv";
const char* const kTransitionsFileName = "AssayTransitions.csv";
const char* const kPeptideListFileName = "AssayPeptideList.tsv";
const char* const kAssayLibraryFileName = "AssayLibrary.tsv";
const char* const kSettingsFileName = "AssaySettings.txt";

// Prefixes are compared case-sensitively, so DECOY_ and decoy_ each need an entry of their own.
const std::vector<std::string> kDefaultDecoyPrefixes = {"DECOY_", "rev_", "REV__", "XXX_", "decoy_"};
const std::vector<std::string> kDefaultContaminantPrefixes = {"CON__", "CONTAMINANT_", "sp|CONTAMINANT_"};

namespace {

// Positions are inclusive at both ends, so a range holds itself and one that shares an end: 5-20
// holds 8-20.
bool Holds(const CAssayCandidate& outer, const CAssayCandidate& inner)
{
    return outer.m_iStart <= inner.m_iStart && inner.m_iEnd <= outer.m_iEnd;
}

// The order of the arguments does not matter. Ranges that only overlap do not nest: 5-12 and 10-20
// give false, 5-20 and 10-20 give true.
bool Nest(const CAssayCandidate& a, const CAssayCandidate& b)
{
    return Holds(a, b) || Holds(b, a);
}

// The lines that define the two figures every panel and candidate row carries; Score's meaning
// depends on what the model learnt.
constexpr const char* kProbabilityDefinition =
    "# Score: the detectability model's estimate of the probability that a shotgun run identifies the peptide,\n"
    "#   learnt from the digested peptides of the runs it was trained on, labelled by whether each run identified them.\n";
constexpr const char* kRankingDefinition =
    "# Score: the detectability model's ranking score (higher: more likely to be the peptide of its protein that a\n"
    "#   shotgun run identifies), learnt from the order of identified and never-identified peptides within each\n"
    "#   protein of the runs it was trained on; it ranks peptides, it is not a probability.\n";
constexpr const char* kCleavageDefinition =
    "# CleavageProbability: the cleavage model's probability that trypsin cuts both ends of the peptide and none of\n"
    "#   its inner K/R sites: the product of the end sites' probabilities (the protein's C-terminal end counts as cut)\n"
    "#   and of one minus each inner site's.\n";

// m/z values with six decimals: a tenth of a ppm at m/z 1000 (the number format of the other tables
// keeps six digits in all, too few for a mass).
void AppendMz(std::string& strOut, double d)
{
    // to_chars writes no terminating zero and ignores the locale: the text ends at result.ptr, and
    // the decimal sign stays a point, which the comma-separated transition list depends on.
    char acText[64];
    const auto result = std::to_chars(acText, acText + sizeof acText, d, std::chars_format::fixed, 6);
    strOut.append(acText, result.ptr);
}

// Throws CAssayError with the full path. This is also where an output directory that could not be
// created comes to light, because Open ignores that error itself.
void OpenFile(COutputFile& file, const CAssaySettings& settings, const char* pName)
{
    const std::string strPath = (std::filesystem::path(settings.m_strOutputDir) / pName).string();
    if (!file.Open(strPath)) {
        throw CAssayError("Cannot create " + strPath);
    }
}

} // namespace

// Only the length range comes from the settings; the other digestion rules keep CEnzyme's
// defaults. The shared-peptide counts have to be built over the same length range, or they do not
// cover the peptides digested here.
CEnzyme AssayEnzyme(const CAssaySettings& settings)
{
    CEnzyme enzyme;
    enzyme.m_iMinLength = settings.m_iMinLength;
    enzyme.m_iMaxLength = settings.m_iMaxLength;
    return enzyme;
}

// The protein's peptides are the iNum entries of vPeptides from iFirst on, and vScores runs
// parallel to vPeptides, so both are read at iFirst + k. Rank, status, panel rank and assay are
// not set here; RankAndChoose fills them in.
std::vector<CAssayCandidate> MakeCandidates(const CProtein& protein, const std::vector<CPeptide>& vPeptides,
                                            const std::vector<double>& vScores, std::size_t iFirst, std::size_t iNum,
                                            const CAssaySettings& settings, const CSharedPeptides& shared,
                                            const CObservedPeptides& observed)
{
    std::vector<CAssayCandidate> vCandidates(iNum);
    for (std::size_t k = 0; k < iNum; ++k) {
        const CPeptide& peptide = vPeptides[iFirst + k];
        CAssayCandidate& candidate = vCandidates[k];
        candidate.m_strPeptide = peptide.m_strSequence;
        // Finds the first place where the sequence stands in the protein; later repeats are not
        // recorded. The peptide must come from this protein, since the result is used without a
        // test for npos.
        const std::size_t iStart = protein.m_strSequence.find(peptide.m_strSequence);
        // The stored positions count from 1 and include both ends: a peptide of 8 residues found
        // at index 9 gets start 10 and end 17.
        candidate.m_iStart = iStart + 1;
        candidate.m_iEnd = iStart + peptide.m_strSequence.size();
        candidate.m_iMissed = peptide.m_iMCSiteNum;
        candidate.m_dCleavageProbability = peptide.m_dCleavagePro;
        candidate.m_dScore = vScores[iFirst + k];
        candidate.m_iProteinNum = shared.ProteinCount(peptide.m_strSequence);
        candidate.m_iSpectra = observed.Spectra(peptide.m_strSequence);
        // Charges are looked up only for a peptide with spectra; for the others the list stays
        // empty and goes to the assay design that way.
        if (candidate.m_iSpectra > 0) {
            candidate.m_vObservedCharges = observed.Charges(peptide.m_strSequence);
        }
        // The rule check takes the zero-based start, not the stored m_iStart. The result has one
        // bit per broken rule, including rules the settings allow; RankAndChoose masks those out
        // later.
        candidate.m_iBroken =
            BrokenRules(protein.m_strSequence, iStart, peptide.m_strSequence.size(), settings.m_rules);
        // NaN when no training scores were given; the tables then show NA.
        candidate.m_dPercentile = ScorePercentile(settings.m_vIdentifiedScores, candidate.m_dScore);
        // The test also guards the pointer: m_pCalibration may be null, and it is dereferenced
        // only when a map that is not empty exists.
        if (settings.WeakByProbability()) {
            candidate.m_dProbability = settings.m_pCalibration->Probability(candidate.m_dScore);
        }
    }
    // Compares each pair once and marks both partners, whatever their rank or rules. This flag is
    // not the Nested status, which RankAndChoose gives only to a candidate that nests with a
    // peptide already chosen.
    for (std::size_t a = 0; a < iNum; ++a) {
        for (std::size_t b = a + 1; b < iNum; ++b) {
            if (Nest(vCandidates[a], vCandidates[b])) {
                vCandidates[a].m_bNested = true;
                vCandidates[b].m_bNested = true;
            }
        }
    }
    return vCandidates;
}

// Stores the design in the candidate even when it fails, so that the caller can read
// m_bNoPrecursor and the writer can print the reason. Success means at least one precursor was
// kept.
bool CAssayDesigner::Design(CAssayCandidate& candidate) const
{
    candidate.m_assay = DesignPeptideAssay(candidate.m_strPeptide, m_masses, m_settings.m_rules.m_bCarbamidomethyl,
                                           candidate.m_vObservedCharges, m_settings.m_ions, m_settings.m_pLibrary);
    return !candidate.m_assay.m_vPrecursors.empty();
}

// A calibration that is present but empty counts as none, and weakness is then judged by
// percentile. MakeCandidates, WeakFlag, WeakCriterion and the header text all ask this one method,
// so that the values and their description agree.
bool CAssaySettings::WeakByProbability() const
{
    return m_pCalibration != nullptr && !m_pCalibration->Empty();
}

std::string CAssaySettings::WeakCriterion() const
{
    return WeakByProbability() ? "probability below " + FormatDouble(m_dWeakProbability)
                               : "percentile below " + FormatDouble(m_dWeakPercentile);
}

// vSorted must be ascending, because both searches are binary. Ties count half: for the scores
// 0.2, 0.5, 0.5, 0.9 and a score of 0.5, one lies below and two are equal, so 1 + 0.5 * 2 = 2 of
// 4, which gives 50.
double ScorePercentile(const std::vector<double>& vSorted, double dScore)
{
    // Without reference scores there is no percentile; NaN also avoids the division by zero below.
    if (vSorted.empty()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const auto itLow = std::lower_bound(vSorted.begin(), vSorted.end(), dScore);
    const auto itHigh = std::upper_bound(itLow, vSorted.end(), dScore);
    const double dBelow = static_cast<double>(itLow - vSorted.begin()) + 0.5 * static_cast<double>(itHigh - itLow);
    return 100.0 * dBelow / static_cast<double>(vSorted.size());
}

// Keeps the scores of the identified rows only and returns them ascending, the order
// ScorePercentile needs.
std::vector<double> ReadIdentifiedScores(const std::string& strPath)
{
    std::ifstream ifs;
    if (!OpenInputFile(ifs, strPath)) {
        throw CAssayError("--training-scores: cannot open " + strPath);
    }
    std::vector<double> vScores;
    // Errors from parsing are thrown again as CAssayError with the option and the path in front,
    // since the parser sees only a stream and not the file's name.
    try {
        for (const CDetectabilityScore& row : ReadDetectabilityScores(ifs)) {
            if (row.m_bIdentified) {
                vScores.push_back(row.m_dScore);
            }
        }
    } catch (const CError& error) {
        throw CAssayError("--training-scores " + strPath + ": " + error.what());
    }
    // A file without identified rows is an error here, because an empty list would turn each
    // percentile into NaN without a word to the user.
    if (vScores.empty()) {
        throw CAssayError("--training-scores " + strPath + " holds no identified peptide");
    }
    std::sort(vScores.begin(), vScores.end());
    return vScores;
}

// Decoy prefixes are tried first, so a name that matches both lists is a decoy. A name that
// matches neither is a target.
EProteinRole ProteinRole(const std::string& strName, const std::vector<std::string>& vDecoyPrefixes,
                         const std::vector<std::string>& vContaminantPrefixes)
{
    // UniProt identifiers carry their database before the accession ("tr|CONTAMINANT_Q2KIG3|..."):
    // a prefix may follow that tag.
    const std::string_view strAfterTag =
        strName.rfind("sp|", 0) == 0 || strName.rfind("tr|", 0) == 0 ? std::string_view(strName).substr(3) : "";
    // An empty prefix is skipped because it would match each name. rfind with position 0 tests
    // only the start of the name; "tr|CONTAMINANT_Q2KIG3|..." fails there for CONTAMINANT_ and
    // matches through strAfterTag.
    const auto Starts = [&](const std::string& strPrefix) {
        return !strPrefix.empty() && (strName.rfind(strPrefix, 0) == 0 || strAfterTag.starts_with(strPrefix));
    };
    if (std::any_of(vDecoyPrefixes.begin(), vDecoyPrefixes.end(), Starts)) {
        return EProteinRole::Decoy;
    }
    if (std::any_of(vContaminantPrefixes.begin(), vContaminantPrefixes.end(), Starts)) {
        return EProteinRole::Contaminant;
    }
    return EProteinRole::Target;
}

// Walks the protein's candidates from best to worst and takes each one that passes until m_iTop
// are chosen. The order matters, because nesting is judged against the peptides already taken.
// With a null pDesigner no assay is made, and the statuses NoPrecursor and FewTransitions do not
// occur.
void RankAndChoose(std::vector<CAssayCandidate>& vCandidates, const CAssaySettings& settings,
                   const CAssayDesigner* pDesigner)
{
    // Scores lie in [0, 1]: two more put the peptides the user's runs identified before all others.
    std::vector<double> vKeys(vCandidates.size());
    for (std::size_t k = 0; k < vCandidates.size(); ++k) {
        // With the bonus, an observed peptide of score 0.3 gets the key 2.3 and goes before an
        // unobserved one of 0.95. With m_bRankByScore the spectra have no influence and the key is
        // the score alone.
        const bool bFirst = !settings.m_bRankByScore && vCandidates[k].m_iSpectra > 0;
        vKeys[k] = vCandidates[k].m_dScore + (bFirst ? 2.0 : 0.0);
    }
    // All candidates get the same group key, so they are ranked together as one protein.
    const std::vector<int> vRanks = RanksWithinKeys(std::vector<std::string>(vCandidates.size()), vKeys);
    std::vector<std::size_t> vOrder(vCandidates.size());
    for (std::size_t k = 0; k < vCandidates.size(); ++k) {
        vCandidates[k].m_iRank = vRanks[k];
        // Inverts the ranks: vOrder[0] is the candidate of rank 1. This needs distinct ranks from
        // 1 to n; two equal ones would overwrite a slot and leave another pointing at candidate 0.
        vOrder[static_cast<std::size_t>(vRanks[k] - 1)] = k;
    }
    const std::uint32_t iAllowed = settings.m_rules.m_iAllowed;
    std::vector<std::size_t> vChosen;
    for (std::size_t k : vOrder) {
        CAssayCandidate& candidate = vCandidates[k];
        // Zero means not in the panel. The writer picks the panel peptides by this field, so it
        // has to be reset for candidates that fail below.
        candidate.m_iPanelRank = 0;
        // The first test that applies names the status: a peptide that is shared and also breaks a
        // rule is reported as Shared.
        if (candidate.m_iProteinNum > 1) {
            candidate.m_eStatus = ECandidateStatus::Shared;
        } else if ((candidate.m_iBroken & ~iAllowed) != 0) {
            // Allowed rules are masked out before the test: with broken bits 6 and allowed bits 2,
            // bit 4 remains and the candidate is rejected; with allowed bits 6 it would go on to
            // the next tests.
            candidate.m_eStatus = ECandidateStatus::Rule;
        } else if (std::any_of(vChosen.begin(), vChosen.end(),
                               [&](std::size_t c) { return Nest(vCandidates[c], candidate); })) {
            // Only chosen peptides are compared, and these all rank better. A candidate around a
            // peptide that was itself rejected is therefore not blocked by it.
            candidate.m_eStatus = ECandidateStatus::Nested;
        } else if (static_cast<int>(vChosen.size()) < settings.m_iTop) {
            // The assay is designed only while places are open, so candidates below the top carry
            // no design.
            if (pDesigner != nullptr && !pDesigner->Design(candidate)) {
                candidate.m_eStatus = candidate.m_assay.m_bNoPrecursor ? ECandidateStatus::NoPrecursor
                                                                       : ECandidateStatus::FewTransitions;
                // A failed design uses up no place, and the candidate does not enter vChosen. With
                // m_iTop 2 and no precursor for rank 2, the panel holds ranks 1 and 3, with panel
                // ranks 1 and 2.
                continue;
            }
            vChosen.push_back(k);
            candidate.m_eStatus = ECandidateStatus::Panel;
            // Taken after the push, so panel ranks start at 1 and have no gaps.
            candidate.m_iPanelRank = static_cast<int>(vChosen.size());
        } else {
            candidate.m_eStatus = ECandidateStatus::BelowTop;
        }
    }
}

// An empty result means that the protein has a panel peptide; WriteProtein branches on that. The
// statuses must have been set by RankAndChoose.
std::string NoPeptideReason(const std::vector<CAssayCandidate>& vCandidates, const CAssaySettings& settings)
{
    // Tested first, because with no candidates the comparisons below would be 0 == 0 and report
    // them all as shared.
    if (vCandidates.empty()) {
        return "no peptide in the length range " + std::to_string(settings.m_iMinLength) + "-" +
               std::to_string(settings.m_iMaxLength);
    }
    std::size_t iShared = 0;
    std::size_t iRule = 0;
    for (const CAssayCandidate& candidate : vCandidates) {
        if (candidate.m_eStatus == ECandidateStatus::Panel) {
            return "";
        }
        // The comparison adds 1 or 0. A candidate has a single status, so the two sums never count
        // it twice and can be added below.
        iShared += candidate.m_eStatus == ECandidateStatus::Shared;
        iRule += candidate.m_eStatus == ECandidateStatus::Rule;
    }
    if (iShared == vCandidates.size()) {
        return "all shared with another protein";
    }
    if (iRule == vCandidates.size()) {
        return "all break a rule";
    }
    if (iShared + iRule == vCandidates.size()) {
        return "all shared or break a rule";
    }
    // With nothing chosen and a positive m_iTop, no candidate can be nested or below the top, so
    // those neither shared nor rejected by a rule failed the assay design. The text covers both
    // ways of failing.
    return "all shared, break a rule or have no usable precursor";
}

// These words stand in the Status column and are explained in the header that Open writes for the
// candidates table; a change has to be made in both places.
const char* StatusName(ECandidateStatus eStatus)
{
    switch (eStatus) {
    case ECandidateStatus::Panel:
        return "panel";
    case ECandidateStatus::Shared:
        return "shared";
    case ECandidateStatus::Rule:
        return "rule";
    case ECandidateStatus::Nested:
        return "nested";
    case ECandidateStatus::NoPrecursor:
        return "no-precursor";
    case ECandidateStatus::FewTransitions:
        return "few-transitions";
    case ECandidateStatus::BelowTop:
        // Leaves the switch for the final return, so that the function returns a name for any
        // value.
        break;
    }
    return "below-top";
}

namespace {

// What a transition row's columns are made from.
class CTransitionRow {
public:
    // The row only refers to its protein, candidate, precursor and transition, so it must not
    // outlive them. WriteProtein builds one per transition and drops it once both lines are
    // written.
    const std::string& m_strProtein;
    const CAssayCandidate& m_candidate;
    const CPrecursor& m_precursor;
    const CTransition& m_transition;
    int m_iOrder; // 0 for the precursor's first transition
    // The precursor's scheduled time and window in minutes (NaN: the panel is not scheduled).
    double m_dMinutes = std::numeric_limits<double>::quiet_NaN();
    double m_dWindow = 0.0;
};

// One column of a transition list: its header name and how a row's field is written.
class CTransitionColumn {
public:
    const char* m_pName;
    // A plain function pointer takes only lambdas without captures, so whatever a field needs must
    // come in through the row or the settings.
    void (*m_fnAppend)(std::string& strOut, const CTransitionRow& row, const CAssaySettings& settings);
};

// The peptide with its modifications as Unimod accessions, as OpenSWATH and DIA-NN libraries write
// them; the heavy twin names its labels.
std::string UnimodSequence(const std::string& strPeptide, bool bCarbamidomethyl, bool bHeavy, const CIonSettings& ions)
{
    // For ACK with carbamidomethylation the heavy form is AC(UniMod:4)K(UniMod:259). A heavy call
    // needs a peptide that is not empty, since its last residue is read.
    std::string strModified;
    for (const char c : strPeptide) {
        strModified += c;
        if (c == 'C' && bCarbamidomethyl) {
            strModified += "(UniMod:4)";
        }
    }
    // The label sits on the C-terminal residue only.
    if (bHeavy && strPeptide.back() == 'K' && ions.m_bHeavyK) {
        // The tag follows the last residue directly because it is appended after the loop. A
        // peptide that ends in neither K nor R, or whose label is switched off, gets no tag.
        strModified += "(UniMod:259)";
    } else if (bHeavy && strPeptide.back() == 'R' && ions.m_bHeavyR) {
        strModified += "(UniMod:267)";
    }
    return strModified;
}

// Minutes with two decimals, as the schedule's files write them.
void AppendMinutes(std::string& strOut, double dMinutes)
{
    char acText[64];
    const auto result = std::to_chars(acText, acText + sizeof acText, dMinutes, std::chars_format::fixed, 2);
    strOut.append(acText, result.ptr);
}

// Gives the type letter followed by the length, such as y7.
void AppendFragment(std::string& strOut, const CTransition& transition)
{
    strOut += transition.m_cIonType;
    AppendInt(strOut, transition.m_iIonLength);
}

// A known library intensity; without one, the transition list leaves the field empty and the assay
// library (whose readers need a number) gives the rule's order, the first ion the largest value.
void AppendIntensity(std::string& strOut, const CTransitionRow& row, bool bOrderWhenUnknown)
{
    // NaN marks an unknown intensity.
    if (!std::isnan(row.m_transition.m_dLibraryIntensity)) {
        AppendDouble(strOut, row.m_transition.m_dLibraryIntensity);
    } else if (bOrderWhenUnknown) {
        // With 6 transitions the first (order 0) gets 6 and the last (order 5) gets 1, so the
        // values fall but stay positive.
        AppendInt(strOut, static_cast<long long>(row.m_precursor.m_vTransitions.size()) - row.m_iOrder);
    }
}

// The transition list as Skyline's importer names its columns. The heavy twin keeps the light
// sequence: its "Label Type" names the isotope labels, as Skyline's own lists do.
const std::vector<CTransitionColumn>& SkylineColumns()
{
    // Built once and then shared by all calls. HeaderLine and AppendRow both walk this list, so a
    // column added or moved here changes the header and the rows together. Only the protein name
    // goes through AppendCsvField; the other fields are written as they are.
    static const std::vector<CTransitionColumn> vColumns = {
        {"Protein Name", [](std::string& s, const CTransitionRow& r, const CAssaySettings&) { AppendCsvField(s, r.m_strProtein); }},
        {"Peptide Modified Sequence",
         [](std::string& s, const CTransitionRow& r, const CAssaySettings& settings) {
             s += ModifiedSequence(r.m_candidate.m_strPeptide, settings.m_rules.m_bCarbamidomethyl);
         }},
        {"Precursor Charge", [](std::string& s, const CTransitionRow& r, const CAssaySettings&) { AppendInt(s, r.m_precursor.m_iCharge); }},
        {"Precursor Mz", [](std::string& s, const CTransitionRow& r, const CAssaySettings&) { AppendMz(s, r.m_precursor.m_dMz); }},
        {"Product Mz", [](std::string& s, const CTransitionRow& r, const CAssaySettings&) { AppendMz(s, r.m_transition.m_dProductMz); }},
        {"Product Charge",
         [](std::string& s, const CTransitionRow& r, const CAssaySettings&) { AppendInt(s, r.m_transition.m_iProductCharge); }},
        {"Fragment Ion", [](std::string& s, const CTransitionRow& r, const CAssaySettings&) { AppendFragment(s, r.m_transition); }},
        {"Label Type",
         [](std::string& s, const CTransitionRow& r, const CAssaySettings&) { s += r.m_precursor.m_bHeavy ? "heavy" : "light"; }},
        {"Library Intensity", [](std::string& s, const CTransitionRow& r, const CAssaySettings&) { AppendIntensity(s, r, false); }},
    };
    return vColumns;
}

// Skyline's columns of a scheduled method after those of the plain list.
const std::vector<CTransitionColumn>& ScheduledSkylineColumns()
{
    static const std::vector<CTransitionColumn> vColumns = [] {
        // Starts from a copy of the plain list, so a change there reaches the scheduled list too.
        std::vector<CTransitionColumn> v = SkylineColumns();
        v.push_back({"Explicit Retention Time",
                     [](std::string& s, const CTransitionRow& r, const CAssaySettings&) { AppendMinutes(s, r.m_dMinutes); }});
        v.push_back({"Explicit Retention Time Window",
                     [](std::string& s, const CTransitionRow& r, const CAssaySettings&) { AppendMinutes(s, r.m_dWindow); }});
        return v;
    }();
    return vColumns;
}

const std::vector<CTransitionColumn>& TransitionListColumns(const CAssaySettings& settings)
{
    // Open takes the header from here and WriteProtein the rows, so whether a scheduler is set
    // must not change between the two calls.
    return settings.m_pScheduler != nullptr ? ScheduledSkylineColumns() : SkylineColumns();
}

std::string GroupId(const CTransitionRow& r, const CAssaySettings& settings)
{
    // The label tag keeps the heavy and light forms of a peptide in separate groups: PEPTIDEK_2
    // and PEPTIDEK(UniMod:259)_2. The protein is not part of the id; peptides held by several
    // proteins do not reach the panel.
    return UnimodSequence(r.m_candidate.m_strPeptide, settings.m_rules.m_bCarbamidomethyl, r.m_precursor.m_bHeavy,
                          settings.m_ions) +
           "_" + std::to_string(r.m_precursor.m_iCharge);
}

// The same transitions as a TSV assay library, the columns OpenSWATH reads.
const std::vector<CTransitionColumn>& LibraryColumns()
{
    static const std::vector<CTransitionColumn> vColumns = {
        {"PrecursorMz", [](std::string& s, const CTransitionRow& r, const CAssaySettings&) { AppendMz(s, r.m_precursor.m_dMz); }},
        {"ProductMz", [](std::string& s, const CTransitionRow& r, const CAssaySettings&) { AppendMz(s, r.m_transition.m_dProductMz); }},
        {"LibraryIntensity", [](std::string& s, const CTransitionRow& r, const CAssaySettings&) { AppendIntensity(s, r, true); }},
        {"NormalizedRetentionTime",
         [](std::string& s, const CTransitionRow& r, const CAssaySettings&) {
             // An unscheduled precursor leaves the field empty; AppendRow still writes the
             // separators, so the later columns keep their places.
             if (!std::isnan(r.m_dMinutes)) {
                 AppendMinutes(s, r.m_dMinutes);
             }
         }},
        {"PeptideSequence", [](std::string& s, const CTransitionRow& r, const CAssaySettings&) { s += r.m_candidate.m_strPeptide; }},
        {"ModifiedPeptideSequence",
         [](std::string& s, const CTransitionRow& r, const CAssaySettings& settings) {
             s += UnimodSequence(r.m_candidate.m_strPeptide, settings.m_rules.m_bCarbamidomethyl, r.m_precursor.m_bHeavy,
                                 settings.m_ions);
         }},
        {"PrecursorCharge", [](std::string& s, const CTransitionRow& r, const CAssaySettings&) { AppendInt(s, r.m_precursor.m_iCharge); }},
        {"ProductCharge",
         [](std::string& s, const CTransitionRow& r, const CAssaySettings&) { AppendInt(s, r.m_transition.m_iProductCharge); }},
        {"FragmentType", [](std::string& s, const CTransitionRow& r, const CAssaySettings&) { s += r.m_transition.m_cIonType; }},
        {"FragmentSeriesNumber",
         [](std::string& s, const CTransitionRow& r, const CAssaySettings&) { AppendInt(s, r.m_transition.m_iIonLength); }},
        {"ProteinId", [](std::string& s, const CTransitionRow& r, const CAssaySettings&) { s += r.m_strProtein; }},
        {"Decoy", [](std::string& s, const CTransitionRow&, const CAssaySettings&) { s += '0'; }},
        {"LabelType",
         [](std::string& s, const CTransitionRow& r, const CAssaySettings&) { s += r.m_precursor.m_bHeavy ? "heavy" : "light"; }},
        {"TransitionGroupId", [](std::string& s, const CTransitionRow& r, const CAssaySettings& settings) { s += GroupId(r, settings); }},
        {"TransitionId",
         [](std::string& s, const CTransitionRow& r, const CAssaySettings& settings) {
             s += GroupId(r, settings) + "_";
             AppendFragment(s, r.m_transition);
         }},
    };
    return vColumns;
}

std::string HeaderLine(const std::vector<CTransitionColumn>& vColumns, char cSeparator)
{
    std::string strLine;
    for (const CTransitionColumn& column : vColumns) {
        // The separator goes in front of each name but the first, recognised by the line still
        // being empty. This needs a first column with a name.
        strLine += strLine.empty() ? "" : std::string(1, cSeparator);
        strLine += column.m_pName;
    }
    return strLine + '\n';
}

void AppendRow(std::string& strOut, const std::vector<CTransitionColumn>& vColumns, char cSeparator,
               const CTransitionRow& row, const CAssaySettings& settings)
{
    for (std::size_t i = 0; i < vColumns.size(); ++i) {
        // Uses the index and not the text so far, because a field may be empty and strOut may
        // already hold other rows.
        if (i > 0) {
            strOut += cSeparator;
        }
        vColumns[i].m_fnAppend(strOut, row, settings);
    }
    strOut += '\n';
}

// Also used for probabilities: both mark a missing value with NaN and show it as NA, which a
// reader can tell from a real 0.
void AppendPercentile(std::string& strOut, double dPercentile)
{
    if (std::isnan(dPercentile)) {
        strOut += "NA";
    } else {
        AppendDouble(strOut, dPercentile);
    }
}

// "1" when the candidate is weak, "0" when not, "NA" when unknown: by its calibrated probability
// when the model holds a map, otherwise by its percentile among the identified training peptides.
const char* WeakFlag(const CAssayCandidate* pCandidate, const CAssaySettings& settings)
{
    // A null pointer stands for a protein without candidates.
    if (pCandidate == nullptr) {
        return "NA";
    }
    const bool bByProbability = settings.WeakByProbability();
    const double dValue = bByProbability ? pCandidate->m_dProbability : pCandidate->m_dPercentile;
    const double dLimit = bByProbability ? settings.m_dWeakProbability : settings.m_dWeakPercentile;
    // NaN has to be caught first, since a comparison with it is false and would report the protein
    // as not weak. A value equal to the limit is not weak.
    return std::isnan(dValue) ? "NA" : dValue < dLimit ? "1" : "0";
}

} // namespace

// Opens nothing yet: call Open before the first WriteProtein and Close after the last.
CAssayPanelWriter::CAssayPanelWriter(const CAssaySettings& settings, const CResidueMasses& masses)
    : m_settings(settings), m_masses(masses)
{}

// Creates the output files and writes their header lines; rows may follow only after this.
void CAssayPanelWriter::Open()
{
    // The error code is left unread: if the directory is missing afterwards, the first OpenFile
    // throws with the path.
    std::error_code ec;
    std::filesystem::create_directories(m_settings.m_strOutputDir, ec);
    OpenFile(m_panel, m_settings, kPanelFileName);
    OpenFile(m_candidates, m_settings, kCandidatesFileName);
    OpenFile(m_withoutPeptide, m_settings, kWithoutPeptideFileName);
    OpenFile(m_transitions, m_settings, kTransitionsFileName);
    OpenFile(m_peptideList, m_settings, kPeptideListFileName);
    OpenFile(m_library, m_settings, kAssayLibraryFileName);
    OpenFile(m_settingsFile, m_settings, kSettingsFileName);
    // These two counts come from the settings because WriteProtein sees only the proteins that are
    // in the panel's list.
    m_counts.m_iDecoyProteinNum = m_settings.m_iDecoyProteinNum;
    m_counts.m_iContaminantProteinNum = m_settings.m_iContaminantProteinNum;
    m_counts.m_strWeakCriterion = m_settings.WeakCriterion();
    const char* pScoreDefinition = m_settings.m_bRankingScores ? kRankingDefinition : kProbabilityDefinition;
    // Chosen by the same test that WeakFlag uses, so the header describes the value that
    // WeakProtein was really judged by.
    const char* kPercentileDefinition =
        m_settings.WeakByProbability()
            ? "# Percentile: the share (%) of the identified training peptides (--training-scores) that scored below the\n"
              "#   peptide, NA without them. Probability: the model's calibrated probability that a run like its training\n"
              "#   runs identifies the peptide. WeakProtein: 1 when the protein's best candidate's Probability lies below\n"
              "#   --weak-probability.\n"
            : "# Percentile: the share (%) of the identified training peptides (--training-scores) that scored below the\n"
              "#   peptide, NA without them. Probability: NA, the model holds no calibration map. WeakProtein: 1 when the\n"
              "#   protein's best candidate lies below --weak-percentile.\n";
    m_panel.Write(pScoreDefinition);
    m_panel.Write(kCleavageDefinition);
    m_panel.Write(kPercentileDefinition);
    m_panel.Write(m_settings.m_strSettingsText);
    // The column order has to match the fields WriteProtein appends. Rank in this table is the
    // panel rank, counted without gaps among the chosen peptides; the candidates table has the
    // rank among all candidates under the same name.
    m_panel.Write("Protein\tPeptide\tStart\tEnd\tCleavageProbability\tScore\tRank\tObservedSpectra\tPercentile\t"
                  "WeakProtein\tPrecursorCharges\tProbability\n");
    m_candidates.Write(pScoreDefinition);
    m_candidates.Write(kCleavageDefinition);
    m_candidates.Write(
        "# Proteins: how many proteins of the whole database hold the peptide (I and L as one residue unless\n"
        "#   --distinguish-il). BrokenRules: every assay rule it breaks, allowed or not. Status: panel, shared,\n"
        "#   rule (breaks a rule kept), nested (inside or around a better panel peptide), below-top, no-precursor\n"
        "#   (no charge with m/z in the precursor window) or few-transitions (too few usable fragment ions).\n");
    m_candidates.Write(kPercentileDefinition);
    m_candidates.Write(m_settings.m_strSettingsText);
    // One name for each field of the candidate loop in WriteProtein, in the same order; the two
    // have to be changed together.
    m_candidates.Write("Protein\tPeptide\tStart\tEnd\tLength\tMissedCleavages\tCleavageProbability\tScore\tRank\t"
                       "ObservedSpectra\tProteins\tNested\tBrokenRules\tStatus\tPanelRank\tPercentile\tReason\t"
                       "Probability\n");
    m_withoutPeptide.Write(m_settings.m_strSettingsText);
    m_withoutPeptide.Write("Protein\tReason\tCandidates\tShared\tBreakingRules\tBestPercentile\tWeakProtein\tBestProbability\n");
    // Only the column names are written, with no comment lines before them. The peptide list gets
    // no header at all and starts with its first peptide.
    m_transitions.Write(HeaderLine(TransitionListColumns(m_settings), ','));
    m_library.Write(HeaderLine(LibraryColumns(), '\t'));
    // The importers of the transition list and the assay library read no comment lines: this file
    // states their settings.
    m_settingsFile.Write("# The settings " + std::string(kTransitionsFileName) + ", " + kAssayLibraryFileName + ", " +
                         kPeptideListFileName + " and the other panel files were made with.\n");
    m_settingsFile.Write(m_settings.m_strSettingsText);
}

// Writes one protein to the tables and adds it to the counts. Each candidate gets a row; then the
// protein goes either to the table of proteins without a peptide or to the panel files. Rows
// appear in the order of the calls, and the buffers and counts have no lock, so the calls must not
// overlap.
void CAssayPanelWriter::WriteProtein(const std::string& strProtein, const std::vector<CAssayCandidate>& vCandidates)
{
    ++m_counts.m_iProteinNum;
    m_counts.m_iCandidateNum += vCandidates.size();
    std::vector<const CAssayCandidate*> vPanel;
    std::string& strCandidates = m_candidates.Buffer();
    std::size_t iShared = 0;
    std::size_t iRule = 0;
    const CAssayCandidate* pBest = nullptr;
    for (const CAssayCandidate& candidate : vCandidates) {
        if (candidate.m_iProteinNum > 1) {
            ++iShared;
        } else {
            // Rules are counted only for candidates of a single protein, one count per set bit: a
            // mask of 5 adds one to rule 0 and one to rule 2. Allowed rules count as well.
            for (unsigned r = 0; r < kAssayRuleNum; ++r) {
                m_counts.m_vRuleNum[r] += (candidate.m_iBroken >> r) & 1u;
            }
        }
        if (candidate.m_iRank == 1) {
            // The best candidate by rank, whatever its status; it speaks for the protein only when
            // no peptide was chosen. It stays null when there are no candidates.
            pBest = &candidate;
        }
        // Counts candidates rejected by a rule, unlike the counts per rule above, which include
        // allowed rules and may count one candidate several times.
        iRule += candidate.m_eStatus == ECandidateStatus::Rule;
        m_counts.m_iNoPrecursorNum += candidate.m_eStatus == ECandidateStatus::NoPrecursor;
        m_counts.m_iFewTransitionsNum += candidate.m_eStatus == ECandidateStatus::FewTransitions;
        if (candidate.m_iPanelRank > 0) {
            // The pointers refer to the caller's vector, which does not change during the call.
            vPanel.push_back(&candidate);
        }
        strCandidates += strProtein;
        strCandidates += '\t';
        strCandidates += candidate.m_strPeptide;
        strCandidates += '\t';
        AppendInt(strCandidates, static_cast<long long>(candidate.m_iStart));
        strCandidates += '\t';
        AppendInt(strCandidates, static_cast<long long>(candidate.m_iEnd));
        strCandidates += '\t';
        AppendInt(strCandidates, static_cast<long long>(candidate.m_strPeptide.size()));
        strCandidates += '\t';
        AppendInt(strCandidates, candidate.m_iMissed);
        strCandidates += '\t';
        AppendDouble(strCandidates, candidate.m_dCleavageProbability);
        strCandidates += '\t';
        AppendDouble(strCandidates, candidate.m_dScore);
        strCandidates += '\t';
        AppendInt(strCandidates, candidate.m_iRank);
        strCandidates += '\t';
        AppendInt(strCandidates, candidate.m_iSpectra);
        strCandidates += '\t';
        AppendInt(strCandidates, candidate.m_iProteinNum);
        strCandidates += candidate.m_bNested ? "\t1\t" : "\t0\t";
        strCandidates += RuleNames(candidate.m_iBroken);
        strCandidates += '\t';
        strCandidates += StatusName(candidate.m_eStatus);
        strCandidates += '\t';
        AppendInt(strCandidates, candidate.m_iPanelRank);
        strCandidates += '\t';
        AppendPercentile(strCandidates, candidate.m_dPercentile);
        strCandidates += '\t';
        // Filled by the assay design; a candidate that was never designed shows a dash.
        strCandidates += candidate.m_assay.m_strReason.empty() ? "-" : candidate.m_assay.m_strReason;
        strCandidates += '\t';
        AppendPercentile(strCandidates, candidate.m_dProbability);
        strCandidates += '\n';
        // Called after a complete row, once its line end is in the buffer.
        m_candidates.Flushed();
    }
    m_counts.m_iSharedNum += iShared;

    // An empty reason means some candidate has the status Panel. RankAndChoose sets that status
    // together with a panel rank above 0, so vPanel is not empty from here on and front() is
    // valid.
    const std::string strReason = NoPeptideReason(vCandidates, m_settings);
    if (!strReason.empty()) {
        std::string strLine = strProtein + '\t' + strReason + '\t';
        AppendInt(strLine, static_cast<long long>(vCandidates.size()));
        strLine += '\t';
        AppendInt(strLine, static_cast<long long>(iShared));
        strLine += '\t';
        AppendInt(strLine, static_cast<long long>(iRule));
        strLine += '\t';
        AppendPercentile(strLine, pBest != nullptr ? pBest->m_dPercentile : std::numeric_limits<double>::quiet_NaN());
        strLine += '\t';
        strLine += WeakFlag(pBest, m_settings);
        strLine += '\t';
        AppendPercentile(strLine, pBest != nullptr ? pBest->m_dProbability : std::numeric_limits<double>::quiet_NaN());
        strLine += '\n';
        m_withoutPeptide.Write(strLine);
        // The protein has no panel peptide, so it gets no row in the panel, the peptide list or
        // the transition files and does not count as covered.
        return;
    }
    ++m_counts.m_iCoveredProteinNum;
    m_counts.m_iPanelNum += vPanel.size();
    // The candidates arrive in the order of digestion. Sorting by panel rank puts the best peptide
    // in front for the weakness test and gives the order of the rows in all panel files.
    std::sort(vPanel.begin(), vPanel.end(),
              [](const CAssayCandidate* a, const CAssayCandidate* b) { return a->m_iPanelRank < b->m_iPanelRank; });
    // The protein is as weak as its first panel peptide.
    const char* pWeak = WeakFlag(vPanel.front(), m_settings);
    // Compared as text, because comparing two char pointers would compare addresses. A protein
    // with NA is not counted as weak.
    m_counts.m_iWeakProteinNum += std::string_view(pWeak) == "1";
    const bool bCarbamidomethyl = m_settings.m_rules.m_bCarbamidomethyl;
    // Without a scheduler the times stay NaN, which the assay library writes as an empty field.
    std::vector<double> vMinutes(vPanel.size(), std::numeric_limits<double>::quiet_NaN());
    std::vector<ERetentionSource> vSources(vPanel.size(), ERetentionSource::Predicted);
    if (m_settings.m_pScheduler != nullptr) {
        std::vector<std::string> vPeptides;
        for (const CAssayCandidate* pCandidate : vPanel) {
            vPeptides.push_back(pCandidate->m_strPeptide);
        }
        // Handles the protein's peptides in one call; times and sources are read back by the same
        // index as vPanel.
        m_settings.m_pScheduler->Assign(vPeptides, vMinutes, vSources);
    }
    const double dWindow = m_settings.m_pScheduler != nullptr ? m_settings.m_pScheduler->Window() : 0.0;
    for (std::size_t iPanel = 0; iPanel < vPanel.size(); ++iPanel) {
        const CAssayCandidate& candidate = *vPanel[iPanel];
        std::string strLine = strProtein + '\t' + candidate.m_strPeptide + '\t';
        AppendInt(strLine, static_cast<long long>(candidate.m_iStart));
        strLine += '\t';
        AppendInt(strLine, static_cast<long long>(candidate.m_iEnd));
        strLine += '\t';
        AppendDouble(strLine, candidate.m_dCleavageProbability);
        strLine += '\t';
        AppendDouble(strLine, candidate.m_dScore);
        strLine += '\t';
        AppendInt(strLine, candidate.m_iPanelRank);
        strLine += '\t';
        AppendInt(strLine, candidate.m_iSpectra);
        strLine += '\t';
        AppendPercentile(strLine, candidate.m_dPercentile);
        strLine += '\t';
        strLine += pWeak;
        strLine += '\t';
        std::string strCharges;
        for (const CPrecursor& precursor : candidate.m_assay.m_vPrecursors) {
            // The heavy twin is left out so that it does not list its charge a second time.
            if (!precursor.m_bHeavy) {
                strCharges += (strCharges.empty() ? "" : ",") + std::to_string(precursor.m_iCharge);
            }
        }
        strLine += strCharges.empty() ? "-" : strCharges;
        strLine += '\t';
        AppendPercentile(strLine, candidate.m_dProbability);
        strLine += '\n';
        m_panel.Write(strLine);

        m_peptideList.Write(ModifiedSequence(candidate.m_strPeptide, bCarbamidomethyl) + '\t' + strProtein + '\n');
        for (const CPrecursor& precursor : candidate.m_assay.m_vPrecursors) {
            ++m_counts.m_iPrecursorNum;
            // Adds 1 only for a light precursor, so a pair of light and heavy counts once here,
            // while m_iPrecursorNum counts both.
            m_counts.m_iLibraryPrecursorNum += precursor.m_bFromLibrary && !precursor.m_bHeavy;
            if (m_settings.m_pScheduler != nullptr) {
                // A heavy standard elutes with its light peptide.
                m_vScheduled.push_back(CScheduledPrecursor{
                    strProtein,
                    ModifiedSequence(candidate.m_strPeptide, bCarbamidomethyl) + (precursor.m_bHeavy ? " (heavy)" : ""),
                    precursor.m_iCharge, precursor.m_dMz, vMinutes[iPanel], dWindow, vSources[iPanel]});
            }
            for (std::size_t i = 0; i < precursor.m_vTransitions.size(); ++i) {
                ++m_counts.m_iTransitionNum;
                // The order is the transition's index in its precursor, from which AppendIntensity
                // makes the substitute intensity.
                const CTransitionRow row{strProtein,          candidate,        precursor, precursor.m_vTransitions[i],
                                         static_cast<int>(i), vMinutes[iPanel], dWindow};
                std::string strRow;
                // One transition gives one line in each of the two files, so both list the same
                // transitions in the same order.
                AppendRow(strRow, TransitionListColumns(m_settings), ',', row, m_settings);
                m_transitions.Write(strRow);
                strRow.clear();
                AppendRow(strRow, LibraryColumns(), '\t', row, m_settings);
                m_library.Write(strRow);
            }
        }
    }
}

// Belongs after the last WriteProtein; the counts stay readable afterwards.
void CAssayPanelWriter::Close()
{
    m_panel.Close();
    m_candidates.Close();
    m_withoutPeptide.Close();
    m_transitions.Close();
    m_peptideList.Close();
    m_library.Close();
    m_settingsFile.Close();
}

// Splits the proteins to be held at once into two pieces per thread, rounded up: 100 proteins and
// 3 threads make 6 pieces of (100 + 5) / 6 = 17. More threads mean smaller pieces, so about the
// same number is held.
std::size_t PanelPieceProteins(std::size_t iBlockProteins, std::size_t iProteinNum, int iThreads)
{
    // A block size of 0 means all proteins; the lower bound of 1 covers an empty list.
    const std::size_t iHeld = iBlockProteins == 0 ? std::max<std::size_t>(iProteinNum, 1) : iBlockProteins;
    const std::size_t iPieces = 2 * static_cast<std::size_t>(std::max(iThreads, 1));
    // The result is at least 1, because DesignAssayPanel divides by it.
    return std::max<std::size_t>(1, (iHeld + iPieces - 1) / iPieces);
}

// The writer must already be open, and it is not closed here. The settings, the shared and
// observed peptides and the scorer are used by several workers at once, so calls on them must be
// able to overlap.
void DesignAssayPanel(const std::vector<CProtein>& vProteins, const std::vector<std::size_t>& vPanelProteins,
                      const CAssaySettings& settings, const CSharedPeptides& shared, const CObservedPeptides& observed,
                      const CPeptideScorer& scorer, CAssayPanelWriter& writer, int iThreads, CRunReporter* pReporter)
{
    const CEnzyme enzyme = AssayEnzyme(settings);
    // The masses come from the writer, so the design and the written files rest on the same ones.
    const CAssayDesigner designer(writer.Masses(), settings);
    // A worker takes a piece of consecutive proteins and digests, scores, ranks and chooses them on
    // its own; the calling thread writes the pieces in protein order as they come. So the digestion,
    // the ranking and the writing of one piece overlap the scoring of the next ones, and the files
    // are those of one thread. At most two pieces per thread are held at once: about
    // settings.m_iBlockProteins proteins, whatever the number of threads.
    const std::size_t iPiece = PanelPieceProteins(settings.m_iBlockProteins, vPanelProteins.size(), iThreads);
    // One slot per piece, rounded up: 40 proteins in pieces of 17 make 3. The vector is not
    // resized later and each worker fills only its own slot.
    std::vector<std::vector<std::vector<CAssayCandidate>>> vPieces((vPanelProteins.size() + iPiece - 1) / iPiece);
    const auto fnCompute = [&](CRowBlock& block) {
        std::vector<CPeptide> vPeptides;
        std::vector<std::size_t> vFirst;
        for (std::size_t i = block.m_iBegin; i < block.m_iEnd; ++i) {
            // Stores where each protein's peptides begin in the common list: proteins with 3, 0
            // and 2 peptides give 0, 3, 3 and, with the closing entry, 5. The count is the next
            // offset minus this one, so a protein without peptides gets 0 and still reaches the
            // writer.
            vFirst.push_back(vPeptides.size());
            DigestOwnPeptides(enzyme, vProteins, vPanelProteins[i], vPeptides);
        }
        vFirst.push_back(vPeptides.size());
        // The whole piece is scored in one call, and the scorer is not called at all for a piece
        // without peptides. The scores must come back in the order of vPeptides, since they are
        // read by the same offsets.
        const std::vector<double> vScores = vPeptides.empty() ? std::vector<double>() : scorer(vPeptides, block.m_messages);
        // The piece's proteins reach the writer all together or, when something fails, not at all.
        std::vector<std::vector<CAssayCandidate>> vProteinCandidates;
        vProteinCandidates.reserve(block.m_iEnd - block.m_iBegin);
        for (std::size_t i = block.m_iBegin; i < block.m_iEnd; ++i) {
            const CProtein& protein = vProteins[vPanelProteins[i]];
            const std::size_t iFirst = vFirst[i - block.m_iBegin];
            std::vector<CAssayCandidate>& vCandidates = vProteinCandidates.emplace_back(MakeCandidates(
                protein, vPeptides, vScores, iFirst, vFirst[i - block.m_iBegin + 1] - iFirst, settings, shared, observed));
            // The workers share the designer; its Design is const and writes only to the candidate
            // passed in.
            RankAndChoose(vCandidates, settings, &designer);
        }
        // Blocks begin at multiples of iPiece, so the division gives the slot: with pieces of 17,
        // the block from protein 34 goes to slot 2. fnWrite finds it by the same formula.
        vPieces[block.m_iBegin / iPiece] = std::move(vProteinCandidates);
    };
    const auto fnWrite = [&](CRowBlock& block) {
        // Messages are kept in the block while it is computed and come out here, so they follow
        // the order of the proteins and not that of the threads. Without a reporter they are
        // dropped.
        if (pReporter != nullptr) {
            block.m_messages.Emit(*pReporter);
        }
        std::vector<std::vector<CAssayCandidate>> vProteinCandidates;
        // Takes the candidates out of the slot, so their memory is released when this call ends
        // and not at the end of the run.
        vProteinCandidates.swap(vPieces[block.m_iBegin / iPiece]);
        for (std::size_t k = 0; k < vProteinCandidates.size(); ++k) {
            // k counts within the piece, so the block's start has to be added to find the protein.
            writer.WriteProtein(vProteins[vPanelProteins[block.m_iBegin + k]].m_strProteinName, vProteinCandidates[k]);
        }
    };
    RunOrderedBlocks(vPanelProteins.size(), iPiece, iThreads, fnCompute, fnWrite);
}

std::string WritePanelQcSection(const std::string& strDir, const CPanelCounts& counts, CRunReporter& reporter)
{
    static const CQcParent kAssayParent{"orvan_assay_panel", "Assay panel",
                                        "The peptides DesignAssayPanel chose for a targeted assay."};
    // The average is 0 when no protein was written, which avoids dividing by zero.
    const double dPerProtein = counts.m_iProteinNum == 0
                                   ? 0.0
                                   : static_cast<double>(counts.m_iCandidateNum) / static_cast<double>(counts.m_iProteinNum);
    CJson section = QcSection("orvan_assay_panel", kAssayParent, "Panel and assay rules",
                              "Proteins of the panel and those that got a peptide; their candidate peptides (" +
                                  FormatDouble(dPerProtein) +
                                  " per protein), those another protein holds too, and per assay rule the "
                                  "candidates of one protein that break it (a peptide may break several).",
                              "bargraph");
    section["pconfig"] = {{"id", "orvan_assay_panel_plot"},
                          {"title", "Assay panel"},
                          {"ylab", "Count"},
                          {"cpswitch", false},
                          {"tt_decimals", 0},
                          {"use_legend", false},
                          {"logswitch", true}};
    section["categories"] = {{"count", {{"name", "Count"}, {"color", "#33a02c"}}}};
    CJson data = CJson::object();
    // MultiQC sorts the bars by name: a number keeps this order.
    int iBar = 0;
    const auto Add = [&](const std::string& strName, std::size_t iValue) {
        ++iBar;
        // The leading zero keeps the order when names are sorted as text: "02 " comes before "10
        // ", whereas "2 " would come after it. This holds up to 99 bars.
        const std::string strNumber = (iBar < 10 ? "0" : "") + std::to_string(iBar) + " ";
        data[strNumber + strName] = {{"count", iValue}};
    };
    Add("proteins", counts.m_iProteinNum);
    Add("proteins with a panel peptide", counts.m_iCoveredProteinNum);
    Add("panel peptides", counts.m_iPanelNum);
    Add("candidates", counts.m_iCandidateNum);
    Add("shared candidates", counts.m_iSharedNum);
    for (const CAssayRuleInfo& rule : AssayRules()) {
        // The rule's enumerator value is used as the index, so it has to equal the bit that
        // WriteProtein counted under that index.
        Add(std::string("rule ") + rule.m_pName, counts.m_vRuleNum[static_cast<unsigned>(rule.m_eRule)]);
    }
    Add("no precursor in the window", counts.m_iNoPrecursorNum);
    Add("too few usable ions", counts.m_iFewTransitionsNum);
    Add("decoy proteins left out", counts.m_iDecoyProteinNum);
    Add("contaminant proteins left out", counts.m_iContaminantProteinNum);
    section["data"] = data;
    return WriteQcSection(strDir, section, reporter);
}

// The indices of the proteins named in the file, in its order (all proteins when strPath is empty).
std::vector<std::size_t> PanelProteins(const std::vector<CProtein>& vProteins, const std::string& strPath,
                                       const std::string& strFastaPath)
{
    std::vector<std::size_t> vIndices;
    if (strPath.empty()) {
        for (std::size_t i = 0; i < vProteins.size(); ++i) {
            vIndices.push_back(i);
        }
        return vIndices;
    }
    std::unordered_map<std::string, std::size_t> mapIndex;
    // Goes backwards so that the first of several proteins with the same name wins: with the name
    // at 3 and 7, the entry for 7 is overwritten by 3.
    for (std::size_t i = vProteins.size(); i-- > 0;) {
        mapIndex[vProteins[i].m_strProteinName] = i;
    }
    std::ifstream ifs;
    if (!OpenInputFile(ifs, strPath)) {
        throw CAssayError("--proteins: cannot open " + strPath);
    }
    std::string strLine;
    std::size_t iLine = 0;
    while (ReadTextLine(ifs, strLine)) {
        // Blank lines are counted too, so the number in an error message is the line's place in
        // the file.
        ++iLine;
        const std::size_t iFirst = strLine.find_first_not_of(" \t");
        if (iFirst == std::string::npos) {
            continue;
        }
        // Cuts spaces and tabs at both ends but keeps inner ones. For "  P1 \t" the first
        // character is at 2 and the last at 3, so 3 - 2 + 1 = 2 characters are taken.
        const std::string strName = strLine.substr(iFirst, strLine.find_last_not_of(" \t") - iFirst + 1);
        const auto it = mapIndex.find(strName);
        if (it == mapIndex.end()) {
            // An unknown name stops the run, so that the panel does not silently lack a protein
            // the user asked for.
            throw CAssayError("--proteins " + strPath + " line " + std::to_string(iLine) + ": " + strName +
                              " is not an identifier of " + strFastaPath);
        }
        // The order of the file is kept and becomes the order of the output rows. A name listed
        // twice gives its index twice.
        vIndices.push_back(it->second);
    }
    // Reached with a file that is empty or holds only blank lines; an empty list is not taken to
    // mean all proteins.
    if (vIndices.empty()) {
        throw CAssayError("--proteins " + strPath + " names no protein (one identifier per line)");
    }
    return vIndices;
}

// Reads only the counts that Open and WriteProtein filled, so it belongs after the last protein.
std::string PanelSummaryText(const CPanelCounts& counts)
{
    std::string strSummary = "Panel: " + std::to_string(counts.m_iPanelNum) + " peptides for " +
                             std::to_string(counts.m_iCoveredProteinNum) + " of " + std::to_string(counts.m_iProteinNum) +
                             " proteins; " + std::to_string(counts.m_iCandidateNum) + " candidates, " +
                             std::to_string(counts.m_iSharedNum) + " shared with another protein\n";
    strSummary += "Candidates of one protein that break each rule:";
    // Follows the order of AssayRules. One candidate may break several rules, so these numbers can
    // add up to more than the number of candidates.
    for (const CAssayRuleInfo& rule : AssayRules()) {
        strSummary +=
            std::string(" ") + rule.m_pName + " " + std::to_string(counts.m_vRuleNum[static_cast<unsigned>(rule.m_eRule)]);
    }
    strSummary += "\nLeft out of the panel: " + std::to_string(counts.m_iDecoyProteinNum) +
                  " decoy proteins (and out of uniqueness), " + std::to_string(counts.m_iContaminantProteinNum) +
                  " contaminant proteins (counted for uniqueness); " + std::to_string(counts.m_iNoPrecursorNum) +
                  " candidates without a precursor in the window, " + std::to_string(counts.m_iFewTransitionsNum) +
                  " with too few usable ions\n";
    // The precursor total includes heavy twins, while the number by library intensity counts light
    // ones only. The criterion in brackets appears only when Open has set it.
    strSummary += "Transitions: " + std::to_string(counts.m_iTransitionNum) + " of " +
                  std::to_string(counts.m_iPrecursorNum) + " precursors (" + std::to_string(counts.m_iLibraryPrecursorNum) +
                  " light ones by library intensity); " + std::to_string(counts.m_iWeakProteinNum) +
                  " proteins whose first panel peptide is weak" +
                  (counts.m_strWeakCriterion.empty() ? "" : " (" + counts.m_strWeakCriterion + ")") + "\n";
    return strSummary;
}

/*
 * Chooses the peptides of a targeted assay and writes them out. DesignAssayPanel digests the panel
 * proteins block by block, has each block scored in one call, and takes every protein through
 * MakeCandidates, RankAndChoose and CAssayPanelWriter::WriteProtein. RankAndChoose sets the status
 * and panel rank that the writer and NoPeptideReason rely on, so it has to run before them. The
 * writer fills five tables and adds up the counts from which the QC section and the summary text
 * are made; its caller opens it before the design and closes it afterwards.
 */
#include "assay/AssayPanel.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <unordered_map>

#include "common/Number.h"
#include "common/Text.h"
#include "detectability/model/ScoreTable.h"
#include "report/MultiQcFiles.h"

const char* const kPanelFileName = "AssayPanel.tsv";
const char* const kCandidatesFileName = "AssayCandidates.tsv";
const char* const kWithoutPeptideFileName = "AssayProteinsWithoutPeptide.tsv";
const char* const kTransitionsFileName = "AssayTransitions.csv";
const char* const kPeptideListFileName = "AssayPeptideList.tsv";

namespace {

// Positions are inclusive at both ends, and equal spans hold each other: 5-20 holds 5-12 and also
// 5-20.
bool Holds(const CAssayCandidate& outer, const CAssayCandidate& inner)
{
    return outer.m_iStart <= inner.m_iStart && inner.m_iEnd <= outer.m_iEnd;
}

// Overlap alone is not nesting: 1-10 and 1-20 nest, 1-10 and 8-20 do not.
bool Nest(const CAssayCandidate& a, const CAssayCandidate& b)
{
    return Holds(a, b) || Holds(b, a);
}

// The lines that define the two figures every panel and candidate row carries; Score's meaning
// depends on what the model learnt.
constexpr const char* kProbabilityDefinition =
    "# Score: the detectability model's estimate of the probability that a shotgun run identifies the peptide,\n"
    "#   learnt from the digested peptides of the runs it was trained on, labelled by whether each run identified them.\n";
// Open writes this text or the one above, depending on m_bRankingScores. Every line starts with
// '#', which sets it apart from the column header below it.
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
    // to_chars ignores the locale, so the decimal sign is a point everywhere, as the
    // comma-separated table needs. It writes no closing null, hence the append up to result.ptr.
    // 785.4212346 gives 785.421235.
    char acText[64];
    const auto result = std::to_chars(acText, acText + sizeof acText, d, std::chars_format::fixed, 6);
    strOut.append(acText, result.ptr);
}

// A CSV field, quoted when it holds a comma or a quote.
void AppendCsvField(std::string& strOut, const std::string& strField)
{
    if (strField.find_first_of(",\"") == std::string::npos) {
        strOut += strField;
        return;
    }
    strOut += '"';
    // A quote inside the field is doubled: a"b is written as "a""b".
    for (char c : strField) {
        strOut += c;
        if (c == '"') {
            strOut += '"';
        }
    }
    strOut += '"';
}

// Turns a failed open into a CAssayError that names the path, so the writer never goes on with a
// table missing.
void OpenFile(COutputFile& file, const CAssaySettings& settings, const char* pName)
{
    const std::string strPath = (std::filesystem::path(settings.m_strOutputDir) / pName).string();
    if (!file.Open(strPath)) {
        throw CAssayError("Cannot create " + strPath);
    }
}

} // namespace

// Sets just the length range; the rest stays as CEnzyme has it by default. The CSharedPeptides
// passed to the design should be built with the same range: it skips peptides outside its own
// range and then reports them as held by one protein.
CEnzyme AssayEnzyme(const CAssaySettings& settings)
{
    CEnzyme enzyme;
    enzyme.m_iMinLength = settings.m_iMinLength;
    enzyme.m_iMaxLength = settings.m_iMaxLength;
    return enzyme;
}

// Builds the candidates of one protein from the iNum peptides that start at iFirst. vScores runs
// parallel to vPeptides, so the same index serves both. Status and ranks are left for
// RankAndChoose.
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
        // The first occurrence, the same one from which DigestOwnPeptides takes the flanking
        // residues. The peptides must have been cut from this protein, so the search succeeds.
        const std::size_t iStart = protein.m_strSequence.find(peptide.m_strSequence);
        // Tables use positions from 1 with an inclusive end: a peptide of 8 residues at index 4
        // gets start 5 and end 4 + 8 = 12. BrokenRules below is given the index from 0.
        candidate.m_iStart = iStart + 1;
        candidate.m_iEnd = iStart + peptide.m_strSequence.size();
        candidate.m_iMissed = peptide.m_iMCSiteNum;
        candidate.m_dCleavageProbability = peptide.m_dCleavagePro;
        candidate.m_dScore = vScores[iFirst + k];
        candidate.m_iProteinNum = shared.ProteinCount(peptide.m_strSequence);
        candidate.m_iSpectra = observed.Spectra(peptide.m_strSequence);
        candidate.m_iBroken = BrokenRules(protein.m_strSequence, iStart, peptide.m_strSequence.size(),
                                          settings.m_rules.m_bCarbamidomethyl, settings.m_rules.m_iSkipNTerm);
    }
    // Marks both members of every nested pair, whatever their rank or status. This fills the
    // Nested column only; the status Nested is decided in RankAndChoose against the peptides
    // already chosen.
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

// Goes through the candidates from best to worst and takes each one that passes, up to m_iTop.
// Since better peptides come first, a nested pair is settled in favour of the better one that is
// eligible.
void RankAndChoose(std::vector<CAssayCandidate>& vCandidates, const CAssaySettings& settings)
{
    // Scores lie in [0, 1]: two more put the peptides the user's runs identified before all others.
    std::vector<double> vKeys(vCandidates.size());
    for (std::size_t k = 0; k < vCandidates.size(); ++k) {
        // With this bonus an observed peptide scoring 0.1 has the key 2.1 and goes ahead of an
        // unobserved one at 0.99. The bonus stays in the key; m_dScore is written out unchanged.
        const bool bFirst = !settings.m_bRankByScore && vCandidates[k].m_iSpectra > 0;
        vKeys[k] = vCandidates[k].m_dScore + (bFirst ? 2.0 : 0.0);
    }
    // Empty names for all candidates put them into a single group, so they are ranked against each
    // other.
    const std::vector<int> vRanks = RanksWithinKeys(std::vector<std::string>(vCandidates.size()), vKeys);
    std::vector<std::size_t> vOrder(vCandidates.size());
    for (std::size_t k = 0; k < vCandidates.size(); ++k) {
        vCandidates[k].m_iRank = vRanks[k];
        // Inverts the ranks into a visiting order: ranks 2, 3, 1 give the order 2, 0, 1. This
        // needs each rank from 1 to the number of candidates exactly once.
        vOrder[static_cast<std::size_t>(vRanks[k] - 1)] = k;
    }
    const std::uint32_t iAllowed = settings.m_rules.m_iAllowed;
    std::vector<std::size_t> vChosen;
    for (std::size_t k : vOrder) {
        CAssayCandidate& candidate = vCandidates[k];
        candidate.m_iPanelRank = 0;
        // The tests run from the strongest reason to the weakest, and the first that applies gives
        // the status. A shared peptide that also breaks a rule is therefore reported as shared,
        // though its broken rules are still listed.
        if (candidate.m_iProteinNum > 1) {
            candidate.m_eStatus = ECandidateStatus::Shared;
        } else if ((candidate.m_iBroken & ~iAllowed) != 0) {
            // Bits of allowed rules are masked out first: broken 0110 with allowed 0010 leaves
            // 0100, which excludes the peptide; broken 0010 alone would leave 0.
            candidate.m_eStatus = ECandidateStatus::Rule;
        } else if (std::any_of(vChosen.begin(), vChosen.end(),
                               [&](std::size_t c) { return Nest(vCandidates[c], candidate); })) {
            // Only chosen peptides block others. If 1-20 ranks first but is shared, 1-10 can still
            // enter the panel. This test comes before the one for free places, so a peptide nested
            // with a chosen one is called nested even when the panel is full.
            candidate.m_eStatus = ECandidateStatus::Nested;
        } else if (static_cast<int>(vChosen.size()) < settings.m_iTop) {
            vChosen.push_back(k);
            candidate.m_eStatus = ECandidateStatus::Panel;
            // Taken after the push, so panel ranks run from 1 without gaps; 0 means not in the
            // panel.
            candidate.m_iPanelRank = static_cast<int>(vChosen.size());
        } else {
            candidate.m_eStatus = ECandidateStatus::BelowTop;
        }
    }
}

// Explains why a protein has no panel peptide; an empty string means that it has one. The statuses
// must already be set by RankAndChoose.
std::string NoPeptideReason(const std::vector<CAssayCandidate>& vCandidates, const CAssaySettings& settings)
{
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
        iShared += candidate.m_eStatus == ECandidateStatus::Shared;
        iRule += candidate.m_eStatus == ECandidateStatus::Rule;
    }
    if (iShared == vCandidates.size()) {
        return "all shared with another protein";
    }
    if (iRule == vCandidates.size()) {
        return "all break a rule";
    }
    // With at least one place per protein, a candidate can be nested or below the top only after
    // another was chosen. Without a panel peptide, what remains here is a mixture of shared and
    // rule-breaking ones.
    return "all shared or break a rule";
}

// The names are explained in the header text of the candidates table, so a change here must be
// made in Open as well. BelowTop shares the final return, which also gives the function a value
// after the switch.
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
    case ECandidateStatus::BelowTop:
        break;
    }
    return "below-top";
}

CAssayPanelWriter::CAssayPanelWriter(const CAssaySettings& settings, const CResidueMasses& masses)
    : m_settings(settings), m_masses(masses)
{}

// Must be called before the first WriteProtein, because it writes the definitions and column
// headers. The peptide list gets no header line.
void CAssayPanelWriter::Open()
{
    std::error_code ec;
    // The error code is not examined here: if the directory could not be made, the first OpenFile
    // fails and throws.
    std::filesystem::create_directories(m_settings.m_strOutputDir, ec);
    OpenFile(m_panel, m_settings, kPanelFileName);
    OpenFile(m_candidates, m_settings, kCandidatesFileName);
    OpenFile(m_withoutPeptide, m_settings, kWithoutPeptideFileName);
    OpenFile(m_transitions, m_settings, kTransitionsFileName);
    OpenFile(m_peptideList, m_settings, kPeptideListFileName);
    const char* pScoreDefinition = m_settings.m_bRankingScores ? kRankingDefinition : kProbabilityDefinition;
    m_panel.Write(pScoreDefinition);
    m_panel.Write(kCleavageDefinition);
    m_panel.Write("Protein\tPeptide\tStart\tEnd\tCleavageProbability\tScore\tRank\tObservedSpectra\n");
    m_candidates.Write(pScoreDefinition);
    m_candidates.Write(kCleavageDefinition);
    m_candidates.Write(
        "# Proteins: how many proteins of the whole database hold the peptide (I and L as one residue unless\n"
        "#   --distinguish-il). BrokenRules: every assay rule it breaks, allowed or not. Status: panel, shared,\n"
        "#   rule (breaks a rule kept), nested (inside or around a better panel peptide) or below-top.\n");
    m_candidates.Write("Protein\tPeptide\tStart\tEnd\tLength\tMissedCleavages\tCleavageProbability\tScore\tRank\t"
                       "ObservedSpectra\tProteins\tNested\tBrokenRules\tStatus\tPanelRank\n");
    m_withoutPeptide.Write("Protein\tReason\tCandidates\tShared\tBreakingRules\n");
    m_transitions.Write(
        "Protein Name,Peptide Modified Sequence,Precursor Charge,Precursor Mz,Product Mz,Product Charge,Fragment Ion\n");
}

// Writes one row per candidate in the order of the vector, then either a reason line or the panel
// rows, and updates the counts. The candidates must have been through RankAndChoose.
void CAssayPanelWriter::WriteProtein(const std::string& strProtein, const std::vector<CAssayCandidate>& vCandidates)
{
    ++m_counts.m_iProteinNum;
    m_counts.m_iCandidateNum += vCandidates.size();
    std::vector<const CAssayCandidate*> vPanel;
    // Rows are appended straight to the file's buffer, without a string per row, since this is the
    // longest table. Flushed is called after each complete row.
    std::string& strCandidates = m_candidates.Buffer();
    std::size_t iShared = 0;
    std::size_t iRule = 0;
    for (const CAssayCandidate& candidate : vCandidates) {
        if (candidate.m_iProteinNum > 1) {
            ++iShared;
        } else {
            for (unsigned r = 0; r < kAssayRuleNum; ++r) {
                // Bit r of the mask belongs to rule r, the same number that the QC section and the
                // summary use as index. A mask of 101 adds one to rules 0 and 2, so the sum over
                // the rules can exceed the number of candidates.
                m_counts.m_vRuleNum[r] += (candidate.m_iBroken >> r) & 1u;
            }
        }
        // Counts by status, so a peptide that breaks only allowed rules is not included here,
        // although it is in m_vRuleNum above.
        iRule += candidate.m_eStatus == ECandidateStatus::Rule;
        if (candidate.m_iPanelRank > 0) {
            // Pointers into vCandidates stay valid because the vector is not changed in this
            // method.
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
        strCandidates += '\n';
        m_candidates.Flushed();
    }
    m_counts.m_iSharedNum += iShared;

    // A protein without a panel peptide gets its line here and leaves before the covered proteins
    // are counted, so it appears in neither the panel, the transitions nor the peptide list.
    const std::string strReason = NoPeptideReason(vCandidates, m_settings);
    if (!strReason.empty()) {
        std::string strLine = strProtein + '\t' + strReason + '\t';
        AppendInt(strLine, static_cast<long long>(vCandidates.size()));
        strLine += '\t';
        AppendInt(strLine, static_cast<long long>(iShared));
        strLine += '\t';
        AppendInt(strLine, static_cast<long long>(iRule));
        strLine += '\n';
        m_withoutPeptide.Write(strLine);
        return;
    }
    ++m_counts.m_iCoveredProteinNum;
    m_counts.m_iPanelNum += vPanel.size();
    // The pointers were collected in candidate order; the panel tables list the best peptide
    // first.
    std::sort(vPanel.begin(), vPanel.end(),
              [](const CAssayCandidate* a, const CAssayCandidate* b) { return a->m_iPanelRank < b->m_iPanelRank; });
    const bool bCarbamidomethyl = m_settings.m_rules.m_bCarbamidomethyl;
    for (const CAssayCandidate* pCandidate : vPanel) {
        const CAssayCandidate& candidate = *pCandidate;
        std::string strLine = strProtein + '\t' + candidate.m_strPeptide + '\t';
        AppendInt(strLine, static_cast<long long>(candidate.m_iStart));
        strLine += '\t';
        AppendInt(strLine, static_cast<long long>(candidate.m_iEnd));
        strLine += '\t';
        AppendDouble(strLine, candidate.m_dCleavageProbability);
        strLine += '\t';
        AppendDouble(strLine, candidate.m_dScore);
        strLine += '\t';
        // The Rank column of the panel table is the place within the panel. In the candidates
        // table Rank is the place among all candidates, so a peptide with rank 4 there may have
        // rank 1 here if the three before it were excluded.
        AppendInt(strLine, candidate.m_iPanelRank);
        strLine += '\t';
        AppendInt(strLine, candidate.m_iSpectra);
        strLine += '\n';
        m_panel.Write(strLine);

        const std::string strModified = ModifiedSequence(candidate.m_strPeptide, bCarbamidomethyl);
        m_peptideList.Write(strModified + '\t' + strProtein + '\n');
        // Transitions are selected separately for precursor charges 2 and 3, with the limit
        // m_iTransitions passed for each.
        for (int iCharge : {2, 3}) {
            for (const CTransition& transition :
                 SelectTransitions(candidate.m_strPeptide, m_masses, bCarbamidomethyl, iCharge, m_settings.m_iTransitions)) {
                std::string strRow;
                // The protein name comes from the database and may hold a comma, so it goes
                // through the quoting.
                AppendCsvField(strRow, strProtein);
                strRow += ',';
                strRow += strModified;
                strRow += ',';
                AppendInt(strRow, transition.m_iPrecursorCharge);
                strRow += ',';
                AppendMz(strRow, transition.m_dPrecursorMz);
                strRow += ',';
                AppendMz(strRow, transition.m_dProductMz);
                strRow += ',';
                AppendInt(strRow, transition.m_iProductCharge);
                // The fragment is named by its length: 7 gives y7.
                strRow += ",y";
                AppendInt(strRow, transition.m_iIonLength);
                strRow += '\n';
                m_transitions.Write(strRow);
            }
        }
    }
}

void CAssayPanelWriter::Close()
{
    m_panel.Close();
    m_candidates.Close();
    m_withoutPeptide.Close();
    m_transitions.Close();
    m_peptideList.Close();
}

// Keeps only one block's peptides and scores in memory at a time, while each block is large enough
// to be scored together. The scorer must return one score per peptide, in the order given.
// Proteins are written in the order of vPanelProteins.
void DesignAssayPanel(const std::vector<CProtein>& vProteins, const std::vector<std::size_t>& vPanelProteins,
                      const CAssaySettings& settings, const CSharedPeptides& shared, const CObservedPeptides& observed,
                      const CPeptideScorer& scorer, CAssayPanelWriter& writer)
{
    const CEnzyme enzyme = AssayEnzyme(settings);
    // A block size of 0 means all proteins in one block; the lower bound of 1 keeps the loop's
    // step positive for an empty list.
    const std::size_t iBlock =
        settings.m_iBlockProteins == 0 ? std::max<std::size_t>(vPanelProteins.size(), 1) : settings.m_iBlockProteins;
    std::vector<CPeptide> vPeptides;
    std::vector<std::size_t> vFirst;
    for (std::size_t iBegin = 0; iBegin < vPanelProteins.size(); iBegin += iBlock) {
        const std::size_t iEnd = std::min(vPanelProteins.size(), iBegin + iBlock);
        vPeptides.clear();
        vFirst.clear();
        for (std::size_t i = iBegin; i < iEnd; ++i) {
            // Records where each protein's peptides begin. Proteins with 4, 0 and 6 peptides give
            // 0, 4, 4 and, with the closing entry after the loop, 10; the differences of
            // neighbours are 4, 0 and 6 again.
            vFirst.push_back(vPeptides.size());
            DigestOwnPeptides(enzyme, vProteins, vPanelProteins[i], vPeptides);
        }
        vFirst.push_back(vPeptides.size());
        // A block can be without peptides, for example when all its digests fall outside the
        // length range; the scorer is then not called.
        const std::vector<double> vScores = vPeptides.empty() ? std::vector<double>() : scorer(vPeptides);
        for (std::size_t i = iBegin; i < iEnd; ++i) {
            const CProtein& protein = vProteins[vPanelProteins[i]];
            const std::size_t iFirst = vFirst[i - iBegin];
            std::vector<CAssayCandidate> vCandidates = MakeCandidates(
                protein, vPeptides, vScores, iFirst, vFirst[i - iBegin + 1] - iFirst, settings, shared, observed);
            RankAndChoose(vCandidates, settings);
            // Called for a protein without candidates too, so that it is counted and gets its
            // reason line.
            writer.WriteProtein(protein.m_strProteinName, vCandidates);
        }
    }
}

// Turns the writer's counts into a bar graph section for MultiQC. The counts are complete only
// after the last WriteProtein.
std::string WritePanelQcSection(const std::string& strDir, const CPanelCounts& counts, CRunReporter& reporter)
{
    static const CQcParent kAssayParent{"orvan_assay_panel", "Assay panel",
                                        "The peptides DesignAssayPanel chose for a targeted assay."};
    // Guards the division when no protein was written.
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
        // The leading zero makes sorting by text agree with the numbers: "02" comes before "10",
        // whereas "2" would come after it. This holds up to 99 bars.
        const std::string strNumber = (iBar < 10 ? "0" : "") + std::to_string(iBar) + " ";
        data[strNumber + strName] = {{"count", iValue}};
    };
    Add("proteins", counts.m_iProteinNum);
    Add("proteins with a panel peptide", counts.m_iCoveredProteinNum);
    Add("panel peptides", counts.m_iPanelNum);
    Add("candidates", counts.m_iCandidateNum);
    Add("shared candidates", counts.m_iSharedNum);
    for (const CAssayRuleInfo& rule : AssayRules()) {
        Add(std::string("rule ") + rule.m_pName, counts.m_vRuleNum[static_cast<unsigned>(rule.m_eRule)]);
    }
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
    // Runs from the last protein to the first, so that for a repeated name the first one stays in
    // the map: with A, B, A the entry for A is set to 2 and then to 0.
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
        // Blank lines are counted too, so the number in an error message matches the line an
        // editor shows.
        ++iLine;
        const std::size_t iFirst = strLine.find_first_not_of(" \t");
        if (iFirst == std::string::npos) {
            continue;
        }
        // Blanks and tabs are trimmed at both ends but kept inside; what remains must equal a
        // protein name exactly.
        const std::string strName = strLine.substr(iFirst, strLine.find_last_not_of(" \t") - iFirst + 1);
        const auto it = mapIndex.find(strName);
        if (it == mapIndex.end()) {
            // One unknown name ends the whole design, so a misspelt identifier cannot pass as a
            // protein that was merely left out of the panel.
            throw CAssayError("--proteins " + strPath + " line " + std::to_string(iLine) + ": " + strName +
                              " is not an identifier of " + strFastaPath);
        }
        vIndices.push_back(it->second);
    }
    if (vIndices.empty()) {
        // A file with nothing but blank lines is an error; it does not mean all proteins, as an
        // empty path does.
        throw CAssayError("--proteins " + strPath + " names no protein (one identifier per line)");
    }
    return vIndices;
}

// Gives two lines of text from the same counts as the QC section, with the rules in the order of
// AssayRules().
std::string PanelSummaryText(const CPanelCounts& counts)
{
    std::string strSummary = "Panel: " + std::to_string(counts.m_iPanelNum) + " peptides for " +
                             std::to_string(counts.m_iCoveredProteinNum) + " of " + std::to_string(counts.m_iProteinNum) +
                             " proteins; " + std::to_string(counts.m_iCandidateNum) + " candidates, " +
                             std::to_string(counts.m_iSharedNum) + " shared with another protein\n";
    strSummary += "Candidates of one protein that break each rule:";
    for (const CAssayRuleInfo& rule : AssayRules()) {
        strSummary +=
            std::string(" ") + rule.m_pName + " " + std::to_string(counts.m_vRuleNum[static_cast<unsigned>(rule.m_eRule)]);
    }
    return strSummary + "\n";
}

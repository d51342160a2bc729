// DesignAssayPanel: chooses the peptides of a targeted assay from a FASTA file with the trained
// detectability and cleavage models: per protein, the best-ranked peptides that no other protein
// holds and that break none of the assay rules kept, with the lists the assay software imports.
#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <unordered_map>

#include "assay/AssayPanel.h"
#include "common/InstalledData.h"
#include "common/Report.h"
#include "common/RunReporter.h"
#include "common/Text.h"
#include "common/ToolMain.h"
#include "detectability/model/ProteinScoring.h"
#include "input/HeaderStyle.h"
#include "tools/OptionChecks.h"

namespace {

std::string RuleHelp()
{
    std::string strHelp = "rules to switch off, comma-separated:";
    for (const CAssayRuleInfo& rule : AssayRules()) {
        strHelp += std::string("\n  ") + rule.m_pName + ": " + rule.m_pDescription;
    }
    return strHelp;
}

int Run(int argc, char** argv)
{
    CLI::App app{"Chooses the peptides of a targeted assay panel: per protein of a FASTA file, its best-ranked\n"
                 "tryptic peptides (detectability model) that no other protein holds and that break no assay\n"
                 "rule, with a Skyline transition list and peptide list."};
    std::string strModelPath;
    std::string strFastaPath;
    std::string strRule;
    std::string strCleavageModelPath = "CleavageModel.mat";
    std::string strProteinsPath;
    std::string strAllow;
    std::string strRankBy = "observed";
    std::string strMassesPath;
    std::vector<std::string> vObserved;
    CAssaySettings settings;
    int iThreads = 2;
    app.add_option("--model", strModelPath, "DetectabilityModel.json")->required();
    app.add_option("--fasta", strFastaPath, "protein sequences (FASTA); uniqueness is decided over all of them")->required();
    app.add_option("--rule", strRule,
                   "regular expression whose group 1 is the protein identifier of a header (default: read from the "
                   "header's style: UniProt, UPS, ENSEMBL, RefSeq or the first word)");
    app.add_option("--cleavage-model", strCleavageModelPath, "the cleavage model of the run (MAT-file)")
        ->capture_default_str();
    app.add_option("--proteins", strProteinsPath, "the proteins of the panel, one identifier per line (default: all)");
    app.add_flag("--distinguish-il", settings.m_bDistinguishIL, "tell I and L apart when deciding uniqueness");
    app.add_option("--allow", strAllow, RuleHelp());
    app.add_flag("--carbamidomethyl", settings.m_rules.m_bCarbamidomethyl,
                 "C is carbamidomethylated (fixed +57.021464): C is allowed and its mass added");
    app.add_option("--skip-nterm", settings.m_rules.m_iSkipNTerm,
                   "avoid peptides that start in the first N residues of the protein (signal peptides)")
        ->check(optionchecks::WholeAtLeast(0, "give 0 or more residues"));
    app.add_option("--observed", vObserved, "peptide tables of the user's runs (peptides.txt, or a zip holding one)");
    app.add_option("--rank-by", strRankBy, "observed: identified peptides first, then by score; score: by score alone")
        ->check(CLI::IsMember({"observed", "score"}))
        ->capture_default_str();
    app.add_option("--top", settings.m_iTop, "panel peptides per protein")
        ->check(optionchecks::WholeAtLeast(1, "give 1 or more peptides per protein"))
        ->capture_default_str();
    app.add_option("--transitions", settings.m_iTransitions, "y ions per precursor in the transition list")
        ->check(optionchecks::WholeAtLeast(1, "give 1 or more y ions per precursor"))
        ->capture_default_str();
    app.add_option("-o,--output-dir", settings.m_strOutputDir, "directory for the panel's files")->capture_default_str();
    app.add_option("--masses", strMassesPath, "residue mass table (default: ResidueMasses.tsv of the data folder)");
    app.add_option("--block-proteins", settings.m_iBlockProteins,
                   "proteins scored and written at a time (0: all at once; the files are the same)")
        ->capture_default_str();
    app.add_option("--threads", iThreads, "threads for the features and the scoring")
        ->check(optionchecks::WholeBetween(1, 256, "give 1 to 256 threads"))
        ->capture_default_str();
    // --help on standard output, option errors on standard error.
    if (int iStatus = 0; !optionchecks::ParseToolOptions(app, argc, argv, ToolStandardOutput(), iStatus)) {
        return iStatus;
    }
    settings.m_rules.m_iAllowed = ParseAllowedRules(strAllow);
    settings.m_bRankByScore = strRankBy == "score";

    if (strMassesPath.empty()) {
        strMassesPath = FindDataFile(argv[0], "ResidueMasses.tsv");
        if (strMassesPath.empty()) {
            throw CAssayError("ResidueMasses.tsv is neither in the working directory nor in the installed data folder "
                              "(give --masses).");
        }
    }
    const CResidueMasses masses = CResidueMasses::Load(strMassesPath);
    CObservedPeptides observed;
    observed.m_bDistinguishIL = settings.m_bDistinguishIL;
    for (const std::string& strTable : vObserved) {
        observed.AddTableFile(strTable);
    }
    const CDetectabilityModel model = CDetectabilityModel::Load(strModelPath, iThreads);
    ModelLengthRange(model, settings.m_iMinLength, settings.m_iMaxLength);
    settings.m_bRankingScores = IsRankingObjective(model.Attribute("objective"));
    const std::string strAAIndexPath = FindAAIndexFile(argv[0]);
    if (strAAIndexPath.empty()) {
        throw CDetectabilityError("aaindex.ini is neither in the working directory nor in the installed data folder.");
    }
    CConsoleLogReporter reporter;
    const CFeatureCalculator calculator(strAAIndexPath, reporter);

    std::vector<CProtein> vProteins = ReadFastaProteins(
        strFastaPath, strRule, reporter, strRule.empty() ? ReadIdentifierList(strProteinsPath) : std::vector<std::string>());
    for (CProtein& protein : vProteins) {
        const std::string strOutside = NormaliseProteinSequence(protein.m_strSequence);
        if (!strOutside.empty()) {
            WriteDiagnostic("Warning:\tProtein " + protein.m_strProteinName + " of " + strFastaPath +
                            " holds residues outside the 20 amino acids (" + strOutside +
                            "); its peptides with them break the rule \"residue\".\n");
        }
    }
    const std::vector<std::size_t> vPanelProteins = PanelProteins(vProteins, strProteinsPath, strFastaPath);

    CSharedPeptides shared;
    shared.Build(AssayEnzyme(settings), vProteins, settings.m_bDistinguishIL);
    CAssayPanelWriter writer(settings, masses);
    writer.Open();
    const CPeptideScorer scorer = [&](std::vector<CPeptide>& vPeptides) {
        return ScoreDigestedPeptides(vPeptides, vProteins, strCleavageModelPath, calculator, model, iThreads, reporter);
    };
    DesignAssayPanel(vProteins, vPanelProteins, settings, shared, observed, scorer, writer);
    writer.Close();
    WritePanelQcSection(settings.m_strOutputDir, writer.Counts(), reporter);

    WriteDiagnostic(PanelSummaryText(writer.Counts()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return RunQuietToolMain("DesignAssayPanel", argc, argv, Run);
}

// DesignAssayPanel: chooses the peptides of a targeted assay from a FASTA file with the trained
// detectability and cleavage models: per protein, the best-ranked peptides that no other protein
// holds and that break none of the assay rules kept, with the lists the assay software imports.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "assay/AssayPanel.h"
#include "assay/RetentionSchedule.h"
#include "assay/SpectralLibrary.h"
#include "results/CleavageModelFile.h"
#include "common/FolderLock.h"
#include "common/InstalledData.h"
#include "common/Number.h"
#include "common/OutputSet.h"
#include "common/Report.h"
#include "common/RunReporter.h"
#include "common/Text.h"
#include "common/ToolMain.h"
#include "detectability/DefaultDetectabilityModel.h"
#include "detectability/model/Calibration.h"
#include "detectability/model/ProteinScoring.h"
#include "results/ResultFiles.h"
#include "input/HeaderStyle.h"
#include "tools/OptionChecks.h"
#include "input/Protein.h"

namespace {

// The text is built from AssayRules(), one indented line per rule in that table's order, so the
// help of --allow follows the table without being edited by hand.
std::string RuleHelp()
{
    std::string strHelp = "rules to switch off, comma-separated:";
    for (const CAssayRuleInfo& rule : AssayRules()) {
        strHelp += std::string("\n  ") + rule.m_pName + ": " + rule.m_pDescription;
    }
    return strHelp;
}

// Fixed carbamidomethyl C unless the user said otherwise: the identifications show it when nearly
// every cysteine carries +57.021.
void DecideCarbamidomethyl(const CObservedPeptides& observed, bool bNo, bool& bCarbamidomethyl)
{
    // The user's refusal comes first and leaves without a message, whatever the identifications
    // show. The parser refuses both flags together, so this cannot undo an explicit
    // --carbamidomethyl.
    if (bNo) {
        bCarbamidomethyl = false;
        return;
    }
    // A flag the user set stands without looking at the evidence. Without a cysteine in the
    // identifications there is no evidence either way, so the value stays false and no "0 of 0" is
    // reported.
    if (bCarbamidomethyl || observed.CysteineNum() == 0) {
        return;
    }
    const std::string strCounts = std::to_string(observed.CarbamidomethylNum()) + " of " +
                                  std::to_string(observed.CysteineNum()) +
                                  " cysteines of the identified peptides carry +57.021";
    // CObservedPeptides makes the decision; the counts are printed in both outcomes so that the
    // user can judge it and override it.
    if (observed.CarbamidomethylDetected()) {
        bCarbamidomethyl = true;
        WriteDiagnostic("Carbamidomethyl C detected as fixed (" + strCounts + "); --no-carbamidomethyl to override\n");
    } else {
        WriteDiagnostic("Carbamidomethyl C not detected (" + strCounts +
                        "): peptides with C break the rule cys; --carbamidomethyl to override\n");
    }
}

// The panel's length range lies inside the model's: the model has not learnt other lengths.
void KeepInsideModelRange(CAssaySettings& settings)
{
    // Two ranges of the same kind meet here: the one in m_rules is what --length asked for, the
    // one directly in settings is the model's. Both must be filled in before this call.
    CAssayRuleSettings& rules = settings.m_rules;
    // The overlap of the two ranges: 8-25 asked of a model for 7-20 gives max(8, 7) = 8 and
    // min(25, 20) = 20, so the panel uses 8-20.
    const int iMin = std::max(rules.m_iMinLength, settings.m_iMinLength);
    const int iMax = std::min(rules.m_iMaxLength, settings.m_iMaxLength);
    // Ranges that do not meet give a minimum above the maximum: 30-40 asked of a model for 7-25
    // gives 30 and 25. Ranges that share a single length still pass.
    if (iMin > iMax) {
        throw CAssayError("--length " + std::to_string(rules.m_iMinLength) + "-" + std::to_string(rules.m_iMaxLength) +
                          " lies outside the model's length range " + std::to_string(settings.m_iMinLength) + "-" +
                          std::to_string(settings.m_iMaxLength));
    }
    if (iMin != rules.m_iMinLength || iMax != rules.m_iMaxLength) {
        WriteDiagnostic("--length " + std::to_string(rules.m_iMinLength) + "-" + std::to_string(rules.m_iMaxLength) +
                        " is cut to the model's range: " + std::to_string(iMin) + "-" + std::to_string(iMax) + "\n");
    }
    // Stored only after the messages, which quote the range as it was asked for. From here on the
    // rules hold the range really used, and SettingsText prints that one.
    rules.m_iMinLength = iMin;
    rules.m_iMaxLength = iMax;
}

// The comma depends on whether anything has been joined so far, so the first item gets none and an
// empty list gives an empty string.
std::string Join(const std::vector<std::string>& vItems)
{
    std::string strJoined;
    for (const std::string& strItem : vItems) {
        strJoined += (strJoined.empty() ? "" : ",") + strItem;
    }
    return strJoined;
}

// Writes the settings as comment lines beginning with "# Settings:". Most values come from the
// parsed settings and not from the command line, so the cut length range and the detected
// carbamidomethyl state appear as applied. It must therefore run after DecideCarbamidomethyl and
// KeepInsideModelRange.
std::string SettingsText(const CAssaySettings& settings, const std::string& strLibraryPath, const std::string& strAllow,
                         const std::vector<std::string>& vDecoyPrefixes,
                         const std::vector<std::string>& vContaminantPrefixes)
{
    const CIonSettings& ions = settings.m_ions;
    // Both labels are tested first; otherwise a panel with heavy K and R would be recorded as K
    // alone.
    std::string strHeavy = ions.m_bHeavyK && ions.m_bHeavyR ? "K,R" : ions.m_bHeavyK ? "K" : ions.m_bHeavyR ? "R" : "none";
    // The text ends with a line break, which lets Run append further "# Settings:" lines directly.
    return "# Settings: --length " + std::to_string(settings.m_rules.m_iMinLength) + "-" +
           std::to_string(settings.m_rules.m_iMaxLength) + " --allow " + (strAllow.empty() ? "none" : strAllow) +
           " --carbamidomethyl " + (settings.m_rules.m_bCarbamidomethyl ? "yes" : "no") + " --top " +
           std::to_string(settings.m_iTop) + " --rank-by " + (settings.m_bRankByScore ? "score" : "observed") +
           "\n# Settings: --precursor-mz " + FormatDouble(ions.m_dPrecursorMzMin) + "-" +
           FormatDouble(ions.m_dPrecursorMzMax) + " --product-mz " + FormatDouble(ions.m_dProductMzMin) + "-" +
           FormatDouble(ions.m_dProductMzMax) + " --ions " + (ions.m_bBIons ? "b,y" : "y") + " --min-ion " +
           std::to_string(ions.m_iMinIon) + " --transitions " + std::to_string(ions.m_iTransitions) + " --min-transitions " +
           std::to_string(ions.m_iMinTransitions) + " --heavy " + strHeavy + " --library " +
           (strLibraryPath.empty() ? "none" : strLibraryPath) + "\n# Settings: --decoy-prefix " + Join(vDecoyPrefixes) +
           " --contaminant-prefix " + Join(vContaminantPrefixes) + "\n";
}

// A panel without a peptide is no result: why, in one line, with where to look; "" for a panel.
std::string EmptyPanelReason(const CPanelCounts& counts, const std::string& strFastaPath, const std::string& strDir)
{
    if (counts.m_iPanelNum > 0) {
        return "";
    }
    // The order of the tests matters, since each relies on the ones before it. With no candidates
    // the shared count equals the candidate count as 0 = 0, which would wrongly blame sharing.
    // With 40 candidates, 40 shared gives the sharing reason, while 31 shared leaves the assay
    // rules as the reason.
    const std::string strWhy = counts.m_iProteinNum == 0     ? "the FASTA file " + strFastaPath + " holds no protein"
                               : counts.m_iCandidateNum == 0 ? "no peptide of the " + std::to_string(counts.m_iProteinNum) +
                                                                   " proteins lies in the panel's length range (--length)"
                               : counts.m_iSharedNum == counts.m_iCandidateNum
                                   ? "every candidate peptide is shared with another protein of " + strFastaPath
                                   : "every candidate peptide held by one protein breaks an assay rule (switch rules off "
                                     "with --allow)";
    // An empty folder name means the current one; without the dot the path in the message would
    // start at the file system's root.
    const std::string strFolder = strDir.empty() ? std::string(".") : strDir;
    return "The panel holds no peptide: " + strWhy + "; " + strFolder +
           "/AssayProteinsWithoutPeptide.tsv gives each protein's reason.";
}

// What one panel asks for, parsed once from its command line: the panel's own settings
// (CAssaySettings) and, beside them, the inputs, the models and the options given as text that are
// read into those settings once the output folder is held.
class CPanelToolSettings {
public:
    // Filled in from two sides: the parser writes the plain numbers and flags straight into it,
    // and CompletePanelSettings adds what must be read from the text members below.
    CAssaySettings m_assay;
    std::string m_strModelPath;
    std::string m_strFastaPath;
    std::string m_strRule;
    std::string m_strCleavageModelPath = kCleavageModelFileName;
    std::string m_strProteinsPath;
    std::string m_strAllow;
    std::string m_strRankBy = "observed";
    std::string m_strMassesPath;
    std::vector<std::string> m_vObserved;
    // Empty means that the --observed paths are read as peptide tables. Only with a name here does
    // m_eObservedEngine below count.
    std::string m_strObservedEngine;
    // The ranges and ions have their defaults as text, so a default goes through the same parsing
    // as a value the user typed and is shown in the help in the same form.
    std::string m_strLength = "8-25";
    std::string m_strPrecursorMz = "400-1200";
    std::string m_strProductMz = "300-1500";
    std::string m_strIons = "y";
    std::string m_strMinIon = "y3";
    std::string m_strHeavy;
    std::string m_strLibraryPath;
    std::string m_strTrainingScoresPath;
    std::vector<std::string> m_vDecoyPrefixes = kDefaultDecoyPrefixes;
    std::vector<std::string> m_vContaminantPrefixes = kDefaultContaminantPrefixes;
    // Kept apart from the usual prefixes because CLI11 replaces the contents of a bound vector
    // when its option is given. CompletePanelSettings appends these, so a user's prefix adds to
    // the usual ones and does not push them out.
    std::vector<std::string> m_vMoreDecoyPrefixes;
    std::vector<std::string> m_vMoreContaminantPrefixes;
    bool m_bNoCarbamidomethyl = false;
    int m_iThreads = 2;
    // NaN: no share stated, the probabilities stay as calibrated.
    double m_dIdentifiedShare = std::numeric_limits<double>::quiet_NaN();
    std::string m_strRetentionModelPath;
    // 0 stands for no width given. It cannot be typed, since the option's check asks for a value
    // above 0.
    double m_dRetentionWindow = 0.0;
    int m_iMaxConcurrent = 100;
    EEngine m_eObservedEngine = EEngine::FragPipe;
};

// Binds the options to the members of panel, which the parser fills in by reference, so panel must
// stay alive and in place until parsing is over. Simple limits are checked during parsing; ranges,
// ion names, rules and engines are accepted as text here and judged later in
// CompletePanelSettings.
void AddPanelOptions(CLI::App& app, CPanelToolSettings& panel)
{
    app.add_option("--model", panel.m_strModelPath,
                   "DetectabilityModel.json of TrainDetectabilityModel (default: the shipped model, trained on "
                   "pooled runs of several labs)");
    app.add_option("--fasta", panel.m_strFastaPath, "protein sequences (FASTA); uniqueness is decided over all of them")
        ->required();
    app.add_option("--rule", panel.m_strRule,
                   "regular expression whose group 1 is the protein identifier of a header (default: read from the "
                   "header's style: UniProt, UPS, ENSEMBL, RefSeq or the first word)");
    app.add_option("--cleavage-model", panel.m_strCleavageModelPath,
                   "the cleavage model of the run (MAT-file); with the shipped detectability model and no "
                   "CleavageModel.mat here, the shipped cleavage model it was trained with")
        ->capture_default_str();
    app.add_option("--proteins", panel.m_strProteinsPath,
                   "the proteins of the panel, one identifier per line (default: all)");
    app.add_flag("--distinguish-il", panel.m_assay.m_bDistinguishIL, "tell I and L apart when deciding uniqueness");
    app.add_option("--allow", panel.m_strAllow, RuleHelp());
    // The handle is kept so that the opposite flag can exclude this one: giving both is a parse
    // error, which DecideCarbamidomethyl relies on.
    CLI::Option* pCam = app.add_flag("--carbamidomethyl", panel.m_assay.m_rules.m_bCarbamidomethyl,
                                     "C is carbamidomethylated (fixed +57.021464): C is allowed and its mass added "
                                     "(default: as the --observed identifications show)");
    app.add_flag("--no-carbamidomethyl", panel.m_bNoCarbamidomethyl, "C is not alkylated, whatever --observed shows")
        ->excludes(pCam);
    app.add_option("--skip-nterm", panel.m_assay.m_rules.m_iSkipNTerm,
                   "avoid peptides that start in the first N residues of the protein (signal peptides)")
        ->check(optionchecks::WholeAtLeast(0, "give 0 or more residues"));
    app.add_option("--observed", panel.m_vObserved,
                   "identifications of the user's runs: peptide tables (peptides.txt, a zip holding one, or an "
                   "identification folder), or with --observed-engine that engine's tables")
        ->type_name("PATH");
    app.add_option("--observed-engine", panel.m_strObservedEngine,
                   "read --observed as this engine's tables: fragpipe, diann, sage, percolator or mztab")
        ->type_name("ENGINE");
    app.add_option("--length", panel.m_strLength, "the panel's peptide lengths, inside the model's range")
        ->type_name("MIN-MAX")
        ->capture_default_str();
    app.add_option("--decoy-prefix", panel.m_vMoreDecoyPrefixes,
                   "one more identifier prefix of decoy entries (left out of the panel and of uniqueness; "
                   "DECOY_, rev_, REV__, XXX_, decoy_ always)")
        ->type_name("PREFIX");
    app.add_option("--contaminant-prefix", panel.m_vMoreContaminantPrefixes,
                   "one more identifier prefix of contaminant entries (left out of the panel, counted for "
                   "uniqueness; CON__, CONTAMINANT_, sp|CONTAMINANT_ always)")
        ->type_name("PREFIX");
    app.add_option("--precursor-mz", panel.m_strPrecursorMz, "the instrument's precursor m/z window")
        ->type_name("MIN-MAX")
        ->capture_default_str();
    app.add_option("--product-mz", panel.m_strProductMz, "the instrument's product m/z window")
        ->type_name("MIN-MAX")
        ->capture_default_str();
    app.add_option("--ions", panel.m_strIons, "fragment ion types: y or b,y")->type_name("TYPES")->capture_default_str();
    app.add_option("--min-ion", panel.m_strMinIon, "the shortest fragment ion")->type_name("ION")->capture_default_str();
    app.add_option("--min-transitions", panel.m_assay.m_ions.m_iMinTransitions,
                   "a precursor with fewer usable ions is left out")
        ->type_name("N")
        ->check(optionchecks::WholeAtLeast(1, "give 1 or more ions"))
        ->capture_default_str();
    app.add_option("--heavy", panel.m_strHeavy, "heavy-labelled standards beside the light precursors: K, R or K,R")
        ->type_name("RESIDUES");
    app.add_option("--library", panel.m_strLibraryPath,
                   "spectral library whose intensities order the transitions (TSV assay library, NIST .msp or DLIB)")
        ->type_name("FILE");
    app.add_option("--training-scores", panel.m_strTrainingScoresPath,
                   "the trainer's DetectabilityScores.txt: each score's percentile among its identified peptides "
                   "(default: the one beside --model, when there is one)")
        ->type_name("FILE");
    // This limit and --weak-probability are alternatives: whether the model holds a calibration
    // map decides which one applies, and Run tells the user when the one given is the other.
    app.add_option("--weak-percentile", panel.m_assay.m_dWeakPercentile,
                   "a protein whose first panel peptide lies below this percentile is marked weak, with a model "
                   "that holds no calibration map")
        ->type_name("PERCENT")
        ->check(CLI::Range(0.0, 100.0))
        ->capture_default_str();
    app.add_option("--weak-probability", panel.m_assay.m_dWeakProbability,
                   "a protein whose first panel peptide's calibrated probability of being identified lies below "
                   "this is marked weak (models with a calibration map)")
        ->type_name("P")
        ->check(CLI::Range(0.0, 1.0))
        ->capture_default_str();
    // Both ends are excluded because the shift works in log-odds, which are infinite at 0 and at
    // 1.
    app.add_option("--identified-share", panel.m_dIdentifiedShare,
                   "the share of the panel proteins' digested peptides your run identifies (0 to 1, exclusive): the "
                   "probabilities are shifted in log-odds until their mean over that digest is this share")
        ->type_name("SHARE")
        ->check(optionchecks::Between(0.0, 1.0, "give a share between 0 and 1, such as 0.1"));
    // Only these two words get past the parser, so CompletePanelSettings can test for "score" and
    // take everything else as "observed".
    app.add_option("--rank-by", panel.m_strRankBy,
                   "observed: identified peptides first, then by score; score: by score alone")
        ->check(CLI::IsMember({"observed", "score"}))
        ->capture_default_str();
    app.add_option("--top", panel.m_assay.m_iTop, "panel peptides per protein")
        ->check(optionchecks::WholeAtLeast(1, "give 1 or more peptides per protein"))
        ->capture_default_str();
    app.add_option("--transitions", panel.m_assay.m_ions.m_iTransitions,
                   "fragment ions per precursor in the transition list")
        ->type_name("N")
        ->check(optionchecks::WholeAtLeast(1, "give 1 or more y ions per precursor"))
        ->capture_default_str();
    app.add_option("-o,--output", panel.m_assay.m_strOutputDir, "directory for the panel's files")->capture_default_str();
    app.add_option("--masses", panel.m_strMassesPath, "residue mass table (default: ResidueMasses.tsv of the data folder)");
    app.add_option("--block-proteins", panel.m_assay.m_iBlockProteins,
                   "proteins scored and written at a time (0: all at once; the files are the same)")
        ->check(optionchecks::WholeAtLeast(0, "give 0 (all at once) or more proteins"))
        ->capture_default_str();
    app.add_option("--retention-model", panel.m_strRetentionModelPath,
                   "RetentionModel.json of TrainRetentionModel: schedules the panel (each precursor's observed median "
                   "time, or the prediction) and writes AssaySchedule.tsv, AssayInclusionList.csv, "
                   "AssayInclusionListQExactive.csv, AssayConcurrency.tsv")
        ->type_name("FILE");
    app.add_option("--rt-window", panel.m_dRetentionWindow,
                   "width of each precursor's window in minutes (default: the model's held-out delta t95)")
        ->type_name("MINUTES")
        ->check(optionchecks::Positive("give the window's width in minutes, above 0"));
    app.add_option("--max-concurrent", panel.m_iMaxConcurrent, "most precursors the method measures at once")
        ->type_name("N")
        ->check(optionchecks::WholeAtLeast(1, "give 1 or more precursors"))
        ->capture_default_str();
    app.add_option("--threads", panel.m_iThreads, "threads for the features and the scoring")
        ->check(optionchecks::WholeBetween(1, 256, "give 1 to 256 threads"))
        ->capture_default_str();
    NameOptionValues(app, {{"--model", "FILE"},
                           {"--fasta", "FILE"},
                           {"--rule", "REGEX"},
                           {"--cleavage-model", "FILE"},
                           {"--proteins", "FILE"},
                           {"--allow", "RULE,..."},
                           {"--output", "DIR"},
                           {"--masses", "FILE"}});
}

// After parsing: the options given as text read into the panel's settings, and the prefixes given
// added to the usual ones. Throws the first refusal.
void CompletePanelSettings(CPanelToolSettings& panel)
{
    // Each parser below can refuse its text, so the order of the calls decides which of several
    // bad values is reported: the rules first, then the lengths, the m/z windows, the ions, the
    // heavy residues and the engine.
    panel.m_assay.m_rules.m_iAllowed = ParseAllowedRules(panel.m_strAllow);
    panel.m_assay.m_bRankByScore = panel.m_strRankBy == "score";
    // These are the lengths as asked for. The model is not loaded yet, so KeepInsideModelRange
    // cuts them to its range later.
    ParseWholeRange("--length", panel.m_strLength, panel.m_assay.m_rules.m_iMinLength, panel.m_assay.m_rules.m_iMaxLength);
    ParseNumberRange("--precursor-mz", panel.m_strPrecursorMz, panel.m_assay.m_ions.m_dPrecursorMzMin,
                     panel.m_assay.m_ions.m_dPrecursorMzMax);
    ParseNumberRange("--product-mz", panel.m_strProductMz, panel.m_assay.m_ions.m_dProductMzMin,
                     panel.m_assay.m_ions.m_dProductMzMax);
    panel.m_assay.m_ions.m_bBIons = ParseIonTypes(panel.m_strIons);
    panel.m_assay.m_ions.m_iMinIon = ParseMinIon(panel.m_strMinIon);
    // Without --heavy the parser is not called and both label flags keep their initial values.
    if (!panel.m_strHeavy.empty()) {
        ParseHeavyResidues(panel.m_strHeavy, panel.m_assay.m_ions.m_bHeavyK, panel.m_assay.m_ions.m_bHeavyR);
    }
    // An empty name skips ParseEngine and selects the peptide table reader in Run. Otherwise the
    // call both tests the name and stores the engine, so it has to run even though it stands
    // inside a condition.
    if (!panel.m_strObservedEngine.empty() && !ParseEngine(panel.m_strObservedEngine, panel.m_eObservedEngine)) {
        throw CAssayError("--observed-engine " + panel.m_strObservedEngine +
                          ": give fragpipe, diann, sage, percolator or mztab");
    }
    // The given prefixes go behind the usual ones, and the full lists serve both ProteinRole and
    // the settings text.
    panel.m_vDecoyPrefixes.insert(panel.m_vDecoyPrefixes.end(), panel.m_vMoreDecoyPrefixes.begin(),
                                  panel.m_vMoreDecoyPrefixes.end());
    panel.m_vContaminantPrefixes.insert(panel.m_vContaminantPrefixes.end(), panel.m_vMoreContaminantPrefixes.begin(),
                                        panel.m_vMoreContaminantPrefixes.end());
}

// Makes one panel from start to end. Options, data files, identifications and models are settled
// first, because the protein steps need the final length range and calibration. Then decoys leave
// the database, sharing is worked out, and the panel is scored and written, with the schedule
// after it. Returns the parser's status or 0; any other refusal leaves as an exception.
int Run(int argc, char** argv)
{
    CLI::App app{"Chooses the peptides of a targeted assay panel: per protein of a FASTA file, its best-ranked\n"
                 "tryptic peptides (detectability model) that no other protein holds and that break no assay\n"
                 "rule, with their precursors and transitions as a Skyline transition list, a TSV assay library\n"
                 "and a peptide list."};
    CPanelToolSettings panel;
    AddPanelOptions(app, panel);
    // --help on standard output, option errors on standard error.
    if (int iStatus = 0; !optionchecks::ParseToolOptions(app, argc, argv, ToolStandardOutput(), iStatus)) {
        return iStatus;
    }
    CAssaySettings& settings = panel.m_assay;
    // The panel's folder is this run's alone from here on (created when missing).
    LockToolOutputFolder(settings.m_strOutputDir, true);
    // Runs with the folder already held, so a value refused here, such as an unknown engine, can
    // leave a newly created folder behind, while an error found by the parser cannot.
    CompletePanelSettings(panel);
    // The steps below read the settings by their short names; the model paths and the data files
    // found for the ones not given are filled in as they are found.
    const EEngine eObservedEngine = panel.m_eObservedEngine;
    // The model, cleavage model, masses and training scores paths are references that can be
    // written. Files found by default are stored through them, so later messages and the settings
    // text name the file really used.
    auto& strModelPath = panel.m_strModelPath;
    const auto& strFastaPath = panel.m_strFastaPath;
    const auto& strRule = panel.m_strRule;
    auto& strCleavageModelPath = panel.m_strCleavageModelPath;
    const auto& strProteinsPath = panel.m_strProteinsPath;
    const auto& strAllow = panel.m_strAllow;
    auto& strMassesPath = panel.m_strMassesPath;
    const auto& vObserved = panel.m_vObserved;
    const auto& strObservedEngine = panel.m_strObservedEngine;
    const auto& strLibraryPath = panel.m_strLibraryPath;
    auto& strTrainingScoresPath = panel.m_strTrainingScoresPath;
    const auto& vDecoyPrefixes = panel.m_vDecoyPrefixes;
    const auto& vContaminantPrefixes = panel.m_vContaminantPrefixes;
    const auto& bNoCarbamidomethyl = panel.m_bNoCarbamidomethyl;
    const auto& iThreads = panel.m_iThreads;
    const auto& dIdentifiedShare = panel.m_dIdentifiedShare;
    const auto& strRetentionModelPath = panel.m_strRetentionModelPath;
    const auto& dRetentionWindow = panel.m_dRetentionWindow;
    const auto& iMaxConcurrent = panel.m_iMaxConcurrent;

    // A table given by the user is taken as it is; only without one is the data folder searched.
    // An empty result means not found and stops the run.
    if (strMassesPath.empty()) {
        strMassesPath = FindDataFile("", kResidueMassesFileName);
        if (strMassesPath.empty()) {
            throw CAssayError(DataNotFoundText(kResidueMassesFileName) +
                              ": give --masses FILE, or set ORVAN_DATA to the data folder.");
        }
    }
    // There is no option for this file, so the message can only point to the data folder.
    const std::string strAAIndexPath = FindAAIndexFile("");
    if (strAAIndexPath.empty()) {
        throw CDetectabilityError(DataNotFoundText(kAAIndexFileName) + ": set ORVAN_DATA to the data folder.");
    }
    const CResidueMasses masses = CResidueMasses::Load(strMassesPath);
    // Writing the test as "not above 0" also refuses a NaN mass. It stands before the
    // identifications and the models are read, so a table without heavy masses is reported early.
    if ((settings.m_ions.m_bHeavyK && !(masses.HeavyLysine() > 0.0)) ||
        (settings.m_ions.m_bHeavyR && !(masses.HeavyArginine() > 0.0))) {
        throw CAssayError("--heavy: the residue mass table " + strMassesPath + " holds no HeavyLysine or HeavyArginine");
    }
    CObservedPeptides observed;
    observed.m_bDistinguishIL = settings.m_bDistinguishIL;
    // The tables all gather in the one object, so the cysteine counts used next cover every run
    // given and not the last one alone.
    for (const std::string& strTable : vObserved) {
        if (strObservedEngine.empty()) {
            observed.AddTableFile(strTable);
        } else {
            observed.AddEngineFile(eObservedEngine, CImportOptions(), strTable);
        }
    }
    DecideCarbamidomethyl(observed, bNoCarbamidomethyl, settings.m_rules.m_bCarbamidomethyl);
    // The library lives in this local for the rest of the run because settings keeps only a plain
    // pointer into it. Moving it into the block below would leave that pointer dangling.
    std::optional<CSpectralLibrary> library;
    if (!strLibraryPath.empty()) {
        library = CSpectralLibrary::Load(strLibraryPath, masses);
        settings.m_pLibrary = &*library;
        WriteDiagnostic("Library " + strLibraryPath + ": " + std::to_string(library->PrecursorNum()) + " precursors\n");
    }
    // Asks whether the option was typed. UseDefaultModels receives both paths by name and is told
    // whether the user chose a cleavage model, so that the shipped pair can be used together
    // without overruling that choice.
    if (app.count("--model") == 0) {
        for (const std::string& strNote :
             UseDefaultModels(argv[0], app.count("--cleavage-model") > 0, strModelPath, strCleavageModelPath)) {
            WriteDiagnostic(strNote);
        }
    }
    if (strTrainingScoresPath.empty()) {
        // The trainer writes its out-of-fold scores beside the model.
        const std::filesystem::path besideModel =
            std::filesystem::path(strModelPath).parent_path() / kDetectabilityScoresFileName;
        // With an error code the lookup does not throw: a path that cannot be examined counts as
        // no file, and the run goes on without percentiles. A path given with --training-scores
        // skips this test and goes straight to the reader.
        std::error_code ec;
        if (std::filesystem::is_regular_file(besideModel, ec)) {
            strTrainingScoresPath = besideModel.string();
            WriteDiagnostic("Percentiles among the identified training peptides of " + strTrainingScoresPath + "\n");
        }
    }
    if (!strTrainingScoresPath.empty()) {
        settings.m_vIdentifiedScores = ReadIdentifiedScores(strTrainingScoresPath);
    }
    // Each worker scores the blocks it computed on its own thread: the model itself uses one.
    const CDetectabilityModel model = CDetectabilityModel::Load(strModelPath, 1);
    // Fills in the model's own length range, which the next call compares with the lengths asked
    // for; the two calls cannot change places.
    ModelLengthRange(model, settings.m_iMinLength, settings.m_iMaxLength, strModelPath);
    KeepInsideModelRange(settings);
    settings.m_bRankingScores = IsRankingObjective(model.Attribute("objective"));
    // A model trained before models held a calibration map still makes a panel, its probabilities NA.
    if (!std::isnan(dIdentifiedShare) && !(dIdentifiedShare > 0.0 && dIdentifiedShare < 1.0)) {
        throw CAssayError("--identified-share " + FormatDouble(dIdentifiedShare) +
                          ": a run identifies more than none and less than all of its digest; give a share between 0 "
                          "and 1, such as 0.1.");
    }
    // Not const, since a stated share replaces its contents further down. The settings point at
    // this same object, so the replacement reaches the panel without setting the pointer again.
    CCalibrationMap calibration = ModelCalibration(model);
    // A share works by shifting calibrated probabilities, so without a map there is nothing to
    // shift and the run stops. Without a stated share the same model goes on with a note.
    if (calibration.Empty() && !std::isnan(dIdentifiedShare)) {
        throw CAssayError("--identified-share needs a model with a calibration map; this one was trained by an earlier "
                          "version: train it again.");
    }
    settings.m_pCalibration = &calibration;
    if (calibration.Empty()) {
        WriteDiagnostic("Note:\tThe model holds no calibration map (an earlier version trained it): Probability is "
                        "NA and a protein is weak by --weak-percentile; train it again to have one.\n");
    }
    // The criterion the model does not use is named, so that a threshold given for it is not thought applied.
    if (calibration.Empty() ? app.count("--weak-probability") > 0 : app.count("--weak-percentile") > 0) {
        WriteDiagnostic(calibration.Empty()
                            ? "Note:\t--weak-probability is not used: without a calibration map --weak-percentile decides.\n"
                            : "Note:\t--weak-percentile is not used: the model's calibration map marks a protein weak "
                              "by --weak-probability.\n");
    }
    // Read once before any work, as the predictor does: a model that cannot be used stops here, and
    // the MAT-file library sets itself up while memory is plentiful (it crashes when it cannot).
    try {
        // The result is dropped on purpose: this call only proves that the file can be read. The
        // predictor used for the scoring loads it again later.
        ReadCleavageModel(strCleavageModelPath);
    } catch (const CError& error) {
        throw CDetectabilityError(std::string("The cleavage model cannot be used: ") + error.what());
    }
    CConsoleLogReporter reporter;
    // One calculator serves the share's calibration, the scorer and, where the retention model
    // needs it, the scheduler, so it has to outlive them all.
    const CFeatureCalculator calculator(strAAIndexPath, reporter);
    // A window without a retention model would have no effect, so it is refused and not silently
    // ignored.
    if (strRetentionModelPath.empty() && app.count("--rt-window") > 0) {
        throw CAssayError("--rt-window needs --retention-model.");
    }
    // The scheduler is built on the retention model, and locals are destroyed in reverse order, so
    // declaring the model first keeps it alive as long as the scheduler.
    std::unique_ptr<CRetentionModel> pRetentionModel;
    std::unique_ptr<CRetentionScheduler> pScheduler;
    if (!strRetentionModelPath.empty()) {
        pRetentionModel = std::make_unique<CRetentionModel>(CRetentionModel::Load(strRetentionModelPath, iThreads));
        // The calculator is handed over only when the retention model says it uses those features;
        // otherwise the scheduler gets a null pointer.
        pScheduler = std::make_unique<CRetentionScheduler>(
            *pRetentionModel, pRetentionModel->m_bCalculatorFeatures ? &calculator : nullptr, dRetentionWindow);
        settings.m_pScheduler = pScheduler.get();
    }

    // The identifiers of --proteins are passed to the reader only when no --rule is given. With a
    // rule the list stays empty, because the expression alone then says what a header's identifier
    // is.
    std::vector<CProtein> vProteins = ReadFastaProteins(
        strFastaPath, strRule, reporter, strRule.empty() ? ReadIdentifierList(strProteinsPath) : std::vector<std::string>());
    // By reference, since the sequence is normalised in place and the digestion and the sharing
    // below use the result. A protein with unusual residues is kept and only reported.
    for (CProtein& protein : vProteins) {
        const std::string strOutside = NormaliseProteinSequence(protein.m_strSequence);
        if (!strOutside.empty()) {
            WriteDiagnostic("Warning:\tProtein " + protein.m_strProteinName + " of " + strFastaPath +
                            " holds residues outside the 20 amino acids (" + strOutside +
                            "); its peptides with them break the rule \"residue\".\n");
        }
    }
    // Decoys leave the database: a peptide shared only with a decoy is unique. Contaminants stay for
    // uniqueness (a peptide a contaminant holds too cannot be told apart) but get no panel peptides.
    // The proteins named by --proteins are looked up before the decoys leave, so that a decoy named
    // there is left out as one rather than reported unknown.
    const std::vector<std::size_t> vListed = PanelProteins(vProteins, strProteinsPath, strFastaPath);
    // The roles are taken while the proteins still stand at their original positions. The loop
    // below moves the proteins, so from then on vRoles is indexed by the old position only, as are
    // the entries of vListed.
    std::vector<EProteinRole> vRoles;
    for (const CProtein& protein : vProteins) {
        vRoles.push_back(ProteinRole(protein.m_strProteinName, vDecoyPrefixes, vContaminantPrefixes));
    }
    // Each protein's index once the decoys are gone.
    std::vector<std::size_t> vNewIndex(vProteins.size(), 0);
    // Closes the gaps in one pass and keeps the order. For target, decoy, contaminant, target the
    // new indices become 0, 1, 1, 2 and iKept ends at 3. The decoy's entry is merely the next free
    // place, shared with the contaminant behind it, so it must not be used as an index for the
    // decoy.
    std::size_t iKept = 0;
    for (std::size_t i = 0; i < vProteins.size(); ++i) {
        vNewIndex[i] = iKept;
        if (vRoles[i] != EProteinRole::Decoy) {
            // Before the first decoy both positions are equal, and moving a protein onto itself
            // could empty its strings.
            if (iKept != i) {
                vProteins[iKept] = std::move(vProteins[i]);
            }
            ++iKept;
        }
    }
    // Counted before the resize, while size() still includes the decoys: 4 proteins with 3 kept
    // give 1.
    settings.m_iDecoyProteinNum = vProteins.size() - iKept;
    vProteins.resize(iKept);
    std::vector<std::size_t> vPanelProteins;
    for (const std::size_t i : vListed) {
        // The role is looked up by the old index and the stored index is the new one; mixing them
        // would pick a wrong protein as soon as a decoy stands before it. Listed contaminants are
        // only counted, and listed decoys fall through both tests.
        if (vRoles[i] == EProteinRole::Target) {
            vPanelProteins.push_back(vNewIndex[i]);
        } else if (vRoles[i] == EProteinRole::Contaminant) {
            ++settings.m_iContaminantProteinNum;
        }
    }
    // A stated share moves the probabilities by the shift under which the mean over the panel proteins'
    // digest is that share: their digest is scored once for it, before the panel is made.
    if (!std::isnan(dIdentifiedShare)) {
        // Only the panel's target proteins are copied, so contaminants and proteins not asked for
        // do not weigh on the mean.
        std::vector<CProtein> vTargets;
        for (const std::size_t i : vPanelProteins) {
            vTargets.push_back(vProteins[i]);
        }
        std::string strNote;
        // The digest uses the model's whole length range, not the narrower one of the panel,
        // because the share is stated for everything a run could identify from these proteins. The
        // assignment changes the map that settings already points to.
        calibration = CalibrationForDigestShare(calibration, dIdentifiedShare, vTargets, settings.m_iMinLength,
                                                settings.m_iMaxLength, strCleavageModelPath, calculator, model, iThreads,
                                                strNote);
        WriteDiagnostic(strNote);
    }
    // Built only now, when the length range, the carbamidomethyl decision and the model paths no
    // longer change, and before the writer is created from the settings.
    settings.m_strSettingsText = SettingsText(settings, strLibraryPath, strAllow, vDecoyPrefixes, vContaminantPrefixes);
    // Only the weakness limit that applies is recorded, so the files do not suggest that both were
    // used; an identified share appears only when one was stated.
    settings.m_strSettingsText +=
        "# Settings: --model " + strModelPath +
        (settings.WeakByProbability() ? " --weak-probability " + FormatDouble(settings.m_dWeakProbability)
                                      : " --weak-percentile " + FormatDouble(settings.m_dWeakPercentile)) +
        (std::isnan(dIdentifiedShare) ? std::string() : " --identified-share " + FormatDouble(dIdentifiedShare)) +
        " (WeakProtein: " + settings.WeakCriterion() + ")\n";
    // The scheduler is asked for its window because dRetentionWindow is still 0 when the user gave
    // no width.
    if (pScheduler != nullptr) {
        settings.m_strSettingsText += "# Settings: --retention-model " + strRetentionModelPath + " --rt-window " +
                                      FormatDouble(pScheduler->Window()) + " --max-concurrent " +
                                      std::to_string(iMaxConcurrent) + "\n";
    }

    CSharedPeptides shared;
    // Runs over all the proteins kept, contaminants and unlisted ones included, and not just the
    // panel's: a peptide is unique only if none of these others holds it. It has to follow the
    // removal of the decoys.
    shared.Build(AssayEnzyme(settings), vProteins, settings.m_bDistinguishIL, iThreads);
    // The panel's files and its QC section appear together, or the folder keeps its earlier panel.
    COutputSet outputs(settings.m_strOutputDir);
    CAssayPanelWriter writer(settings, masses);
    writer.Open();
    // The workers score pieces of their own on their own thread, the cleavage model loaded once.
    const CLoadedSitePredictor sitePredictor(strCleavageModelPath);
    // The scorer captures by reference, so the proteins, the predictor, the calculator and the
    // model must stay unchanged and alive until DesignAssayPanel returns. The 1 is the thread
    // count of a single call: with --threads 8 the parallel work comes from the workers, and a
    // higher number here would multiply the two.
    const CPeptideScorer scorer = [&](std::vector<CPeptide>& vPeptides, CRunReporter& messages) {
        return ScoreDigestedPeptides(vPeptides, vProteins, sitePredictor, calculator, model, 1, messages);
    };
    // Gets the full database and, apart from it, the indices of the proteins that may receive
    // panel peptides. Those indices refer to vProteins as it stands after the decoys left.
    DesignAssayPanel(vProteins, vPanelProteins, settings, shared, observed, scorer, writer, iThreads, &reporter);
    // Closed before its counts go into the QC section and before the commit, so that the files are
    // complete when they appear.
    writer.Close();
    WritePanelQcSection(settings.m_strOutputDir, writer.Counts(), reporter);
    outputs.Commit();

    WriteDiagnostic(PanelSummaryText(writer.Counts()));
    // The schedule is made from the precursors the writer collected, so it can only follow the
    // finished panel. The concurrency profile is worked out once and shared by the files, the QC
    // section and the summary, which therefore agree.
    if (pScheduler != nullptr) {
        const CConcurrencyProfile profile = ConcurrencyProfile(writer.Scheduled(), iMaxConcurrent);
        WriteScheduleFiles(settings.m_strOutputDir, writer.Scheduled(), profile);
        WriteScheduleQcSection(settings.m_strOutputDir, profile, reporter);
        WriteDiagnostic(ScheduleSummaryText(writer.Scheduled(), profile, CrowdedProteins(writer.Scheduled(), profile)));
    } else {
        WriteDiagnostic(kNoRetentionTimesLine);
    }
    // Tested last on purpose: the message sends the user to AssayProteinsWithoutPeptide.tsv, so
    // the files must be in place first. An empty panel thus still leaves its files but ends as an
    // error, not with status 0.
    const std::string strEmpty = EmptyPanelReason(writer.Counts(), strFastaPath, settings.m_strOutputDir);
    if (!strEmpty.empty()) {
        throw CAssayError(strEmpty);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Run is handed over as a function so that the exceptions it throws for refused input pass
    // through the common wrapper and not straight out of main.
    return RunQuietToolMain("DesignAssayPanel", argc, argv, Run);
}

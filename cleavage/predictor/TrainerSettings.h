#pragma once
// The settings of the cleavage model trainer: its option values as typed on the command line, and
// as read and checked. The messages name the options, since the trainer says them to the person who
// typed them.
#include <cstdint>
#include <string>
#include <vector>

#include "cleavage/TableSites.h"
#include "cleavage/predictor/ProteinExclusion.h"
#include "settings/IdentifierRule.h"

class CCleavageTrainerSettings {
public:
    std::vector<std::string> m_vTrainPaths;
    std::vector<std::string> m_vTablePaths;
    std::string m_strOutput;
    std::string m_strEvaluate;
    // One cost, or several to choose from by cross-validation.
    std::vector<double> m_vCosts;
    int m_iFolds = 5;
    std::uint32_t m_iSeed = 0;
    bool m_bLeaveOneOut = false;
    bool m_bSitesOnly = false;
    CSiteThresholds m_thresholds;
    CTableRowFilter m_filter;
    // --exclude-proteins: the proteins whose sites stay out of the model.
    std::string m_strExcludePath;
    CIdentifierRule m_rule;
    CProteinExclusion m_exclusion;
};

// The values of the trainer's options as typed, with the defaults of its command line (the
// thresholds' defaults are those of CSiteThresholds).
class CCleavageTrainerText {
public:
    CCleavageTrainerText();
    std::string m_strCost = "1";
    std::string m_strFolds = "5";
    std::string m_strSeed = "0";
    std::string m_strContaminantFlag = "true";
    std::string m_aThresholds[kSiteThresholdNum];
    std::string m_strIdentifierRule = R"(>(\S+))";
};

// Reads the costs, folds, seed, thresholds and contaminant flag of text into settings and checks
// the options that depend on each other (the protein exclusion is only named, not read). Returns ""
// when all is well, else what is wrong, in the order the trainer has always checked them.
std::string ReadTrainerSettings(const CCleavageTrainerText& text, CCleavageTrainerSettings& settings);

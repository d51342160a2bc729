#pragma once
// The parameters of XGBoost's gradient-boosted trees that the detectability model and the retention
// time model share: histogram trees with their depth, learning rate, row and column sampling, the
// smallest weight of a leaf and the seed. One home, so that both models are trained alike and a
// parameter added to one reaches the other.
#include <sstream>
#include <string>

// A double as XGBoost reads it back exactly (17 significant digits).
inline std::string BoosterNumberText(double d)
{
    std::ostringstream oss;
    oss.precision(17);
    oss << d;
    return oss.str();
}

// Hands each tree parameter of settings (any settings type with these members) to fnSet(name, value),
// in the order the models have always set them.
template <class TSettings, class FSet> void SetTreeBoosterParameters(const TSettings& settings, FSet&& fnSet)
{
    fnSet("booster", "gbtree");
    fnSet("tree_method", "hist");
    fnSet("max_bin", std::to_string(settings.m_iMaxBin));
    fnSet("max_depth", std::to_string(settings.m_iMaxDepth));
    fnSet("eta", BoosterNumberText(settings.m_dLearningRate));
    fnSet("subsample", BoosterNumberText(settings.m_dSubsample));
    fnSet("colsample_bytree", BoosterNumberText(settings.m_dColumnSample));
    fnSet("min_child_weight", BoosterNumberText(settings.m_dMinChildWeight));
    fnSet("seed", std::to_string(settings.m_iSeed));
}

/*
 * Provides the protein grouping, the folds and the error measures that judge a retention model on
 * peptides it has not learnt from. A map from peptide to proteins, built from protein sequences or
 * from a peptide table, becomes group numbers, and whole groups are dealt to folds so that related
 * peptides stay on one side. Each fold is then predicted by a model and by a straight-line
 * baseline, both fitted on the other folds. One function measures both sets of predictions over
 * the same peptides, which makes their figures comparable.
 */
#include "retention/RetentionValidation.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string_view>

#include "common/Error.h"
#include "common/Text.h"
#include "detectability/model/GroupedFolds.h"
#include "input/Protein.h"
#include "retention/RetentionFeatures.h"

namespace {

// Sequences are looked up by their first kSeedLength residues as each protein is read once.
constexpr size_t kSeedLength = 6;

} // namespace

// Finds the peptides in each protein through an index of their first six residues, so a protein
// position costs one lookup instead of one comparison per peptide; shorter peptides are searched
// for one by one. A match is a plain, exact substring without regard to cleavage sites. Empty
// sequences are passed over, and a peptide that no protein holds gets no entry.
CPeptideProteins CPeptideProteins::FromFasta(const std::vector<std::string>& vSequences,
                                             const std::vector<CProtein>& vProteins)
{
    CPeptideProteins result;
    // The keys are views into vSequences, not copies, so those strings must stay unchanged while
    // this map is in use.
    std::unordered_map<std::string_view, std::vector<size_t>> mapSeeds;
    std::vector<size_t> vShort;
    for (size_t i = 0; i < vSequences.size(); ++i) {
        if (vSequences[i].size() >= kSeedLength) {
            mapSeeds[std::string_view(vSequences[i]).substr(0, kSeedLength)].push_back(i);
        } else if (!vSequences[i].empty()) {
            vShort.push_back(i);
        }
    }
    std::vector<size_t> vFound;
    for (const CProtein& protein : vProteins) {
        const std::string_view strProtein(protein.m_strSequence);
        vFound.clear();
        // The sum stands on the left because the sizes are unsigned: for a protein of 4 residues,
        // size minus 6 would wrap to a huge number, whereas 0 + 6 <= 4 simply ends the loop.
        for (size_t p = 0; p + kSeedLength <= strProtein.size(); ++p) {
            const auto it = mapSeeds.find(strProtein.substr(p, kSeedLength));
            if (it == mapSeeds.end()) {
                continue;
            }
            for (size_t i : it->second) {
                // The seed only proves the first six residues. compare() cuts its range at the
                // protein's end, so a peptide of 8 at position 5 of an 11-residue protein meets 6
                // residues and counts as unequal.
                if (strProtein.compare(p, vSequences[i].size(), vSequences[i]) == 0) {
                    vFound.push_back(i);
                }
            }
        }
        for (size_t i : vShort) {
            if (strProtein.find(vSequences[i]) != std::string_view::npos) {
                vFound.push_back(i);
            }
        }
        // A repeat in the protein finds the same peptide several times; unique() removes only
        // neighbours, hence the sort before it. Accessions are then appended in the order of
        // vProteins.
        std::sort(vFound.begin(), vFound.end());
        vFound.erase(std::unique(vFound.begin(), vFound.end()), vFound.end());
        for (size_t i : vFound) {
            result.m_mapProteins[vSequences[i]].push_back(protein.m_strProteinName);
        }
    }
    return result;
}

// Reads a tab-separated table whose two needed columns are found by name, wherever they stand. A
// sequence on several rows gathers the union of their accessions, in the order they first appear.
CPeptideProteins CPeptideProteins::FromPeptideTable(const std::string& strText, const std::string& strPath)
{
    std::istringstream iss(strText);
    std::string strLine;
    std::vector<std::string> vFields;
    if (!ReadTextLine(iss, strLine)) {
        throw CError::ToolInput(strPath + " is empty: it has no header line");
    }
    SplitString(strLine, '\t', vFields);
    const auto itSequence = std::find(vFields.begin(), vFields.end(), "Sequence");
    const auto itProteins = std::find(vFields.begin(), vFields.end(), "Proteins");
    if (itSequence == vFields.end() || itProteins == vFields.end()) {
        throw CError::ToolInput(strPath + " line 1: the table has no \"Sequence\" and \"Proteins\" columns");
    }
    const size_t iSequence = static_cast<size_t>(itSequence - vFields.begin());
    const size_t iProteins = static_cast<size_t>(itProteins - vFields.begin());
    CPeptideProteins result;
    while (ReadTextLine(iss, strLine)) {
        SplitString(strLine, '\t', vFields);
        // Both columns must exist before either is read: with Sequence at 0 and Proteins at 6, a
        // row needs at least 7 fields.
        if (vFields.size() <= std::max(iSequence, iProteins) || vFields[iSequence].empty()) {
            continue;
        }
        // The entry is created even if the Proteins field turns out empty; PeptideGroups treats
        // such an empty list like a missing entry.
        std::vector<std::string>& vAccessions = result.m_mapProteins[vFields[iSequence]];
        for (std::string& strAccession : SplitString(vFields[iProteins], ';')) {
            if (!strAccession.empty() &&
                std::find(vAccessions.begin(), vAccessions.end(), strAccession) == vAccessions.end()) {
                vAccessions.push_back(std::move(strAccession));
            }
        }
    }
    return result;
}

// Gives each peptide a group number by joining all proteins of a peptide to its first one, then
// taking the group of that first protein. The result is in the order of vSequences, and pGroupNum
// may be null.
std::vector<int> PeptideGroups(const std::vector<std::string>& vSequences, const CPeptideProteins& proteins,
                               std::size_t* pGroupNum)
{
    CProteinGroups groups;
    // Each peptide's first accession's number, -1 for a peptide no protein holds.
    std::vector<int> vFirst(vSequences.size(), -1);
    for (size_t i = 0; i < vSequences.size(); ++i) {
        const auto it = proteins.m_mapProteins.find(vSequences[i]);
        if (it == proteins.m_mapProteins.end() || it->second.empty()) {
            continue;
        }
        vFirst[i] = groups.Add(it->second.front());
        for (size_t k = 1; k < it->second.size(); ++k) {
            groups.Join(it->second.front(), it->second[k]);
        }
    }
    // Read only after the loop has seen every peptide, since a later one can still join proteins
    // that stood apart until then.
    const std::vector<int> vGroupOfProtein = groups.GroupOfProteins();
    int iGroupNum = 0;
    // The highest number plus one is the next free number: protein groups 0 to 2 leave 3 for the
    // first lone sequence. Without any protein the lone groups start at 0.
    for (int iGroup : vGroupOfProtein) {
        iGroupNum = std::max(iGroupNum, iGroup + 1);
    }
    // A sequence that no protein holds is a group of its own, with all its forms.
    std::unordered_map<std::string, int> mapLoneGroups;
    std::vector<int> vGroups(vSequences.size());
    for (size_t i = 0; i < vSequences.size(); ++i) {
        if (vFirst[i] >= 0) {
            vGroups[i] = vGroupOfProtein[static_cast<size_t>(vFirst[i])];
        } else {
            // emplace() keeps an existing entry, so a second form of the sequence gets the stored
            // number back and the counter rises only for a new one.
            const auto [it, bNew] = mapLoneGroups.emplace(vSequences[i], iGroupNum);
            iGroupNum += bNew ? 1 : 0;
            vGroups[i] = it->second;
        }
    }
    if (pGroupNum != nullptr) {
        *pGroupNum = static_cast<size_t>(iGroupNum);
    }
    return vGroups;
}

// Counts the peptides of each group, lets the groups be dealt by those counts, and hands every
// peptide its group's fold. Each number in vGroups must be below iGroupNum, as it indexes the
// counts directly.
std::vector<int> PeptideFolds(const std::vector<int>& vGroups, std::size_t iGroupNum, int iFolds, std::uint32_t iSeed)
{
    std::vector<size_t> vGroupRows(iGroupNum, 0);
    for (int iGroup : vGroups) {
        ++vGroupRows[static_cast<size_t>(iGroup)];
    }
    const std::vector<int> vFoldOfGroup = DealGroupsToFolds(vGroupRows, iFolds, iSeed);
    std::vector<int> vFolds(vGroups.size());
    for (size_t i = 0; i < vGroups.size(); ++i) {
        vFolds[i] = vFoldOfGroup[static_cast<size_t>(vGroups[i])];
    }
    return vFolds;
}

// Both vectors must have the same length and order. Errors are predicted minus observed, so a
// positive one means a time predicted too late. Empty input returns the figures at their defaults,
// before any division by n.
CRetentionFigures MeasureRetention(const std::vector<double>& vObserved, const std::vector<double>& vPredicted)
{
    CRetentionFigures figures;
    const size_t n = vObserved.size();
    figures.m_iPeptideNum = n;
    if (n == 0) {
        return figures;
    }
    double dMean = 0.0;
    for (double d : vObserved) {
        dMean += d;
    }
    dMean /= static_cast<double>(n);
    double dResidual = 0.0;
    double dTotal = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double dError = vPredicted[i] - vObserved[i];
        figures.m_dMeanAbsoluteError += std::fabs(dError);
        dResidual += dError * dError;
        dTotal += (vObserved[i] - dMean) * (vObserved[i] - dMean);
    }
    figures.m_dMeanAbsoluteError /= static_cast<double>(n);
    // Goes below 0 when the predictions are worse than the plain mean of the observed times. Equal
    // observed times leave nothing to explain and give 0 instead of a division by zero.
    figures.m_dRSquared = dTotal > 0.0 ? 1.0 - dResidual / dTotal : 0.0;
    // The narrowest window that holds the errors of 95 % of the peptides (at least that many): over
    // the sorted signed errors, the shortest span of that many neighbours. An error that leans to one
    // side does not widen the window twice, as twice the 95th percentile of the absolute errors does.
    std::vector<double> vSigned(n);
    for (size_t i = 0; i < n; ++i) {
        vSigned[i] = vPredicted[i] - vObserved[i];
    }
    std::sort(vSigned.begin(), vSigned.end());
    // The small subtraction keeps a product that rounding lifts just above a whole number from
    // being rounded up to the next. For 20 peptides 19 must be held, for 10 it is 9.5 and so all
    // 10.
    const size_t iHeld = std::max<size_t>(static_cast<size_t>(std::ceil(0.95 * static_cast<double>(n) - 1e-9)), 1);
    figures.m_dDeltaT95 = vSigned[iHeld - 1] - vSigned[0];
    // The window starting at 0 is measured above. With 20 errors and 19 held, only the one from 1
    // to 19 is left to compare. The result is the window's full width, not a half-width.
    for (size_t i = 1; i + iHeld <= n; ++i) {
        figures.m_dDeltaT95 = std::min(figures.m_dDeltaT95, vSigned[i + iHeld - 1] - vSigned[i]);
    }
    return figures;
}

// Least-squares line of the minutes on the hydrophobicity sum, returned as intercept, then slope.
// Sums of 10 and 20 with times of 30 and 50 have means 15 and 40, a slope of 100 / 50 = 2 and an
// intercept of 40 - 2 * 15 = 10.
std::pair<double, double> FitBaseline(const std::vector<std::string>& vSequences, const std::vector<double>& vMinutes)
{
    const size_t n = vSequences.size();
    if (n == 0) {
        return {0.0, 0.0};
    }
    std::vector<double> vX(n);
    double dMeanX = 0.0;
    double dMeanY = 0.0;
    for (size_t i = 0; i < n; ++i) {
        vX[i] = HydrophobicitySum(vSequences[i]);
        dMeanX += vX[i];
        dMeanY += vMinutes[i];
    }
    dMeanX /= static_cast<double>(n);
    dMeanY /= static_cast<double>(n);
    double dSxx = 0.0;
    double dSxy = 0.0;
    for (size_t i = 0; i < n; ++i) {
        dSxx += (vX[i] - dMeanX) * (vX[i] - dMeanX);
        dSxy += (vX[i] - dMeanX) * (vMinutes[i] - dMeanY);
    }
    // If all sums are equal no slope can be found; with 0 the line becomes the mean time.
    const double dSlope = dSxx > 0.0 ? dSxy / dSxx : 0.0;
    return {dMeanY - dSlope * dMeanX, dSlope};
}

// Predicts each fold from a model fitted on the remaining ones and writes the results back in the
// order of the input. vRows holds iColumnNum values per sequence, row after row. The figures are
// taken once over the predictions of all folds together, not averaged over folds, so a small fold
// weighs no more than its peptides.
CRetentionValidation CrossValidateRetention(const std::vector<float>& vRows, int iColumnNum,
                                            const std::vector<std::string>& vSequences, const std::vector<double>& vMinutes,
                                            const std::vector<int>& vFolds, int iFolds,
                                            const CRetentionBoostSettings& settings)
{
    const size_t iRowNum = vSequences.size();
    const size_t iColumns = static_cast<size_t>(iColumnNum);
    CRetentionValidation validation;
    validation.m_vModel.assign(iRowNum, 0.0);
    validation.m_vBaseline.assign(iRowNum, 0.0);
    for (int iFold = 0; iFold < iFolds; ++iFold) {
        std::vector<float> vTrainRows;
        std::vector<float> vTestRows;
        std::vector<std::string> vTrainSequences;
        std::vector<double> vTrainMinutes;
        std::vector<size_t> vTest;
        for (size_t i = 0; i < iRowNum; ++i) {
            const float* pRow = vRows.data() + i * iColumns;
            if (vFolds[i] == iFold) {
                vTest.push_back(i);
                vTestRows.insert(vTestRows.end(), pRow, pRow + iColumns);
            } else {
                vTrainRows.insert(vTrainRows.end(), pRow, pRow + iColumns);
                vTrainSequences.push_back(vSequences[i]);
                vTrainMinutes.push_back(vMinutes[i]);
            }
        }
        // There is either nothing to predict or nothing to learn from in this fold.
        if (vTest.empty() || vTrainMinutes.empty()) {
            continue;
        }
        CRetentionBoostSettings foldSettings = settings;
        // Each fold draws with its own seed: from seed 0, five folds use 1 to 5, which leaves 0
        // itself to a fit on all peptides.
        foldSettings.m_iSeed = settings.m_iSeed + static_cast<std::uint32_t>(iFold) + 1;
        const CRetentionRegressor model = CRetentionRegressor::Train(vTrainRows, iColumnNum, vTrainMinutes, foldSettings);
        const std::vector<double> vPredicted = model.Predict(vTestRows);
        // The baseline learns from exactly the rows the model learnt from, so neither has an
        // advantage in the comparison.
        const auto [dIntercept, dSlope] = FitBaseline(vTrainSequences, vTrainMinutes);
        for (size_t k = 0; k < vTest.size(); ++k) {
            // Row k of the test matrix is peptide vTest[k] of the input; k alone would put the
            // time on the wrong peptide.
            validation.m_vModel[vTest[k]] = vPredicted[k];
            validation.m_vBaseline[vTest[k]] = dIntercept + dSlope * HydrophobicitySum(vSequences[vTest[k]]);
        }
    }
    validation.m_model = MeasureRetention(vMinutes, validation.m_vModel);
    validation.m_baseline = MeasureRetention(vMinutes, validation.m_vBaseline);
    return validation;
}

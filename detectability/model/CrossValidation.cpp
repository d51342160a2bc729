/*
 * Trains the peptide detectability models and measures them on proteins they did not learn from.
 * PoolRuns turns the runs into one set of tables whose rows carry a protein group, a run and a
 * query, AddDroppedProteins adds further proteins that are scored but not learnt from, and the
 * groups decide what a fit may see. RunFits drives the rest: it deals the groups to folds, places
 * the feature bins once, then runs the final model, the folds and the held-out runs as independent
 * blocks. A block tunes its settings on inner folds, draws its training rows, fits, and writes to
 * slots of its own, so the blocks share the pooled tables and the bins without locking. Row
 * numbers tie it all together: labels, groups, queries and scores are parallel vectors, and a step
 * that filters or sorts rows must be followed by reading the others in the new order.
 */
#include "detectability/model/CrossValidation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <map>
#include <iterator>
#include <memory>
#include <numeric>
#include <random>
#include <unordered_map>

#include "common/BlockPipeline.h"
#include "common/FastDouble.h"
#include "common/SeededShuffle.h"
#include "detectability/model/GroupedFolds.h"

namespace {

// The figures of a scored subset of the test rows, the top-k counted per protein within a run.
CRankingFigures MeasureRows(const CPooledRuns& pooled, const std::vector<size_t>& vRows, const std::vector<double>& vScores)
{
    // The scores are parallel to vRows, not to the table: vScores[k] belongs to test row vRows[k].
    // Labels and queries are therefore gathered in the order of vRows before they are compared.
    std::vector<unsigned char> vLabels;
    std::vector<int> vQueries;
    for (size_t i : vRows) {
        vLabels.push_back(pooled.m_vTestLabels[i]);
        vQueries.push_back(pooled.m_vTestQueries[i]);
    }
    return MeasureRanking(vScores, vLabels, vQueries, pooled.m_iQueryNum);
}

// The cleavage baseline learns nothing: a feature column is taken as the score, so a row scores
// the same whichever fold asks.
std::vector<double> CleavageScores(const CFeatureMatrix& rows)
{
    std::vector<double> vScores(rows.RowNum());
    for (size_t i = 0; i < rows.RowNum(); ++i) {
        vScores[i] = rows.Row(i)[CFeatureMatrix::kCleavageColumn];
    }
    return vScores;
}

// A model of the rows vRows of source; vGrades: what a ranking objective learns instead of the labels
// (empty: the labels).
CDetectabilityModel FitRows(const CFeatureMatrix& source, const std::vector<size_t>& vRows,
                            const std::vector<unsigned char>& vLabels, const CTrainOptions& options,
                            const CBoostSettings& settings, const CLearnerRows* pBins, const std::vector<int>& vQueries,
                            const std::vector<unsigned char>& vGrades = {})
{
    // The check looks at the labels even when a ranking objective learns from grades. An empty
    // training set fails here too, since neither value is found in it.
    const bool bBothClasses = std::find(vLabels.begin(), vLabels.end(), 1) != vLabels.end() &&
                              std::find(vLabels.begin(), vLabels.end(), 0) != vLabels.end();
    if (!bBothClasses) {
        throw CDetectabilityError("A training set without both detected and undetected peptides: too few proteins "
                                  "for the folds.");
    }
    // The logistic model takes a copy of the selected rows and ignores settings, bins, queries and
    // grades, so tuning has no effect on it.
    if (options.m_modelType == EModelType::Logistic) {
        return CDetectabilityModel::TrainLogistic(source.Select(vRows), vLabels, options.m_dCost, options.m_iThreads);
    }
    // Grades replace the labels only under a ranking objective and only when the pool holds some;
    // without them a ranking objective learns from the 0/1 labels.
    const bool bGraded = options.Ranking() && !vGrades.empty();
    return CDetectabilityModel::TrainBoosted(source, vRows, bGraded ? vGrades : vLabels, settings, pBins,
                                             options.Ranking() ? &vQueries : nullptr);
}

// The table that training row numbers point into. The choice has to agree with the one
// SelectTrainingRowNumbers makes for labels, groups and queries, or a row would be paired with
// another row's label.
const CFeatureMatrix& TrainingTable(const CPooledRuns& pooled, ETrainingSet set)
{
    return set == ETrainingSet::Run ? pooled.m_trainRows : pooled.m_testRows;
}

// A fold's model and length baseline, kept to score the dropped proteins' rows once they are in.
struct CHeldOutScorers {
    CDetectabilityModel m_model;
    // Null until EvaluateHeldOut moves the fold's baseline in; ScoreDroppedRows dereferences it,
    // so it runs after the fits.
    std::unique_ptr<CLengthBaseline> m_pLength;
};

// Scores the dropped rows vDroppedRows with a fold's scorers into the result's dropped scores.
void ScoreDroppedRows(const CPooledRuns& pooled, const CHeldOutScorers& scorers, const std::vector<size_t>& vDroppedRows,
                      CCrossValidationResult& result)
{
    if (vDroppedRows.empty()) {
        return;
    }
    const CFeatureMatrix droppedRows = pooled.m_droppedRows.Select(vDroppedRows);
    const std::vector<double> vDroppedModel = scorers.m_model.Predict(droppedRows);
    const std::vector<double> vDroppedLength = scorers.m_pLength->Scores(droppedRows);
    const std::vector<double> vDroppedCleavage = CleavageScores(droppedRows);
    // Position k of the selected copy is row vDroppedRows[k] of the dropped table. A dropped row
    // belongs to one fold, so folds scored at the same time write different elements of the
    // result.
    for (size_t k = 0; k < vDroppedRows.size(); ++k) {
        result.m_vDroppedModelScores[vDroppedRows[k]] = vDroppedModel[k];
        result.m_vDroppedLengthScores[vDroppedRows[k]] = vDroppedLength[k];
        result.m_vDroppedCleavageScores[vDroppedRows[k]] = vDroppedCleavage[k];
    }
}

// The compared figures of a model, with the baselines learnt from the same training rows.
CComparedFigures EvaluateHeldOut(const CPooledRuns& pooled, const CTrainOptions& options, const std::vector<bool>& vAllowed,
                                 const std::vector<size_t>& vEvalRows, std::uint32_t iSeed, const CLearnerRows* pBins,
                                 CBoostSettings* pChosen, std::vector<double>* pModelScores,
                                 std::vector<double>* pLengthScores, std::vector<double>* pCleavageScores,
                                 CHeldOutScorers* pScorers = nullptr)
{
    // The settings are tuned on the allowed groups alone. The labels of vEvalRows have no part in
    // the choice, otherwise the held-out figures would come out too high.
    const CBoostSettings settings = ChooseBoostSettings(pooled, options, vAllowed, iSeed, pBins);
    std::vector<size_t> vTrainRows;
    std::vector<unsigned char> vTrainLabels;
    std::vector<int> vTrainGroups;
    std::vector<int> vTrainQueries;
    std::vector<unsigned char> vTrainGrades;
    SelectTrainingRowNumbers(pooled, options.m_trainingSet, vAllowed, vTrainRows, vTrainLabels, vTrainGroups,
                             options.m_iMaxTrainingRows, iSeed, options.Ranking() ? &vTrainQueries : nullptr,
                             &vTrainGrades);
    // vTrainRows holds row numbers of this table. The evaluation rows below are numbers of
    // m_testRows instead, whichever set the model learns from.
    const CFeatureMatrix& trainTable = TrainingTable(pooled, options.m_trainingSet);
    CDetectabilityModel model =
        FitRows(trainTable, vTrainRows, vTrainLabels, options, settings, pBins, vTrainQueries, vTrainGrades);
    // The length baseline's counts are those of the training rows, counted once for every block.
    auto pLengthBaseline = std::make_unique<CLengthBaseline>(trainTable, vTrainRows, vTrainLabels);
    const CLengthBaseline& lengthBaseline = *pLengthBaseline;
    // The held-out rows are scored a block at a time: a copy of all of them would be a fold's share of
    // the whole table.
    constexpr size_t kScoreBlockRows = 4096;
    std::vector<double> vModelScores;
    std::vector<double> vLengthScores;
    std::vector<double> vCleavageScores;
    std::vector<size_t> vBlock;
    // With 10000 held-out rows the blocks hold 4096, 4096 and 1808 rows.
    for (size_t iBegin = 0; iBegin < vEvalRows.size(); iBegin += kScoreBlockRows) {
        const size_t iEnd = std::min(vEvalRows.size(), iBegin + kScoreBlockRows);
        vBlock.assign(vEvalRows.begin() + static_cast<std::ptrdiff_t>(iBegin),
                      vEvalRows.begin() + static_cast<std::ptrdiff_t>(iEnd));
        const CFeatureMatrix evalRows = pooled.m_testRows.Select(vBlock);
        // The three scorers see the same block, and their scores are appended in block order, so
        // entry k of each score vector still belongs to vEvalRows[k].
        for (const auto& [pScores, vBlockScores] :
             {std::pair{&vModelScores, model.Predict(evalRows)},
              std::pair{&vLengthScores, lengthBaseline.Scores(evalRows)},
              std::pair{&vCleavageScores, CleavageScores(evalRows)}}) {
            pScores->insert(pScores->end(), vBlockScores.begin(), vBlockScores.end());
        }
    }

    CComparedFigures figures;
    figures.m_model = MeasureRows(pooled, vEvalRows, vModelScores);
    figures.m_length = MeasureRows(pooled, vEvalRows, vLengthScores);
    figures.m_cleavage = MeasureRows(pooled, vEvalRows, vCleavageScores);
    if (pChosen != nullptr) {
        *pChosen = settings;
    }
    // The model and the baseline are handed over after their last use here; the local ones are
    // empty shells from this point on.
    if (pScorers != nullptr) {
        pScorers->m_model = std::move(model);
        pScorers->m_pLength = std::move(pLengthBaseline);
    }
    // Scores go to the row's place in the whole test table. Folds hold disjoint rows, so fits that
    // run at once do not write the same element. Only pModelScores is tested for null: a caller
    // passes all three vectors or none.
    for (size_t k = 0; k < vEvalRows.size(); ++k) {
        if (pModelScores != nullptr) {
            (*pModelScores)[vEvalRows[k]] = vModelScores[k];
            (*pLengthScores)[vEvalRows[k]] = vLengthScores[k];
            (*pCleavageScores)[vEvalRows[k]] = vCleavageScores[k];
        }
    }
    return figures;
}

// Each scorer's figures of the folds summed up by fnSummary (the mean, the spread).
template <typename Summary>
CComparedFigures SummariseCompared(const std::vector<CComparedFigures>& vFigures, Summary fnSummary)
{
    // The figures are regrouped from one entry per fold to one list per scorer, because fnSummary
    // takes the figures of a single scorer.
    std::vector<CRankingFigures> vModel;
    std::vector<CRankingFigures> vLength;
    std::vector<CRankingFigures> vCleavage;
    for (const CComparedFigures& figures : vFigures) {
        vModel.push_back(figures.m_model);
        vLength.push_back(figures.m_length);
        vCleavage.push_back(figures.m_cleavage);
    }
    CComparedFigures summary;
    summary.m_model = fnSummary(vModel);
    summary.m_length = fnSummary(vLength);
    summary.m_cleavage = fnSummary(vCleavage);
    return summary;
}

CComparedFigures MeanCompared(const std::vector<CComparedFigures>& vFigures)
{
    return SummariseCompared(vFigures, MeanFigures);
}

CComparedFigures SpreadCompared(const std::vector<CComparedFigures>& vFigures)
{
    return SummariseCompared(vFigures, SpreadOfFigures);
}

// The figures of every test row's out-of-fold score at once, each score as the score table writes it,
// and those of the dropped proteins' scores together (the top-k per dropped protein within its run):
// six measures of a few hundred thousand scores each, taken side by side on up to iThreads threads.
void OutOfFoldFigures(const CPooledRuns& pooled, CCrossValidationResult& validation, int iThreads)
{
    // Row numbers 0, 1, 2 and so on: the out-of-fold scores are already in table order, so
    // MeasureRows can use them as they are.
    std::vector<size_t> vAllRows(pooled.m_vTestLabels.size());
    std::iota(vAllRows.begin(), vAllRows.end(), size_t{0});
    // Takes its vector by value, so the rounding works on a copy and the scores kept in the result
    // retain their full precision. Scores that differ only beyond the written digits become equal
    // here.
    const auto AsWritten = [](std::vector<double> vScores) {
        for (double& d : vScores) {
            d = RoundAsWrittenFast(d);
        }
        return vScores;
    };
    // Dropped proteins have query numbers of their own, counted from 0 apart from the test rows'
    // queries, so they need their own labels, queries and query count.
    const auto Dropped = [&](const std::vector<double>& vScores) {
        return MeasureRanking(vScores, pooled.m_vDroppedLabels, pooled.m_vDroppedQueries, pooled.m_iDroppedQueryNum);
    };
    const bool bDropped = !pooled.m_vDroppedLabels.empty();
    // The order matters: the block number below picks the entry, entries 0 to 2 are measured on
    // the test rows and 3 to 5 on the dropped rows. Without dropped rows only the first three run,
    // and m_droppedPooled keeps its initial figures.
    const std::pair<CRankingFigures*, const std::vector<double>*> aMeasures[] = {
        {&validation.m_pooled.m_model, &validation.m_vModelScores},
        {&validation.m_pooled.m_length, &validation.m_vLengthScores},
        {&validation.m_pooled.m_cleavage, &validation.m_vCleavageScores},
        {&validation.m_droppedPooled.m_model, &validation.m_vDroppedModelScores},
        {&validation.m_droppedPooled.m_length, &validation.m_vDroppedLengthScores},
        {&validation.m_droppedPooled.m_cleavage, &validation.m_vDroppedCleavageScores}};
    // One measure per block, each writing to a different figures object, so no lock is needed.
    RunOrderedBlocks(
        bDropped ? 6 : 3, 1, std::max(iThreads, 1),
        [&](CRowBlock& block) {
            const auto& [pFigures, pScores] = aMeasures[block.m_iBegin];
            *pFigures = block.m_iBegin < 3 ? MeasureRows(pooled, vAllRows, AsWritten(*pScores)) : Dropped(*pScores);
        },
        [](CRowBlock&) {});
}

} // namespace

const char* TrainingSetName(ETrainingSet set)
{
    return set == ETrainingSet::Run ? "run" : "digest";
}

const char* ModelTypeName(EModelType type)
{
    return type == EModelType::BoostedTrees ? "boosted_trees" : "logistic";
}

// Appends the runs' tables one after another and keeps the parallel vectors in the same order, so
// index i means the same row in all of them. The feature rows, the peptides and the test proteins
// are moved out, which leaves the runs unfit for further use. Groups are resolved at the end,
// since a later run can still join two proteins of an earlier one. Grades are not filled here.
CPooledRuns PoolRuns(std::vector<CDetectabilityRun>& vRuns)
{
    CPooledRuns pooled;
    CProteinGroups groups;
    // Queries by run and accession ("run<TAB>accession").
    std::unordered_map<std::string, int> mapQueries;
    // A new key gets the number of keys known so far, so queries count 0, 1, 2 in the order they
    // are met. Training and test rows share the map: a protein of one run has one number in both
    // tables, while the same protein in two runs has two.
    const auto Query = [&](int iRun, const std::string& strAccession) {
        const auto [it, bNew] =
            mapQueries.try_emplace(std::to_string(iRun) + "\t" + strAccession, static_cast<int>(mapQueries.size()));
        return it->second;
    };
    std::vector<int> vTrainProteins;
    std::vector<int> vTestProteins;
    // Starting from the first run rather than from 0 matters for the minimum: runs with lengths
    // from 7 and 8 would otherwise pool to 0 instead of 7.
    pooled.m_iMinLength = vRuns.empty() ? 0 : vRuns.front().m_iMinLength;
    pooled.m_iMaxLength = vRuns.empty() ? 0 : vRuns.front().m_iMaxLength;
    for (size_t r = 0; r < vRuns.size(); ++r) {
        CDetectabilityRun& run = vRuns[r];
        const int iRun = static_cast<int>(r);
        pooled.m_vRunDirectories.push_back(run.m_strDirectory);
        pooled.m_iMinLength = std::min(pooled.m_iMinLength, run.m_iMinLength);
        pooled.m_iMaxLength = std::max(pooled.m_iMaxLength, run.m_iMaxLength);
        for (size_t i = 0; i < run.m_vTestLabels.size(); ++i) {
            // Add yields the protein's number, not its group. The number is kept and translated
            // after the last run, when no more joins can change the groups.
            vTestProteins.push_back(groups.Add(run.m_vTestProteins[i]));
            pooled.m_vTestRuns.push_back(iRun);
            pooled.m_vTestQueries.push_back(Query(iRun, run.m_vTestProteins[i]));
        }
        for (size_t i = 0; i < run.m_vTrainLabels.size(); ++i) {
            vTrainProteins.push_back(groups.Add(run.m_vTrainProteins[i]));
            // A training row that names a linked protein puts both proteins into one group, so
            // that no fold learns from one and is measured on the other.
            if (!run.m_vTrainLinkedProteins[i].empty()) {
                groups.Join(run.m_vTrainProteins[i], run.m_vTrainLinkedProteins[i]);
            }
            pooled.m_vTrainRuns.push_back(iRun);
            pooled.m_vTrainQueries.push_back(Query(iRun, run.m_vTrainProteins[i]));
        }
        pooled.m_trainRows.Append(std::move(run.m_trainRows));
        pooled.m_testRows.Append(std::move(run.m_testRows));
        pooled.m_vTrainLabels.insert(pooled.m_vTrainLabels.end(), run.m_vTrainLabels.begin(), run.m_vTrainLabels.end());
        pooled.m_vTestLabels.insert(pooled.m_vTestLabels.end(), run.m_vTestLabels.begin(), run.m_vTestLabels.end());
        // The strings are moved last because the loops above still read the run's test proteins.
        for (auto [pTo, pFrom] : {std::pair{&pooled.m_vTrainPeptides, &run.m_vTrainPeptides},
                                  std::pair{&pooled.m_vTestPeptides, &run.m_vTestPeptides},
                                  std::pair{&pooled.m_vTestProteins, &run.m_vTestProteins}}) {
            pTo->insert(pTo->end(), std::make_move_iterator(pFrom->begin()), std::make_move_iterator(pFrom->end()));
        }
    }
    pooled.m_iQueryNum = mapQueries.size();
    // Groups are final only now. Proteins 0 and 2, if they were joined in some run, map to the
    // same group here, and with that their rows go to the same fold.
    const std::vector<int> vGroupOfProtein = groups.GroupOfProteins();
    for (int iProtein : vTrainProteins) {
        pooled.m_vTrainGroups.push_back(vGroupOfProtein[static_cast<size_t>(iProtein)]);
    }
    for (int iProtein : vTestProteins) {
        pooled.m_vTestGroups.push_back(vGroupOfProtein[static_cast<size_t>(iProtein)]);
    }
    // The highest group number plus one, so that a vector of this size can be indexed by any
    // group: groups up to 41 give 42. Groups that occur in the training table alone are counted
    // too.
    pooled.m_iGroupNum = vGroupOfProtein.empty()
                             ? 0
                             : static_cast<size_t>(*std::max_element(vGroupOfProtein.begin(), vGroupOfProtein.end())) + 1;
    return pooled;
}

// Adds proteins that get scores and no part in training. It reads the test groups, so PoolRuns has
// to come first. It may be called more than once: rows are appended and query numbers go on from
// the earlier calls. The feature rows of dropped are moved out.
void AddDroppedProteins(CPooledRuns& pooled, CDroppedProteinRows&& dropped)
{
    // A dropped protein joins the group of its accession or of a sequence it shares with a kept one.
    std::unordered_map<std::string, int> mapGroupOfName;
    for (size_t i = 0; i < pooled.m_vTestGroups.size(); ++i) {
        mapGroupOfName.try_emplace(pooled.m_vTestProteins[i], pooled.m_vTestGroups[i]);
    }
    std::unordered_map<std::string, int> mapGroupOfSequence;
    // The first group seen with a sequence keeps it: a peptide found in groups 4 and 9 leads to
    // group 4.
    for (size_t i = 0; i < pooled.m_vTestGroups.size(); ++i) {
        mapGroupOfSequence.try_emplace(pooled.m_vTestPeptides[i], pooled.m_vTestGroups[i]);
    }
    std::unordered_map<std::string, int> mapGroupOfDropped;
    for (size_t i = 0; i < dropped.m_vProteins.size(); ++i) {
        const auto itName = mapGroupOfName.find(dropped.m_vProteins[i]);
        const auto itSequence = mapGroupOfSequence.find(dropped.m_vPeptides[i]);
        // The accession decides before the sequence, and -1 stands for a protein with no link to a
        // test row.
        const int iGroup = itName != mapGroupOfName.end()           ? itName->second
                           : itSequence != mapGroupOfSequence.end() ? itSequence->second
                                                                    : -1;
        // One group per dropped protein, collected over its rows. A later row can replace -1 but
        // not a group already found: rows that give -1, 7 and 3 leave the protein in group 7.
        const auto [it, bNew] = mapGroupOfDropped.try_emplace(dropped.m_vProteins[i], iGroup);
        if (it->second < 0) {
            it->second = iGroup;
        }
    }
    std::unordered_map<std::string, int> mapQueries;
    // Numbering goes on from the earlier calls: with 10 queries present, three new proteins get
    // 10, 11 and 12. The map is new in each call, so an accession that comes again in a later call
    // gets another query.
    const int iFirstQuery = static_cast<int>(pooled.m_iDroppedQueryNum);
    for (size_t i = 0; i < dropped.m_vProteins.size(); ++i) {
        const auto [it, bNew] =
            mapQueries.try_emplace(dropped.m_vProteins[i], iFirstQuery + static_cast<int>(mapQueries.size()));
        pooled.m_vDroppedQueries.push_back(it->second);
        // Read in a second pass, once every row has had its say on the group; otherwise early rows
        // of a protein could keep -1 while later ones got a group, and the protein would be split
        // between folds.
        pooled.m_vDroppedGroups.push_back(mapGroupOfDropped[dropped.m_vProteins[i]]);
    }
    pooled.m_iDroppedQueryNum += mapQueries.size();
    pooled.m_droppedRows.Append(std::move(dropped.m_rows));
    pooled.m_vDroppedLabels.insert(pooled.m_vDroppedLabels.end(), dropped.m_vLabels.begin(), dropped.m_vLabels.end());
}

// Picks the fold whose model scores each dropped row. A protein tied to a group goes to that
// group's fold, the one whose model did not learn from the group.
std::vector<int> DroppedRowFolds(const CPooledRuns& pooled, const std::vector<int>& vFoldOfGroup, int iFolds)
{
    std::vector<int> vFolds;
    for (size_t i = 0; i < pooled.m_vDroppedGroups.size(); ++i) {
        const int iGroup = pooled.m_vDroppedGroups[i];
        // A protein without a group is spread by its query number, which keeps its rows together:
        // query 13 with 5 folds goes to fold 3.
        vFolds.push_back(iGroup >= 0 ? vFoldOfGroup[static_cast<size_t>(iGroup)] : pooled.m_vDroppedQueries[i] % iFolds);
    }
    return vFolds;
}

// Cuts vRows to a random sample of at most iMaxRows, the same one for the same rows and seed. A
// limit of 0 means no limit.
void DrawRows(std::vector<size_t>& vRows, size_t iMaxRows, std::uint32_t iSeed)
{
    if (iMaxRows == 0 || vRows.size() <= iMaxRows) {
        return;
    }
    // A random sample: the first iMaxRows places of a partial shuffle on the 64-bit Mersenne Twister.
    std::mt19937_64 engine(iSeed);
    SeededShuffle(engine, vRows, EShuffleEnd::Front, iMaxRows);
    vRows.resize(iMaxRows);
    // The shuffle leaves the drawn rows in random order; sorting brings them back to table order.
    std::sort(vRows.begin(), vRows.end());
}

// Lists the rows a fit may learn from, with what belongs to them. The order of steps is fixed:
// filter by group, draw the sample, sort by query if queries are wanted, and only then read
// labels, groups and grades, so that entry k of each output describes vRows[k]. vAllowed is
// indexed by group and must cover every group of the chosen table. The outputs are cleared first.
void SelectTrainingRowNumbers(const CPooledRuns& pooled, ETrainingSet set, const std::vector<bool>& vAllowed,
                              std::vector<size_t>& vRows, std::vector<unsigned char>& vLabels, std::vector<int>& vGroups,
                              size_t iMaxRows, std::uint32_t iSeed, std::vector<int>* pQueries,
                              std::vector<unsigned char>* pGrades)
{
    const bool bRun = set == ETrainingSet::Run;
    const std::vector<unsigned char>& vSourceLabels = bRun ? pooled.m_vTrainLabels : pooled.m_vTestLabels;
    const std::vector<int>& vSourceGroups = bRun ? pooled.m_vTrainGroups : pooled.m_vTestGroups;
    vRows.clear();
    for (size_t i = 0; i < vSourceLabels.size(); ++i) {
        if (vAllowed[static_cast<size_t>(vSourceGroups[i])]) {
            vRows.push_back(i);
        }
    }
    DrawRows(vRows, iMaxRows, iSeed);
    if (pQueries != nullptr) {
        const std::vector<int>& vSourceQueries = bRun ? pooled.m_vTrainQueries : pooled.m_vTestQueries;
        // Brings the rows of a query together; the stable sort keeps table order within a query.
        // Rows 3, 5 and 8 of queries 2, 0 and 2 become 5, 3, 8, and pQueries becomes 0, 2, 2.
        std::stable_sort(vRows.begin(), vRows.end(),
                         [&](size_t a, size_t b) { return vSourceQueries[a] < vSourceQueries[b]; });
        pQueries->clear();
        for (size_t i : vRows) {
            pQueries->push_back(vSourceQueries[i]);
        }
    }
    vLabels.clear();
    vGroups.clear();
    for (size_t i : vRows) {
        vLabels.push_back(vSourceLabels[i]);
        vGroups.push_back(vSourceGroups[i]);
    }
    if (pGrades != nullptr) {
        const std::vector<unsigned char>& vSourceGrades = bRun ? pooled.m_vTrainGrades : pooled.m_vTestGrades;
        pGrades->clear();
        // A pool without grades leaves pGrades empty, which FitRows and ChooseBoostSettings read
        // as the sign to learn from the labels.
        for (size_t i = 0; i < vRows.size() && !vSourceGrades.empty(); ++i) {
            pGrades->push_back(vSourceGrades[vRows[i]]);
        }
    }
}

// The same selection as SelectTrainingRowNumbers with the feature rows copied out: row k of rows
// is row (*pRows)[k] of the training table.
void SelectTrainingRows(const CPooledRuns& pooled, ETrainingSet set, const std::vector<bool>& vAllowed, CFeatureMatrix& rows,
                        std::vector<unsigned char>& vLabels, std::vector<int>& vGroups, size_t iMaxRows, std::uint32_t iSeed,
                        std::vector<size_t>* pRows, std::vector<int>* pQueries, std::vector<unsigned char>* pGrades)
{
    std::vector<size_t> vRows;
    SelectTrainingRowNumbers(pooled, set, vAllowed, vRows, vLabels, vGroups, iMaxRows, iSeed, pQueries, pGrades);
    rows = TrainingTable(pooled, set).Select(vRows);
    // The numbers are given away after Select has used them.
    if (pRows != nullptr) {
        *pRows = std::move(vRows);
    }
}

// The figure that ChooseBoostSettings maximises. A ranking objective is judged within queries, by
// NDCG plus the precision of the top peptide; the others over all rows together, by ROC AUC plus
// average precision.
double TuningCriterion(const std::vector<double>& vScores, const std::vector<unsigned char>& vLabels,
                       const std::vector<int>& vQueries, std::size_t iQueryNum, bool bRanking)
{
    if (bRanking) {
        const double dNdcg = MeanNdcg(vScores, vLabels, vQueries, iQueryNum);
        const double dTop1 = TopPrecision(vScores, vLabels, vQueries, iQueryNum, 1);
        // -1 equals the starting value of the search, which asks for strictly more, so a candidate
        // without a defined NDCG cannot be chosen.
        return std::isnan(dNdcg) ? -1.0 : dNdcg + dTop1;
    }
    return RocAuc(vScores, vLabels) + AveragePrecision(vScores, vLabels);
}

// Grid search over depth, learning rate and rounds by an inner cross-validation of the allowed
// groups. Each candidate collects its scores over the inner folds and is judged once on all of
// them. Without tuning, or for a logistic model, the given settings come back with only the thread
// count changed.
CBoostSettings ChooseBoostSettings(const CPooledRuns& pooled, const CTrainOptions& options,
                                   const std::vector<bool>& vAllowed, std::uint32_t iSeed, const CLearnerRows* pBins)
{
    CBoostSettings best = options.m_boost;
    best.m_iThreads = options.m_iThreads;
    if (!options.m_bTune || options.m_modelType != EModelType::BoostedTrees) {
        return best;
    }
    // Inner folds over the allowed groups only (the others weigh nothing and are never used).
    std::vector<size_t> vGroupRows(pooled.m_iGroupNum, 0);
    // Fold sizes are balanced on test rows, because the candidates are measured on those even when
    // the model learns from the run's training rows.
    for (int iGroup : pooled.m_vTestGroups) {
        if (vAllowed[static_cast<size_t>(iGroup)]) {
            ++vGroupRows[static_cast<size_t>(iGroup)];
        }
    }
    const std::vector<int> vInnerFold = DealGroupsToFolds(vGroupRows, options.m_iInnerFolds, iSeed);

    // Every grid point is fitted once per inner fold with the most rounds; its scores after each step of
    // rounds are kept, so one fit measures every round count.
    struct CCandidate {
        int m_iDepth;
        double m_dLearningRate;
        int m_iRounds;
        // The scores of the inner folds one after another, parallel to vEvalLabels and
        // vEvalQueries.
        std::vector<double> m_vScores;
    };
    std::vector<CCandidate> vCandidates;
    // The nesting of depth, rate and rounds must stay the same as in the fitting loops below,
    // which find their candidate by counting. Two depths, two rates and rounds of 100, 200 and 300
    // make 12 candidates.
    for (int iDepth : options.m_vDepths) {
        for (double dLearningRate : options.m_vLearningRates) {
            // The step has to be above 0 for the loop to end. A maximum that is no multiple of it
            // is not a candidate itself: step 100 and maximum 250 give 100 and 200.
            for (int iRounds = options.m_iRoundStep; iRounds <= options.m_iMaxRounds; iRounds += options.m_iRoundStep) {
                vCandidates.push_back({iDepth, dLearningRate, iRounds, {}});
            }
        }
    }
    std::vector<unsigned char> vEvalLabels;
    std::vector<int> vEvalGroups;
    std::vector<int> vEvalQueries;
    for (int g = 0; g < options.m_iInnerFolds; ++g) {
        std::vector<bool> vInnerAllowed(pooled.m_iGroupNum, false);
        std::vector<size_t> vEvalRows;
        for (size_t iGroup = 0; iGroup < pooled.m_iGroupNum; ++iGroup) {
            // A group has to be allowed by the outer split and lie outside inner fold g. Dropping
            // the first condition would let the tuning see the outer held-out proteins.
            vInnerAllowed[iGroup] = vAllowed[iGroup] && vInnerFold[iGroup] != g;
        }
        for (size_t i = 0; i < pooled.m_vTestGroups.size(); ++i) {
            const size_t iGroup = static_cast<size_t>(pooled.m_vTestGroups[i]);
            if (vAllowed[iGroup] && vInnerFold[iGroup] == g) {
                vEvalRows.push_back(i);
                vEvalLabels.push_back(pooled.m_vTestLabels[i]);
                vEvalGroups.push_back(pooled.m_vTestGroups[i]);
                vEvalQueries.push_back(pooled.m_vTestQueries[i]);
            }
        }
        std::vector<size_t> vTrainRows;
        std::vector<unsigned char> vTrainLabels;
        std::vector<int> vTrainGroups;
        std::vector<int> vTrainQueries;
        std::vector<unsigned char> vTrainGrades;
        // Another seed for each inner fold, so that a row limit draws a separate sample in each:
        // seed 1 becomes 7920 for fold 0 and 15839 for fold 1.
        SelectTrainingRowNumbers(pooled, options.m_trainingSet, vInnerAllowed, vTrainRows, vTrainLabels, vTrainGroups,
                                 options.m_iMaxTrainingRows, iSeed + 7919u * static_cast<std::uint32_t>(g + 1),
                                 options.Ranking() ? &vTrainQueries : nullptr, &vTrainGrades);
        const bool bGraded = options.Ranking() && !vTrainGrades.empty();
        // The labels of this fold are already appended at this point. A fold with rows to score
        // but none to learn from thus leaves all candidates with fewer scores than labels, and the
        // size check below then passes them over.
        if (vEvalRows.empty() || vTrainRows.empty()) {
            continue;
        }
        // Every depth learns from the same rows: they are put into the learner's form once.
        const CLearnerRows learnerRows(TrainingTable(pooled, options.m_trainingSet), vTrainRows,
                                       bGraded ? &vTrainGrades : &vTrainLabels, best.m_iThreads, best.m_iMaxBin, pBins,
                                       options.Ranking() ? &vTrainQueries : nullptr);
        const CFeatureMatrix evalRows = pooled.m_testRows.Select(vEvalRows);
        // Counting starts again at 0 in each inner fold, so the fold's scores are appended to the
        // same candidates in the same order.
        size_t iCandidate = 0;
        for (int iDepth : options.m_vDepths) {
            for (double dLearningRate : options.m_vLearningRates) {
                CBoostSettings settings = best;
                settings.m_iMaxDepth = iDepth;
                settings.m_dLearningRate = dLearningRate;
                // Fitted once with the maximum, whatever the round count of the candidate.
                settings.m_iRounds = options.m_iMaxRounds;
                const CDetectabilityModel model = CDetectabilityModel::TrainBoosted(learnerRows, settings);
                for (int iRounds = options.m_iRoundStep; iRounds <= options.m_iMaxRounds; iRounds += options.m_iRoundStep) {
                    // Predicts with the first iRounds rounds. Boosting adds its trees in sequence,
                    // so the first 200 rounds of a 300-round fit serve as the 200-round model.
                    const std::vector<double> vScores = model.Predict(evalRows, iRounds);
                    std::vector<double>& vKept = vCandidates[iCandidate++].m_vScores;
                    vKept.insert(vKept.end(), vScores.begin(), vScores.end());
                }
            }
        }
    }
    double dBestCriterion = -1.0;
    for (const CCandidate& candidate : vCandidates) {
        // Guards against scores that do not line up with the labels. If no candidate passes, best
        // still holds the settings given in the options.
        if (candidate.m_vScores.size() != vEvalLabels.size() || vEvalLabels.empty()) {
            continue;
        }
        const double dCriterion =
            TuningCriterion(candidate.m_vScores, vEvalLabels, vEvalQueries, pooled.m_iQueryNum, options.Ranking());
        // Strictly greater, so the first of equal candidates wins: at the same depth and learning
        // rate, the one with fewer rounds. A criterion that is NaN compares false and is not
        // chosen.
        if (dCriterion > dBestCriterion) {
            dBestCriterion = dCriterion;
            best.m_iMaxDepth = candidate.m_iDepth;
            best.m_dLearningRate = candidate.m_dLearningRate;
            best.m_iRounds = candidate.m_iRounds;
        }
    }
    return best;
}

// One fit on the allowed groups with settings already chosen. The row sample is drawn with
// options.m_iSeed itself, and pRows, if given, receives the rows the model learnt from in the
// order it got them.
CDetectabilityModel FitModel(const CPooledRuns& pooled, const CTrainOptions& options, const std::vector<bool>& vAllowed,
                             const CBoostSettings& settings, const CLearnerRows* pBins, std::vector<size_t>* pRows)
{
    std::vector<size_t> vRows;
    std::vector<unsigned char> vLabels;
    std::vector<int> vGroups;
    std::vector<int> vQueries;
    std::vector<unsigned char> vGrades;
    SelectTrainingRowNumbers(pooled, options.m_trainingSet, vAllowed, vRows, vLabels, vGroups, options.m_iMaxTrainingRows,
                             options.m_iSeed, options.Ranking() ? &vQueries : nullptr, &vGrades);
    CDetectabilityModel model =
        FitRows(TrainingTable(pooled, options.m_trainingSet), vRows, vLabels, options, settings, pBins, vQueries, vGrades);
    if (pRows != nullptr) {
        *pRows = std::move(vRows);
    }
    return model;
}

// Counts detected and total rows per peptide length. vLabels is parallel to vRows and not to the
// table, hence index k for the label and vRows[k] for the row.
CLengthBaseline::CLengthBaseline(const CFeatureMatrix& source, const std::vector<size_t>& vRows,
                                 const std::vector<unsigned char>& vLabels)
{
    double dDetected = 0.0;
    for (size_t k = 0; k < vRows.size(); ++k) {
        // The first access to a length creates a pair of zeros; first collects the detected rows
        // and second all rows.
        std::pair<double, double>& counts = m_mapCounts[source.Row(vRows[k])[CFeatureMatrix::kLengthColumn]];
        counts.first += vLabels[k];
        counts.second += 1.0;
        dDetected += vLabels[k];
    }
    // With no rows the overall rate is 0 instead of a division by zero.
    m_dOverall = vRows.empty() ? 0.0 : dDetected / static_cast<double>(vRows.size());
}

std::vector<double> CLengthBaseline::Scores(const CFeatureMatrix& testRows) const
{
    // One pseudo-row at the overall rate keeps a length seen once from scoring 0 or 1.
    std::vector<double> vScores(testRows.RowNum());
    for (size_t i = 0; i < testRows.RowNum(); ++i) {
        const auto it = m_mapCounts.find(testRows.Row(i)[CFeatureMatrix::kLengthColumn]);
        // With an overall rate of 0.2, a length seen once scores (1 + 0.2) / 2 = 0.6 if that row
        // was detected and 0.2 / 2 = 0.1 if not. A length absent from training scores the overall
        // rate, 0.2.
        vScores[i] = it == m_mapCounts.end() ? m_dOverall : (it->second.first + m_dOverall) / (it->second.second + 1.0);
    }
    return vScores;
}

// The baseline learnt from a whole table: the row list is simply 0 up to the last row, and vLabels
// has one entry per row.
std::vector<double> LengthBaselineScores(const CFeatureMatrix& trainRows, const std::vector<unsigned char>& vLabels,
                                         const CFeatureMatrix& testRows)
{
    std::vector<size_t> vRows(trainRows.RowNum());
    std::iota(vRows.begin(), vRows.end(), size_t{0});
    return CLengthBaseline(trainRows, vRows, vLabels).Scores(testRows);
}

namespace {

// One held-out evaluation: the protein groups its model may learn from, the test rows it is measured
// on, the seed of its inner split, and its name in the progress lines.
struct CHeldOut {
    // Indexed by protein group and applied to whichever table the model learns from.
    std::vector<bool> m_vAllowed;
    std::vector<size_t> m_vEvalRows;
    std::uint32_t m_iSeed = 0;
    std::string m_strName;
};

// Deals whole groups to the outer folds, weighted by their test rows. The same seed and rows give
// the same folds.
std::vector<int> DealFolds(const CPooledRuns& pooled, const CTrainOptions& options)
{
    std::vector<size_t> vGroupRows(pooled.m_iGroupNum, 0);
    for (int iGroup : pooled.m_vTestGroups) {
        ++vGroupRows[static_cast<size_t>(iGroup)];
    }
    // Groups that occur only in the training table have nothing to be measured on and do not
    // count: 4 groups with test rows are too few for 5 folds, however many others there are.
    const size_t iFilledGroups =
        static_cast<size_t>(std::count_if(vGroupRows.begin(), vGroupRows.end(), [](size_t iRows) { return iRows > 0; }));
    if (iFilledGroups < static_cast<size_t>(options.m_iFolds)) {
        throw CDetectabilityError("The digested peptides belong to " + std::to_string(iFilledGroups) +
                                  " protein groups, fewer than the " + std::to_string(options.m_iFolds) +
                                  " folds of the cross-validation.");
    }
    return DealGroupsToFolds(vGroupRows, options.m_iFolds, options.m_iSeed);
}

// Turns the dealt folds into evaluations: a fold's model learns from the groups of all other folds
// and is measured on the test rows of its own. Each test row is thereby scored by exactly one
// fold.
std::vector<CHeldOut> FoldHeldOuts(const CPooledRuns& pooled, const CTrainOptions& options,
                                   const std::vector<int>& vFoldOfGroup)
{
    std::vector<CHeldOut> vHeldOut(static_cast<size_t>(options.m_iFolds));
    for (int f = 0; f < options.m_iFolds; ++f) {
        CHeldOut& heldOut = vHeldOut[static_cast<size_t>(f)];
        heldOut.m_vAllowed.resize(pooled.m_iGroupNum);
        for (size_t iGroup = 0; iGroup < pooled.m_iGroupNum; ++iGroup) {
            heldOut.m_vAllowed[iGroup] = vFoldOfGroup[iGroup] != f;
        }
        heldOut.m_vEvalRows = RowsInFold(pooled.m_vTestGroups, vFoldOfGroup, f);
        // Seeds are kept apart by kind of fit: with seed 42 the final model uses 42, the first
        // fold 43 and the first held-out run 1042.
        heldOut.m_iSeed = options.m_iSeed + 1 + static_cast<std::uint32_t>(f);
        heldOut.m_strName = "fold " + std::to_string(f + 1) + " of " + std::to_string(options.m_iFolds);
    }
    return vHeldOut;
}

// The dropped proteins' rows each fold scores.
std::vector<std::vector<size_t>> DroppedRowsOfFolds(const CPooledRuns& pooled, const std::vector<int>& vFoldOfGroup,
                                                    int iFolds)
{
    std::vector<std::vector<size_t>> vRows(static_cast<size_t>(iFolds));
    const std::vector<int> vDroppedFolds = DroppedRowFolds(pooled, vFoldOfGroup, iFolds);
    for (size_t i = 0; i < vDroppedFolds.size(); ++i) {
        vRows[static_cast<size_t>(vDroppedFolds[i])].push_back(i);
    }
    return vRows;
}

// Holds out one run at a time together with its proteins. A group found in the run is barred in
// the other runs as well, so the figures are for proteins new to the model and not just for a new
// run. The more groups the runs share, the less is left to learn from; a run that holds every
// group leaves nothing.
std::vector<CHeldOut> RunHeldOuts(const CPooledRuns& pooled, const CTrainOptions& options)
{
    std::vector<CHeldOut> vHeldOut;
    for (size_t r = 0; r < pooled.m_vRunDirectories.size(); ++r) {
        const int iRun = static_cast<int>(r);
        CHeldOut heldOut;
        heldOut.m_vAllowed.assign(pooled.m_iGroupNum, true);
        for (size_t i = 0; i < pooled.m_vTestRuns.size(); ++i) {
            if (pooled.m_vTestRuns[i] == iRun) {
                heldOut.m_vAllowed[static_cast<size_t>(pooled.m_vTestGroups[i])] = false;
                heldOut.m_vEvalRows.push_back(i);
            }
        }
        // The run's training rows are looked at too: they can bring in groups without a test row
        // in this run, which the loop above does not meet.
        for (size_t i = 0; i < pooled.m_vTrainRuns.size(); ++i) {
            if (pooled.m_vTrainRuns[i] == iRun) {
                heldOut.m_vAllowed[static_cast<size_t>(pooled.m_vTrainGroups[i])] = false;
            }
        }
        heldOut.m_iSeed = options.m_iSeed + 1000 + static_cast<std::uint32_t>(iRun);
        heldOut.m_strName = "held-out run " + pooled.m_vRunDirectories[r];
        vHeldOut.push_back(std::move(heldOut));
    }
    return vHeldOut;
}

// The rows whose values place the bin edges when there are more than kBinSampleRows: every k-th row.
// Finding the edges costs several fits' time on all rows of a whole proteome, and a few dozen edges
// per feature come out the same from a spread sample.
constexpr size_t kBinSampleRows = 5000;

// Expects at least kBinSampleRows rows, as RunFits makes sure; with fewer, the same row would be
// taken more than once.
CFeatureMatrix BinSample(const CFeatureMatrix& rows)
{
    const size_t iRowNum = rows.RowNum();
    std::vector<size_t> vRows(kBinSampleRows);
    for (size_t k = 0; k < kBinSampleRows; ++k) {
        // Multiplying before dividing spreads the sample over the whole table: 12000 rows give 0,
        // 2, 4, 7 and so on up to 11997, where a fixed step of 12000 / 5000 = 2 would stop at
        // 9998.
        vRows[k] = k * iRowNum / kBinSampleRows;
    }
    return rows.Select(vRows);
}

// What to fit: the final model (first, as the largest fit, so that it does not finish last), the
// folds, the held-out runs.
struct CFitRequest {
    bool m_bFinal = false;
    bool m_bFolds = false;
    bool m_bRuns = false;
};

// Runs the requested fits as numbered blocks and gathers their results. What the blocks share is
// set up before they start: the folds, the score vectors and the bins. What needs finished fits
// follows after them: the dropped proteins' scores, then the means and the pooled figures.
CTrainingOutcome RunFits(const CPooledRuns& pooled, const CTrainOptions& options, const CFitRequest& request,
                         const FitProgressFn& fnProgress, const std::function<void()>& fnBeside = {})
{
    // The work beside the fits starts first; it is waited for (and its error passed on) after them.
    std::future<void> beside;
    if (fnBeside) {
        // Runs on a thread of its own while the fits read pooled, so fnBeside must leave the
        // tables, labels, groups and queries of the training and test rows alone. The fits do not
        // read the dropped proteins' members. If a fit throws, the destructor of the future still
        // waits for this work.
        beside = std::async(std::launch::async, fnBeside);
    }
    CTrainingOutcome outcome;
    CCrossValidationResult& validation = outcome.m_validation;
    std::vector<CHeldOut> vFolds;
    if (request.m_bFolds) {
        validation.m_vFoldOfGroup = DealFolds(pooled, options);
        vFolds = FoldHeldOuts(pooled, options, validation.m_vFoldOfGroup);
        const size_t iTestNum = pooled.m_vTestLabels.size();
        // Sized before the fits start: they write single elements from several threads, and a
        // vector that grew meanwhile would move under them.
        validation.m_vModelScores.assign(iTestNum, 0.0);
        validation.m_vLengthScores.assign(iTestNum, 0.0);
        validation.m_vCleavageScores.assign(iTestNum, 0.0);
    }
    const std::vector<CHeldOut> vRuns = request.m_bRuns ? RunHeldOuts(pooled, options) : std::vector<CHeldOut>();
    // Fits are numbered final model, folds, runs. With a final model, 5 folds and 3 runs,
    // iFirstFold is 1, iFirstRun is 6 and iFitNum is 9; without a final model the folds start at
    // 0.
    const size_t iFirstFold = request.m_bFinal ? 1 : 0;
    const size_t iFirstRun = iFirstFold + vFolds.size();
    const size_t iFitNum = iFirstRun + vRuns.size();

    // One thread per fit whatever the thread count, so that the figures and the model never depend
    // on it: a tree learner's sums over its rows come out in the same order only on the same threads.
    CTrainOptions fitOptions = options;
    // Both counts are set: ChooseBoostSettings copies m_iThreads over the one in the boost
    // settings, and the latter is what the learner gets. The caller's own count in options still
    // decides how many fits run side by side.
    fitOptions.m_iThreads = 1;
    fitOptions.m_boost.m_iThreads = 1;
    std::unique_ptr<CLearnerRows> pBins;
    // The bins come from the digested peptides even if the models learn from the run's training
    // rows. A logistic model has none, and pBins stays null for it.
    if (options.m_modelType == EModelType::BoostedTrees && pooled.m_testRows.RowNum() > 0) {
        const auto start = std::chrono::steady_clock::now();
        const bool bSample = pooled.m_testRows.RowNum() > kBinSampleRows;
        // The sample is left empty for a small table, and binRows then refers to the table itself,
        // which saves a copy.
        const CFeatureMatrix sample = bSample ? BinSample(pooled.m_testRows) : CFeatureMatrix();
        const CFeatureMatrix& binRows = bSample ? sample : pooled.m_testRows;
        // No fit is running yet, so the bins can use the full thread count.
        pBins = std::make_unique<CLearnerRows>(binRows, nullptr, std::max(options.m_iThreads, 1), options.m_boost.m_iMaxBin);
        if (fnProgress) {
            fnProgress("Found the value bins of " + std::to_string(binRows.RowNum()) + " digested peptides",
                       std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
    // One slot per fit, written by that fit alone. The slot of the final model in vFigures stays
    // at its initial figures, as that model has no held-out rows.
    std::vector<CComparedFigures> vFigures(iFitNum);
    std::vector<CBoostSettings> vSettings(iFitNum);
    std::vector<CHeldOutScorers> vFoldScorers(vFolds.size());
    std::vector<double> vSeconds(iFitNum, 0.0);
    const auto fnCompute = [&](CRowBlock& block) {
        // Blocks hold one fit each, so the first index of the block is the number of the fit.
        const size_t iFit = block.m_iBegin;
        const auto start = std::chrono::steady_clock::now();
        if (iFit < iFirstFold) {
            // The final model may use every group, in its tuning as in its fit, which is why its
            // quality is read from the folds.
            const std::vector<bool> vAll(pooled.m_iGroupNum, true);
            vSettings[iFit] = ChooseBoostSettings(pooled, fitOptions, vAll, options.m_iSeed, pBins.get());
            outcome.m_model = FitModel(pooled, fitOptions, vAll, vSettings[iFit], pBins.get(), &outcome.m_vFinalRows);
        } else if (iFit < iFirstRun) {
            const CHeldOut& fold = vFolds[iFit - iFirstFold];
            vFigures[iFit] =
                EvaluateHeldOut(pooled, fitOptions, fold.m_vAllowed, fold.m_vEvalRows, fold.m_iSeed, pBins.get(),
                                &vSettings[iFit], &validation.m_vModelScores, &validation.m_vLengthScores,
                                &validation.m_vCleavageScores, &vFoldScorers[iFit - iFirstFold]);
        } else {
            const CHeldOut& run = vRuns[iFit - iFirstRun];
            // The score vectors are left out: a held-out run covers test rows the folds score as
            // well, and would overwrite their out-of-fold scores.
            vFigures[iFit] = EvaluateHeldOut(pooled, fitOptions, run.m_vAllowed, run.m_vEvalRows, run.m_iSeed, pBins.get(),
                                             &vSettings[iFit], nullptr, nullptr, nullptr);
        }
        vSeconds[iFit] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // Reports a finished fit from what fnCompute left in its slots. Depth and rounds are named for
    // boosted trees only, since a logistic model does not use them.
    const auto fnDone = [&](CRowBlock& block) {
        const size_t iFit = block.m_iBegin;
        if (!fnProgress) {
            return;
        }
        std::string strWhat = iFit < iFirstFold  ? std::string("Fitted the final model")
                              : iFit < iFirstRun ? "Fitted the " + vFolds[iFit - iFirstFold].m_strName
                                                 : "Fitted the " + vRuns[iFit - iFirstRun].m_strName;
        if (options.m_modelType == EModelType::BoostedTrees) {
            strWhat += " (depth " + std::to_string(vSettings[iFit].m_iMaxDepth) + ", " +
                       std::to_string(vSettings[iFit].m_iRounds) + " rounds)";
        }
        fnProgress(strWhat, vSeconds[iFit]);
    };
    RunOrderedBlocks(iFitNum, 1, std::max(options.m_iThreads, 1), fnCompute, fnDone);
    // Rethrows an error of the work beside. Without such work the future has no state, and calling
    // get on it would be undefined.
    if (beside.valid()) {
        beside.get();
    }
    // The dropped proteins' rows, by the model and the baselines of their fold.
    if (request.m_bFolds) {
        // The dropped rows are counted only here, after the wait above, because the work beside
        // the fits may have been adding them until then.
        const size_t iDroppedNum = pooled.m_vDroppedLabels.size();
        validation.m_vDroppedModelScores.assign(iDroppedNum, 0.0);
        validation.m_vDroppedLengthScores.assign(iDroppedNum, 0.0);
        validation.m_vDroppedCleavageScores.assign(iDroppedNum, 0.0);
        const std::vector<std::vector<size_t>> vDroppedRows =
            DroppedRowsOfFolds(pooled, validation.m_vFoldOfGroup, options.m_iFolds);
        // One block per fold. The rows of different folds do not overlap, so the blocks fill the
        // shared score vectors without a lock.
        RunOrderedBlocks(
            vFolds.size(), 1, std::max(options.m_iThreads, 1),
            [&](CRowBlock& block) {
                ScoreDroppedRows(pooled, vFoldScorers[block.m_iBegin], vDroppedRows[block.m_iBegin], validation);
            },
            [](CRowBlock&) {});
    }

    if (request.m_bFinal) {
        outcome.m_finalSettings = vSettings[0];
    }
    for (size_t k = 0; k < vFolds.size(); ++k) {
        // Fold k is fit iFirstFold + k; the offset skips the final model when there is one.
        validation.m_vFoldFigures.push_back(vFigures[iFirstFold + k]);
        validation.m_vFoldSettings.push_back(vSettings[iFirstFold + k]);
    }
    if (!vFolds.empty()) {
        validation.m_mean = MeanCompared(validation.m_vFoldFigures);
        validation.m_foldSpread = SpreadCompared(validation.m_vFoldFigures);
        // Has to follow the scoring of the dropped rows, whose scores it measures together with
        // those of the test rows.
        OutOfFoldFigures(pooled, validation, options.m_iThreads);
    }
    // The runs come last in the numbering, so the tail of vFigures is theirs, in the order of
    // m_vRunDirectories; it is empty when no run was requested.
    outcome.m_vHeldOutRuns.assign(vFigures.begin() + static_cast<std::ptrdiff_t>(iFirstRun), vFigures.end());
    return outcome;
}

} // namespace

// The folds alone, without final model, held-out runs or progress lines; m_model in the discarded
// outcome was not fitted.
CCrossValidationResult CrossValidate(const CPooledRuns& pooled, const CTrainOptions& options)
{
    CFitRequest request;
    request.m_bFolds = true;
    return RunFits(pooled, options, request, nullptr).m_validation;
}

// One entry per pooled run, in pool order, measured by a model that saw none of that run's protein
// groups.
std::vector<CComparedFigures> LeaveOneRunOut(const CPooledRuns& pooled, const CTrainOptions& options)
{
    CFitRequest request;
    request.m_bRuns = true;
    return RunFits(pooled, options, request, nullptr).m_vHeldOutRuns;
}

// The full training: the final model first, the folds, and the held-out runs if asked for.
// fnBeside is passed on to RunFits, which runs it next to the fits.
CTrainingOutcome TrainAndMeasure(const CPooledRuns& pooled, const CTrainOptions& options, bool bLeaveOneRunOut,
                                 const FitProgressFn& fnProgress, const std::function<void()>& fnBeside)
{
    // A set of one class has nothing to learn, whatever the folds: said before any fold is dealt.
    const bool bRunSet = options.m_trainingSet == ETrainingSet::Run;
    const std::vector<unsigned char>& vLabels = bRunSet ? pooled.m_vTrainLabels : pooled.m_vTestLabels;
    const size_t iPositiveNum = static_cast<size_t>(std::count(vLabels.begin(), vLabels.end(), 1));
    // An empty table has 0 positives and ends here as well, with a message of 0 rows.
    if (iPositiveNum == 0 || iPositiveNum == vLabels.size()) {
        throw CDetectabilityError("The training set (" + std::string(TrainingSetName(options.m_trainingSet)) + ") holds " +
                                  std::to_string(vLabels.size()) + " rows of " + std::to_string(pooled.m_iGroupNum) +
                                  " protein groups, " + (iPositiveNum == 0 ? "none" : "all") + " of them " +
                                  (bRunSet ? "detected" : "identified") + "; a model needs peptides of both classes.");
    }
    CFitRequest request;
    request.m_bFinal = true;
    request.m_bFolds = true;
    request.m_bRuns = bLeaveOneRunOut;
    return RunFits(pooled, options, request, fnProgress, fnBeside);
}

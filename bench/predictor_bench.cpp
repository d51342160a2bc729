// Prediction speed of the cleavage site predictor: one call for all samples, as the run makes it.
// The target is one million samples in under one second, from the dense 168 x N matrix (1.3 GB of
// one-hot values at a million) and from the sparse form the run passes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "cleavage/CleavageFeatureMatrix.h"
#include "results/CleavageModelFile.h"
#include "cleavage/predictor/SitePredictor.h"
#include "common/Error.h"
#include "tests/reference/DenseCleavage.h"

namespace {

// A predictor of random weights, read back from the model file it was written to.
CSitePredictor MakeRandomPredictor()
{
    std::mt19937 engine(3);
    std::uniform_real_distribution<double> weight(-2.0, 2.0);
    CCleavageModel model;
    for (double& d : model.m_vWeights) {
        d = weight(engine);
    }
    model.m_dBias = 0.3;
    const std::string strPath =
        (std::filesystem::temp_directory_path() / ("predictor_bench_" + std::to_string(::getpid()) + ".mat")).string();
    try {
        WriteCleavageModel(strPath, model);
        CSitePredictor predictor = CSitePredictor::FromFile(strPath);
        std::filesystem::remove(strPath);
        return predictor;
    } catch (const CError& error) {
        std::fprintf(stderr, "model: %s\n", error.what());
        std::exit(1);
    }
}

// Made once for every benchmark.
const CSitePredictor& RandomPredictor()
{
    static const CSitePredictor s_predictor = MakeRandomPredictor();
    return s_predictor;
}

// Random sites: one letter per block, as the nine-mer encoding gives them.
std::vector<double> RandomSites(size_t iSamples)
{
    std::vector<double> vFeatures(iSamples * kSiteFeatureNum, 0.0);
    std::mt19937 engine(5);
    for (size_t k = 0; k < iSamples; ++k) {
        for (int b = 0; b < 8; ++b) {
            vFeatures[k * kSiteFeatureNum + 21 * b + engine() % 21] = 1.0;
        }
    }
    return vFeatures;
}

void BM_PredictSites(benchmark::State& state)
{
    const CSitePredictor& predictor = RandomPredictor();
    const size_t iSamples = static_cast<size_t>(state.range(0));
    const std::vector<double> vFeatures = RandomSites(iSamples);
    std::vector<double> vProbabilities(iSamples);
    std::string strReason;
    for (auto _ : state) {
        if (!PredictSiteProbabilities(predictor, vFeatures.data(), iSamples, vProbabilities.data(), strReason)) {
            state.SkipWithError(strReason.c_str());
            break;
        }
        benchmark::DoNotOptimize(vProbabilities.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(iSamples));
}

// The same sites in the sparse form the run passes (the letter of each block): 8 bytes a site.
void BM_PredictSparseSites(benchmark::State& state)
{
    const CSitePredictor& predictor = RandomPredictor();
    const size_t iSamples = static_cast<size_t>(state.range(0));
    CCleavageFeatureMatrix matrix;
    matrix.m_vSamples.resize(iSamples);
    std::mt19937 engine(5);
    for (CNineMerCode& code : matrix.m_vSamples) {
        for (std::uint8_t& iLetter : code) {
            iLetter = static_cast<std::uint8_t>(engine() % 21);
        }
    }
    std::vector<double> vProbabilities(iSamples);
    for (auto _ : state) {
        try {
            predictor.Predict(matrix, vProbabilities.data());
        } catch (const CError& error) {
            state.SkipWithError(error.what());
            break;
        }
        benchmark::DoNotOptimize(vProbabilities.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(iSamples));
}

} // namespace

BENCHMARK(BM_PredictSites)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PredictSparseSites)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

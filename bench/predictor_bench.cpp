// Prediction speed of the cleavage site predictor: one call for all samples, as the run makes it.
// The target is one million samples (1.3 GB of one-hot values) in under one second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "cleavage/predictor/CleavageModelFile.h"
#include "cleavage/predictor/SitePredictor.h"

namespace {

void LoadRandomModel()
{
    static bool s_bLoaded = false;
    if (s_bLoaded) {
        return;
    }
    std::mt19937 engine(3);
    std::uniform_real_distribution<double> weight(-2.0, 2.0);
    CCleavageModel model;
    for (double& d : model.m_vWeights) {
        d = weight(engine);
    }
    model.m_dBias = 0.3;
    const std::string strPath =
        (std::filesystem::temp_directory_path() / ("predictor_bench_" + std::to_string(::getpid()) + ".mat")).string();
    std::string strReason;
    if (!WriteCleavageModel(strPath, model, strReason) || !InitializeSitePredictorFromFile(strPath, strReason)) {
        std::fprintf(stderr, "model: %s\n", strReason.c_str());
        std::exit(1);
    }
    std::filesystem::remove(strPath);
    s_bLoaded = true;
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
    LoadRandomModel();
    const size_t iSamples = static_cast<size_t>(state.range(0));
    const std::vector<double> vFeatures = RandomSites(iSamples);
    std::vector<double> vProbabilities(iSamples);
    std::string strReason;
    for (auto _ : state) {
        if (!PredictSiteProbabilities(vFeatures.data(), iSamples, vProbabilities.data(), strReason)) {
            state.SkipWithError(strReason.c_str());
            break;
        }
        benchmark::DoNotOptimize(vProbabilities.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(iSamples));
}

} // namespace

BENCHMARK(BM_PredictSites)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

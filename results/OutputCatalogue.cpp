/*
 * Maps a file identifier to its name, phase and creation policy through one constant table. A name
 * or a path is obtained by finding the entry first, so both come from the same row. The table
 * consists of constants and is not changed here, so the lookups keep no state and may be called in
 * any order.
 */
#include "results/OutputCatalogue.h"

#include "common/Path.h"

namespace {
using E = EOutputFile;
using P = ERunPhase;
using C = ECannotCreate;
} // namespace

// Rows are found by their identifier, not by position: EOutputFile has Randoms before
// HighDetectedPeptides and the table has it after, so the enum value must not serve as an index.
const COutputFileEntry g_aOutputFiles[] = {
    {E::Log, "Log.txt", P::StartUp, C::NoLog},
    {E::MissingProteins, "MissingProteins.txt", P::Input, C::Silent},
    {E::IdentProteinsWithoutSeq, "IdentProteinsWithoutSeq.txt", P::Input, C::Fatal},
    {E::AllIdentProteins, "AllIdentProteins.txt", P::Input, C::Fatal},
    {E::RemainIdentProteins, "RemainIdentProteins.txt", P::Input, C::Fatal},
    {E::FilteredProteins, "FilteredProteins.txt", P::Input, C::Fatal},
    {E::IdentifiedProteins, "IdentifiedProteins.fasta", P::Input, C::Reported},
    {E::IdentifiedPeptides, "IdentifiedPeptides.txt", P::Input, C::Fatal},
    {E::AllLikelyCleavageSites, "AllLikelyCleavageSites.txt", P::Cleavage, C::Fatal},
    {E::McSites, "mcsites.txt", P::Cleavage, C::Reported},
    {E::McSitesMidR, "McSitesMidR.txt", P::Cleavage, C::Reported},
    {E::McSitesMidK, "McSitesMidK.txt", P::Cleavage, C::Reported},
    {E::NMcSites, "nmcsites.txt", P::Cleavage, C::Reported},
    {E::NMcSitesMidR, "NMcSitesMidR.txt", P::Cleavage, C::Reported},
    {E::NMcSitesMidK, "NMcSitesMidK.txt", P::Cleavage, C::Reported},
    {E::CleavageTrainSet, "CCleavagePredictorTrainXY.txt", P::Cleavage, C::Fatal},
    {E::CleavageTestSet, "CleavageTestSet.txt", P::Cleavage, C::Reported},
    {E::AllPepCleavagePros, "AllPepCleavageProsUsedInDetectModel.txt", P::Cleavage, C::Fatal},
    {E::HighDetectedPeptides, "HighDetectedPeptides0.txt", P::Detectability, C::Fatal},
    {E::Randoms, "Randoms.txt", P::Detectability, C::Silent},
    {E::LowDetectedPeptides, "LowDetectedPeptides0.txt", P::Detectability, C::Fatal},
    {E::PeptidesInTrainSet, "PeptidesInTrainSet.txt", P::Detectability, C::Reported},
    {E::PeptidesInTrainSetPeptideSieve, "PeptidesInTrainSet_PeptideSieve.txt", P::Detectability, C::Reported},
    {E::DetectabilityTrainData, "DetectabilityTrainData.txt", P::Detectability, C::Reported},
    {E::DetectTestForAllPeptides, "DetectTestForAllPeptides.txt", P::Detectability, C::Reported},
    {E::DetectabilityFeatureNames, "DetectabilityFeatureNames.txt", P::Detectability, C::Reported},
};
// Computed here because the header declares the array without a size, so other sources cannot
// apply sizeof to it. A new row is counted by itself.
const int g_iOutputFileNum = static_cast<int>(sizeof(g_aOutputFiles) / sizeof(g_aOutputFiles[0]));

const COutputFileEntry& OutputFileEntry(EOutputFile eFile)
{
    // A linear search is enough for 26 rows. The reference points into the table and stays valid
    // while the program runs.
    for (const COutputFileEntry& entry : g_aOutputFiles) {
        if (entry.m_eFile == eFile) {
            return entry;
        }
    }
    return g_aOutputFiles[0]; // unreachable: every file has its entry (checked by the tests)
}

const char* OutputFileName(EOutputFile eFile)
{
    return OutputFileEntry(eFile).m_pName;
}

std::string OutputPath(const std::string& strResultPath, EOutputFile eFile)
{
    // The separator is made a std::string first, since two plain character pointers cannot be
    // added.
    return JoinPath(strResultPath, std::string("\\") + OutputFileEntry(eFile).m_pName);
}

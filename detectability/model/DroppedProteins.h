#pragma once
// The identified proteins a run's abundance filter dropped. A run keeps, of the identified proteins
// with a sequence, those in the upper halves by spectral count and by sequence coverage; only their
// peptides make the run's detectability test set. A user of the model ranks the peptides of any
// protein, mostly of less abundant ones, so the trainer measures the model on the dropped proteins
// too: digested with the run's rules, their 588 values computed with the run's feature code and
// cleavage model, labelled identified or not by the run's peptide table.
#include <cstddef>
#include <string>
#include <vector>

#include "common/RunReporter.h"

#include "results/DetectabilityTableReader.h"
#include "settings/BasicParameters.h"

class CPeptide;
class CProtein;

class CDroppedProteinRows {
public:
    CFeatureMatrix m_rows;
    std::vector<unsigned char> m_vLabels;
    std::vector<std::string> m_vPeptides;
    std::vector<std::string> m_vProteins;
};

// The run's working directory and inputs, as its run summary (RunSummary.json in the result directory)
// records them: the paths it names are relative to the directory the run started in, which is the
// result directory less the run's own OrvanResultPath.
class CRunInputs {
public:
    std::string m_strIdentificationDirectory;
    std::string m_strFasta;
    std::string m_strIdentifierRule;
    bool m_bRemoveContaminants = false;
    std::string m_strContaminantPrefix;
    std::string m_strCleavageModel;
    std::string m_strAAIndex;
};

// Reads the run summary of strResultDirectory; throws CDetectabilityError naming what is missing.
CRunInputs ReadRunInputs(const std::string& strResultDirectory);

// The settings of the run's own first steps (reading its peptide table and FASTA) from its recorded
// inputs, digesting to peptide lengths [iMinLength, iMaxLength]; throws CDetectabilityError.
CBasicParameters RunBasicParameters(const CRunInputs& inputs, int iMinLength, int iMaxLength);

// The directory a run started in, from the path of its result directory and the result path its
// summary records (relative to that start): "out/r1/result" and "result" give "out/r1". An absolute
// or unmatched result path gives the current directory ("").
std::string RunStartDirectory(const std::string& strResultDirectory, const std::string& strRecordedResultPath);

// The most dropped proteins measured per run. A human-scale run drops some ten thousand identified
// proteins, whose rows would cost more time than the run's own test set and keep the training with its
// cross-validation from staying within twice the run's time; a thousand proteins give the top-k
// figures to about 0.015 (the standard error of a hit rate near 0.4).
constexpr std::size_t kMaxDroppedProteins = 1000;

// Keeps iMaxProteins of the proteins spread evenly over the list (every k-th, in their order), or
// all of them when there are not more (or iMaxProteins is 0).
void SpreadSample(std::vector<CProtein>& vProteins, std::size_t iMaxProteins);

// Every digested peptide of the dropped proteins (at most kMaxDroppedProteins of them, SpreadSample) within the peptide
// lengths [iMinLength, iMaxLength] (a sequence two dropped proteins share is kept once, for the first); throws
// CDetectabilityError. The reused run stages' console and log text is dropped; their standard-error notes and
// error lines go to the reporter's standard error.
CDroppedProteinRows LoadDroppedProteinRows(const std::string& strResultDirectory, int iMinLength, int iMaxLength,
                                           int iThreads, CRunReporter& reporter);

#pragma once
// The peptide feature calculator: 587 sequence features of a peptide and of its extended sequence
// (the peptide with up to 15 residues of its protein on each side), the inputs of the detectability
// model. It holds a few built-in amino-acid constants and the 544 amino-acid indices of "aaindex.ini".
#include <array>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "features/AminoAcidTables.h"
#include "features/ResidueProfile.h"

class CRunReporter;

class CFeatureCalculator {
public:
    static constexpr int kFeatureNum = 587;
    static constexpr int kAAIndexNum = kAminoAcidIndexRows; // rows of the index table
    static constexpr int kResidueNum = kStandardResidueNum; // columns: "ACDEFGHIKLMNPQRSTVWY"

    // Positions (0-based) of the feature groups inside the vector.
    static constexpr int kPosComposition = 3;
    static constexpr int kPosAAIndexMeans = 23;
    static constexpr int kPosNetCharge = 567;
    static constexpr int kPosFlexibility = 578;
    static constexpr int kPosHydrophobicMoments = 579;
    static constexpr int kPosProfileProbability = 582;
    static constexpr int kPosLinearProfileScores = 583;

    // Built-in constants, then "aaindex.ini" read from the working directory. A missing or malformed
    // file ends the run (status 1); what is wrong with a malformed one goes to the reporter first.
    explicit CFeatureCalculator(CRunReporter& reporter);
    // The same with another index file (tests, tools); the messages name that file.
    CFeatureCalculator(const std::string& strAAIndexFile, CRunReporter& reporter);
    // Built-in constants and an empty index table, for code that loads the table from a stream itself.
    struct CWithoutIndexFile {};
    explicit CFeatureCalculator(CWithoutIndexFile);

    // Reads m_strAAIndexFile into the index table; returns only when it succeeded. The fault of a
    // malformed file, with the file's name, is a diagnostic of the reporter before the error is thrown.
    void ReadAAIndexFile(CRunReporter& reporter);
    // Reads an index table from a stream (a header line, then one index per line). Returns false with
    // a description of the fault in strError (the table is then incomplete); never ends the process.
    bool ReadAAIndexStream(std::istream& is, std::string& strError);

    // The 587 features of a peptide into pOut[0..586] (peptide features from strPeptide, window and
    // profile features from strExtendedSeq; "NULL" as extended sequence is featurised as the residues
    // N, U, L, L), with no allocation once the thread has seen a sequence as long as these. Every sum
    // keeps the order of the plain definition of its feature, so the values are those of the
    // feature-by-feature reference operations (tests/reference) bit for bit.
    void CalculatePeptideFeatures(const std::string& strPeptide, const std::string& strExtendedSeq, double* pOut) const;
    // The vector is built twice: with the lanes of any x86-64 processor and, where the processor has
    // AVX2, with twice as many; the call above takes the widest the processor runs. Both give the
    // same values bit for bit; Narrow asks for the first whatever the processor (tests compare them).
    enum class ELanes { Widest, Narrow };
    void CalculatePeptideFeatures(const std::string& strPeptide, const std::string& strExtendedSeq, double* pOut,
                                  ELanes eLanes) const;

    // Built-in constants.
    double m_dPi = 0.0;
    double m_dWaterMass = 0.0;
    double m_dResidueMass[kResidueNum] = {};
    double m_dPKaNTerm = 0.0;
    double m_dPKaCTerm = 0.0;
    double m_dPKaK = 0.0;
    double m_dPKaR = 0.0;
    double m_dPKaH = 0.0;
    double m_dPKaD = 0.0;
    double m_dPKaE = 0.0;
    double m_dPKaC = 0.0;
    double m_dPKaY = 0.0;

    // The index table: row r is the r-th index of the file, column j the residue at position j of
    // "ACDEFGHIKLMNPQRSTVWY". A cell the file gave as "NA" (or did not give) holds 0 and flag 0.
    std::string m_strAAIndexFile;
    // The identifier (first field) of each index row read, in row order: the accession of the index.
    std::vector<std::string> m_vAAIndexIds;
    double m_dAAIndex[kAAIndexNum][kResidueNum] = {};
    unsigned char m_bAAIndexAvailable[kAAIndexNum][kResidueNum] = {};

private:
    void SetBuiltInConstants();
    // Rebuilds the lookup tables that the fast feature path reads (after the index table changed).
    void PrepareFastTables();

    // One part of the vector each; every sum keeps the order of the reference operations. TLanes is
    // the vector of doubles that blocks of independent sums advance in (see FastFeatures.cpp).
    template <class TLanes>
    void CalculateAll(std::string_view strPeptide, std::string_view strExtendedSeq, double* pOut) const;
    // The same built for processors with AVX2.
    void CalculateAllWide(std::string_view strPeptide, std::string_view strExtendedSeq, double* pOut) const;
    template <class TLanes> void CalculateSequenceFeatures(std::string_view strPeptide, double* pOut) const;
    template <class TLanes> void CalculateContextFeatures(std::string_view strSequence, double* pOut) const;
    template <class TLanes> void CalculateMomentsFast(std::string_view strSequence, double* pOut) const;
    template <class TLanes> double CalculateProfileProbabilityFast(std::string_view strSequence) const;
    template <class TLanes> void CalculateLinearProfileScoresFast(std::string_view strSequence, double* pOut) const;
    template <class TLanes>
    void AccumulateAAIndexMeans(const int* piResidues, int iResidueNum, const double* pdDivisor, double* pdMeans) const;

    // Index table by residue: m_vAAIndexByResidue[a * kAAIndexNum + r] is row r's value for residue a
    // (0 where not available); the rows that lack a value for some residue.
    std::vector<double> m_vAAIndexByResidue;
    std::vector<int> m_vAAIndexRowsWithGaps;
    // Net charge contribution of each character at pH 7.0 and the charge of the two termini.
    double m_dChargeAtPH7[256] = {};
    double m_dTerminalChargeAtPH7 = 0.0;
    // sin(k * theta) and cos(k * theta) of the three moment angles, for k below kMomentTableSize.
    static constexpr int kMomentTableSize = 512;
    std::vector<double> m_vMomentSin;
    std::vector<double> m_vMomentCos;
};

#pragma once
// Residue profiles: every position of a sequence described by its neighbourhood (local composition,
// mean flexibility and composition entropy), and the window smoothing they are built with.
#include <array>
#include <string>
#include <vector>

constexpr int kProfileColumns = 22;
constexpr int kProfileFlexibilityColumn = 20;
constexpr int kProfileEntropyColumn = 21;
using CProfileRow = std::array<double, kProfileColumns>;

// Causal filter with zero initial state: y[i] = sum over j = 0 .. min(i, L - 1) of b[j] * x[i - j],
// summed with j ascending.
std::vector<double> FilterSeries(const std::vector<double>& vB, const std::vector<double>& vX);

// Centred moving average over positions k - (L - 1) .. k + (L - 1), clipped at the ends: the filter
// (0.5, 1, ..., 1) run forwards and backwards, normalized by its response to a series of ones.
std::vector<double> SmoothSymmetric(const std::vector<double>& vX, int iL);

// Mean over positions i - 2 .. i + 2, clipped at the ends.
std::vector<double> MovingAverage5(const std::vector<double>& vX);
void MovingAverage5(const double* pdX, int iN, double* pdM);

// One row per position: columns 0-19 the fraction of each residue ("ACDEFGHIKLMNPQRSTVWY") in the
// window of filter length L around it, column 20 the window's mean flexibility, column 21 the entropy
// in bits of columns 0-19. A non-standard character counts in the window size only.
std::vector<CProfileRow> BuildResidueProfile(const std::string& strSequence, int iL);

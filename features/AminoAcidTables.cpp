#include "features/AminoAcidTables.h"

// In residue order A, C, D, E, F, G, H, I, K, L, M, N, P, Q, R, S, T, V, W, Y.
const double kAverageResidueMass[kStandardResidueNum] = {71.0788,  103.1388, 115.0886, 129.1155, 147.1766, 57.0519, 137.1411,
                                                         113.1594, 128.1741, 113.1594, 131.1926, 114.104,  97.1167, 128.1307,
                                                         156.1875, 87.0782,  101.1051, 99.1326,  186.2132, 163.176};

const double FlexibilityScale[kFlexibilityScaleNum] = {0.984,  0.906, 1.068, 1.094, 0.915, 1.031, 0.95,  0.927, 1.102, 0.935,
                                                       0.952,  1.048, 1.049, 1.037, 1.008, 1.046, 0.997, 0.931, 0.904, 0.929,
                                                       0.9906, // X
                                                       1.068,  // B
                                                       1.094}; // Z

const double HydrophobicityScale[kStandardResidueNum] = {0.25, 0.04,  -0.72, -0.62, 0.61,  0.16,  -0.4,  0.73, -1.1, 0.53,
                                                         0.26, -0.64, -0.07, -0.69, -1.76, -0.26, -0.18, 0.54, 0.37, 0.02};

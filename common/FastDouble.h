#pragma once
// Fast %.6g output for the feature rows of the detectability data sets, which hold hundreds of
// millions of numbers at human scale.

// Writes d at p exactly as WriteDouble (common/Number.h) does and returns the end of the text; the
// caller guarantees kMaxNumberChars bytes of room. Finite values of ordinary magnitude are rounded
// to six significant digits with plain double arithmetic; a value whose seventh digit onwards lies
// too close to a half for that arithmetic to decide the rounding, and every other value (zero, NaN,
// infinities, very small or large magnitudes) is handed to WriteDouble.
char* WriteDoubleFast(char* p, double d);

// RoundAsWritten (common/Number.h) by the same arithmetic: the value that reading back the text of
// WriteDoubleFast gives, without writing it.
double RoundAsWrittenFast(double d);

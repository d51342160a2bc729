#pragma once
// Number output: doubles as printf("%.6g") writes them, integers in plain decimal.
#include <string>

// Largest text one double or integer can take in the formats below.
constexpr int kMaxNumberChars = 32;

// Writes d in %.6g form at p ("nan" for any NaN, "inf", "-inf") and returns the end of the text.
// The caller guarantees kMaxNumberChars bytes of room.
char* WriteDouble(char* p, double d);
char* WriteInt(char* p, long long i);

void AppendDouble(std::string& strOut, double d);
void AppendInt(std::string& strOut, long long i);
std::string FormatDouble(double d);

// The double that reading back the text of WriteDouble(d) gives: d rounded to six significant
// digits (NaN and infinities unchanged). A model learnt from written tables must be served its
// values rounded so.
double RoundAsWritten(double d);

// "%d" and "%f" texts, as the run log builds its lines.
std::string IntToString(int i);
std::string DoubleToString(double d);

#pragma once
#include <string_view>

// Mean weighted window flexibility of a sequence (nine-residue window, clipped at the ends).
double WindowFlexibility(std::string_view strSequence);

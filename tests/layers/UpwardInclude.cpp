// Compiled as a source of input/: the digestion belongs to the cleavage stage above it.
#include "cleavage/Digestion.h"

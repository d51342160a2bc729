// Compiled as a source of cleavage/: of results/, above it, only the two headers it is allowed still
// are in sight; the writers of the cleavage files are not.
#include "results/CleavageFiles.h"

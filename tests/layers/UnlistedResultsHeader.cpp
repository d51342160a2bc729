// Compiled as a source of input/: of results/, above it, only the two headers it is allowed still are
// in sight; the detectability tables' reader is not.
#include "results/RunTables.h"

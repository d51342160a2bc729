// Compiled as a source of report/: the assay rules are a layer beside it, which it does not use.
#include "assay/AssayRules.h"

// Compiled as a source of input/: its own headers, those of the layers below it and the two headers of
// results/ it is still allowed all compile.
#include "common/Error.h"
#include "input/Records.h"
#include "results/OutputCatalogue.h"
#include "results/RunLogLines.h"
#include "settings/BasicParameters.h"

int LayerProbeCompiled()
{
    return 1;
}

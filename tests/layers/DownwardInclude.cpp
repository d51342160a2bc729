// Compiled as a source of cleavage/: its own headers, those of the layers below it and the two headers
// of results/ it is still allowed all compile.
#include "cleavage/Digestion.h"
#include "common/Error.h"
#include "input/Records.h"
#include "results/CleavageModelFile.h"
#include "results/OutputCatalogue.h"
#include "settings/BasicParameters.h"

int LayerProbeCompiled()
{
    return 1;
}

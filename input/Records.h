#pragma once
// The two records that carry the data of a run, for the few units that work on both: a protein
// (input/Protein.h) and a peptide (input/Peptide.h). A unit that works on one of them includes that
// record's own header, so that a change to the other does not rebuild it.
#include "input/Peptide.h"
#include "input/Protein.h"

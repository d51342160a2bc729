#!/bin/sh
# The README's quick start, run as written from a clean temporary directory: the commands of its
# marked block, with the built programs on PATH, the checkout's data folder as ORVAN_DATA, and the
# bundled example's FASTA and identification folder as my.fasta and ident/. It must end with a ranked
# list of at most five peptides per protein. Skips (status 77) when the build has no programs.
# Arguments: the directory of the built programs and the source directory.
set -eu
BIN="$1"
SOURCE="$2"
for PROGRAM in ConstructOrvanSeparateTrainSet TrainDetectabilityModel PredictDetectability; do
    if [ ! -x "$BIN/$PROGRAM" ]; then
        echo "skipped: $BIN/$PROGRAM is not built"
        exit 77
    fi
done
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cp "$SOURCE/examples/cptac-yeast-ups/yeast-and-ups.fasta" "$WORK/my.fasta"
cp -R "$SOURCE/examples/cptac-yeast-ups/identification" "$WORK/ident"
awk '/^<!-- quick-start/ { inside = 1; next }
     /^<!-- \/quick-start/ { inside = 0 }
     inside && /^```sh$/ { code = 1; next }
     inside && /^```$/ { code = 0; next }
     inside && code' "$SOURCE/README.md" > "$WORK/quick-start.sh"
if ! grep -q '^PredictDetectability ' "$WORK/quick-start.sh"; then
    echo "the README has no quick-start block ending in PredictDetectability"
    exit 1
fi
if ! (cd "$WORK" && PATH="$BIN:$PATH" ORVAN_DATA="$SOURCE/data" sh -eu quick-start.sh > run.out 2> run.err); then
    echo "the quick start failed:"
    tail -n 20 "$WORK/run.err"
    exit 1
fi
# The shipped model is the documented route: no warning that it comes from another training set.
if grep -q 'another training set' "$WORK/run.err"; then
    echo "the default cleavage model was reported as another run's model"
    exit 1
fi
HEADER="$(printf 'Protein\tPeptide\tStart\tEnd\tCleavageProbability\tScore\tRank\tProbability')"
if [ "$(head -n 1 "$WORK/peptides.tsv")" != "$HEADER" ]; then
    echo "peptides.tsv does not start with the table's header"
    exit 1
fi
# At least one ranked peptide; ranks 1 to 5 only, at most five rows per protein, each protein's
# ranks counting up from 1 in the order of the rows.
awk -F '\t' 'NR > 1 {
        rows++
        if ($7 < 1 || $7 > 5) { print "rank out of 1..5: " $0; bad = 1 }
        if ($7 != ++seen[$1]) { print "ranks of " $1 " do not count up from 1"; bad = 1 }
        # The probability is a probability, and a better rank never has a lower one.
        if ($8 < 0 || $8 > 1) { print "probability out of 0..1: " $0; bad = 1 }
        if ($7 > 1 && $8 > last[$1]) { print "probability rises with the rank: " $0; bad = 1 }
        last[$1] = $8
    }
    END { if (rows == 0) { print "no ranked peptide"; bad = 1 } exit bad }' "$WORK/peptides.tsv"

#!/bin/sh
# The README's quick start, run as written: the build is installed into ~/.local of a temporary home,
# the programs are found through PATH only, and each engine's line of the README, followed by the
# commands every engine shares, runs in a folder holding that engine's real table and the FASTA file
# it searched, under the names the README uses. Each must end with a Skyline transition list.
# Skips (status 77) when the build has no programs or the real data sets are not there
# (ORVAN_REAL_DATA, else ../shared/data/real beside the checkout).
# Arguments: the build directory and the source directory.
set -eu
BUILD="$1"
SOURCE="$2"
DATA="${ORVAN_REAL_DATA:-$SOURCE/../shared/data/real}"
if [ ! -x "$BUILD/DesignAssayPanel" ]; then
    echo "skipped: $BUILD/DesignAssayPanel is not built"
    exit 77
fi
if [ ! -f "$DATA/fragpipe-iprg2016-prest/psm.tsv" ] || [ ! -f "$DATA/diann-yeast-rpackage/diann_report.tsv" ]; then
    echo "skipped: the real FragPipe and DIA-NN sets are not in $DATA"
    exit 77
fi
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export HOME="$WORK/home"
cmake --install "$BUILD" --prefix "$HOME/.local" > /dev/null
export PATH="$HOME/.local/bin:$PATH"
unset ORVAN_DATA || true

# The code block after the README's line "<!-- quick-start NAME ... -->".
block() {
    awk -v name="$1" '$0 ~ "^<!-- quick-start " name "[ :]" || $0 == "<!-- quick-start " name " -->" { found = 1; next }
        found && /^```sh$/ { code = 1; next }
        code && /^```$/ { exit }
        code' "$SOURCE/README.md"
}
block common > "$WORK/common.sh"
COMMANDS=$(grep -c . "$WORK/common.sh")
FAILED=0
for ENGINE in fragpipe diann; do
    DIR="$WORK/$ENGINE"
    mkdir -p "$DIR"
    case "$ENGINE" in
        fragpipe)
            cp "$DATA/fragpipe-iprg2016-prest/psm.tsv" "$DIR/psm.tsv"
            cp "$DATA/fragpipe-iprg2016-prest/iprg2016_with_labels.fasta" "$DIR/db.fasta" ;;
        diann)
            cp "$DATA/diann-yeast-rpackage/diann_report.tsv" "$DIR/report.tsv"
            cp "$DATA/cptac-yeast-ups/2020_01_31_proteome_S_cerevisae.fasta" "$DIR/db.fasta" ;;
    esac
    block "$ENGINE" > "$DIR/quick-start.sh"
    if [ "$(grep -c . "$DIR/quick-start.sh")" -ne 1 ] || ! grep -q "ImportIdentification --engine $ENGINE " "$DIR/quick-start.sh"; then
        echo "the README has no one-line quick-start block for $ENGINE"; FAILED=1; continue
    fi
    cat "$WORK/common.sh" >> "$DIR/quick-start.sh"
    # At most six commands from the engine's results to the transition list.
    if [ $((COMMANDS + 1)) -gt 6 ] || ! tail -n 1 "$DIR/quick-start.sh" | grep -q '^DesignAssayPanel '; then
        echo "the quick start is not at most six commands ending in DesignAssayPanel"; FAILED=1; continue
    fi
    if ! (cd "$DIR" && sh -eu quick-start.sh > run.out 2> run.err); then
        echo "the $ENGINE quick start failed:"; tail -n 20 "$DIR/run.err"; FAILED=1; continue
    fi
    # The shipped model is the documented route: no warning that it comes from another training set.
    if grep -q 'another training set' "$DIR/run.err"; then
        echo "$ENGINE: the default cleavage model was reported as another run's model"; FAILED=1
    fi
    # Skyline's columns first (the list may carry more after them, such as the label type).
    SKYLINE="Protein Name,Peptide Modified Sequence,Precursor Charge,Precursor Mz,Product Mz,Product Charge,Fragment Ion"
    if [ "$(head -n 1 "$DIR/panel/AssayTransitions.csv" | cut -d , -f 1-7)" != "$SKYLINE" ]; then
        echo "$ENGINE: panel/AssayTransitions.csv does not start with Skyline's columns"; FAILED=1; continue
    fi
    # Every transition: a positive precursor and product charge and m/z, a b or y ion.
    awk -F ',' 'NR > 1 {
            rows++
            if ($3 !~ /^[1-9]$/ || $6 !~ /^[1-9]$/ || $7 !~ /^[by][0-9]+$/ || $4 <= 0 || $5 <= 0) { print "odd transition: " $0; bad = 1 }
        }
        END { if (rows == 0) { print "no transition"; bad = 1 } exit bad }' "$DIR/panel/AssayTransitions.csv" || FAILED=1
    # Every panel peptide has its transitions, and the list names no other (modifications aside).
    awk -F '\t' '!/^#/ && !/^Protein\t/ { print $2 }' "$DIR/panel/AssayPanel.tsv" | sort -u > "$DIR/panel.peptides"
    cut -d , -f 2 "$DIR/panel/AssayTransitions.csv" | sed 1d | sed 's/\[[^]]*\]//g' | sort -u > "$DIR/transition.peptides"
    if [ ! -s "$DIR/panel.peptides" ] || ! cmp -s "$DIR/panel.peptides" "$DIR/transition.peptides"; then
        echo "$ENGINE: the transition list does not hold the panel's peptides"; FAILED=1
    fi
    # The README's ranked list without the assay rules, from the same install and the same model.
    if ! (cd "$DIR" && PredictDetectability --model result/DetectabilityModel.json --fasta db.fasta --rule "$(sed -n "s/^RULE='\\(.*\\)'; .*/\\1/p" quick-start.sh)" \
            --cleavage-model result/CleavageModel.mat --top 5 --output peptides.tsv 2> predict.err); then
        echo "$ENGINE: PredictDetectability failed:"; tail -n 5 "$DIR/predict.err"; FAILED=1; continue
    fi
    HEADER="$(printf 'Protein\tPeptide\tStart\tEnd\tCleavageProbability\tScore\tRank\tProbability')"
    if [ "$(head -n 1 "$DIR/peptides.tsv")" != "$HEADER" ]; then
        echo "$ENGINE: peptides.tsv does not start with the table's header"; FAILED=1; continue
    fi
    # Ranks 1 to 5 only, each protein's ranks counting up from 1 in the order of the rows.
    awk -F '\t' 'NR > 1 {
            rows++
            if ($7 < 1 || $7 > 5) { print "rank out of 1..5: " $0; bad = 1 }
            if ($7 != ++seen[$1]) { print "ranks of " $1 " do not count up from 1"; bad = 1 }
            # The probability is a probability, and a better rank never has a lower one.
            if ($8 < 0 || $8 > 1) { print "probability out of 0..1: " $0; bad = 1 }
            if ($7 > 1 && $8 > last[$1]) { print "probability rises with the rank: " $0; bad = 1 }
            last[$1] = $8
        }
        END { if (rows == 0) { print "no ranked peptide"; bad = 1 } exit bad }' "$DIR/peptides.tsv" || FAILED=1
done
exit $FAILED

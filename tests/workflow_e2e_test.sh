#!/bin/sh
# The Snakemake workflow on two small runs (two spike-in levels split from the bundled example, named
# by a sample sheet): both passes of each run, the per-fold and pooled models, the panel, the QC
# report, the figures; then a second call finds nothing to do.
# Arguments: the build directory (the programs) and the source directory.
set -eu
BUILD="$1"
SOURCE="$2"
if ! command -v snakemake > /dev/null 2>&1; then
    echo "snakemake is not installed (scripts/install-deps installs it)"; exit 1
fi
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
printf 'run\tengine\tinputs\tfasta\trule\texperiment\tlevel\n' > "$WORK/runs.tsv"
for RUN in 6A 6E; do
    printf '%s\tmaxquant\t%s\t%s\tnone\tCPTAC Study 6\t%s\n' "$RUN" "$SOURCE/examples/cptac-yeast-ups/identification" \
        "$SOURCE/examples/cptac-yeast-ups/yeast-and-ups.fasta" "$RUN" >> "$WORK/runs.tsv"
done
cat > "$WORK/config.yaml" <<CONFIG
samples: $WORK/runs.tsv
output: $WORK/out
bin_dir: $BUILD
defaults:
  MinLeft: 2
  MinRight: 2
  MaxMiss: 0
  MinMiss: 2
  MaxLeft: 0
  MaxRight: 0
cleavage_training: {folds: 3}
detectability_training: {folds: 3, no-tune: true, rounds: 30}
CONFIG
cd "$WORK"
snakemake -s "$SOURCE/workflow/Snakefile" --configfile config.yaml --cores 2 --quiet > run.log 2>&1 || {
    cat run.log; exit 1; }
FAIL=0
check() { [ -s "$1" ] || { echo "missing or empty: $1"; FAIL=1; }; }
for RUN in 6A 6E; do
    check "out/runs/$RUN/first/result/CCleavagePredictorTrainXY.txt"
    check "out/runs/$RUN/second/result/DetectTestForAllPeptides.txt"
    check "out/runs/$RUN/detectability/DetectabilityModelMetrics.json"
    grep -q '"status": "completed"' "out/runs/$RUN/second/result/RunSummary.json" || {
        echo "the second pass of $RUN did not complete"; FAIL=1; }
done
check out/pooled/cleavage/CleavageModel.mat
# Each run's second pass uses a cleavage model trained without the sites of the proteins it digests:
# its own cleavage half never holds one, so its own file loses none of its sites. Two runs and five
# folds: each run is a fold of its own (r0f0 and r0f1, in the sheet's order), whose protein list is
# the run's IdentifiedProteins.fasta.
for PAIR in 6A:r0f0 6E:r0f1; do
    RUN="${PAIR%%:*}"; FOLD="${PAIR#*:}"
    check "out/cleavage-folds/$FOLD/CleavageModel.mat"
    cmp -s "out/cleavage-folds/$FOLD/ExcludedProteins.fasta" "out/runs/$RUN/first/result/IdentifiedProteins.fasta" || {
        echo "the proteins left out of fold $FOLD are not those $RUN digests"; FAIL=1; }
    grep -q "^$WORK/out/runs/$RUN/first/result/CCleavagePredictorTrainXY.txt: left out 0 of [0-9]* sites, those of 0 of the [1-9][0-9]* proteins listed in $WORK/out/cleavage-folds/$FOLD/ExcludedProteins.fasta" \
        "out/cleavage-folds/$FOLD/cleavage-training.txt" || {
        echo "the cleavage model of $RUN does not leave out the proteins $RUN digests"; cat "out/cleavage-folds/$FOLD/cleavage-training.txt"; FAIL=1; }
    cmp -s "out/cleavage-folds/$FOLD/CleavageModel.mat" "out/runs/$RUN/second/result/CleavageModel.mat" || {
        echo "the second pass of $RUN did not use the model of fold $FOLD"; FAIL=1; }
done
check out/pooled/detectability/DetectabilityModel.json
# The panel of the pooled models, and one QC report that names both runs.
check out/panel/AssayPanel.tsv
check out/panel/AssayTransitions.csv
[ "$(grep -v '^#' out/panel/AssayPanel.tsv | wc -l)" -ge 2 ] || { echo "the panel holds no peptide"; FAIL=1; }
for RUN in 6A 6E; do
    grep -q "^runs | $RUN | result	" out/qc/multiqc_report_data/multiqc_general_stats.txt || {
        echo "the QC report has no row of $RUN"; FAIL=1; }
done
# The figures: the pooled cleavage AUC, and one held-out figure per run for both models.
grep -q "^cleavage	pooled	roc_auc	0\.[0-9]" out/figures.tsv || { echo "no pooled cleavage AUC"; cat out/figures.tsv; FAIL=1; }
for RUN in 6A 6E; do
    grep -q "^cleavage	held-out run $RUN model	roc_auc	" out/figures.tsv || {
        echo "no held-out cleavage AUC of $RUN"; FAIL=1; }
    grep -q "^detectability	run $RUN alone model	roc_auc	0\.[0-9]" out/figures.tsv || {
        echo "no detectability figures of $RUN alone"; FAIL=1; }
    grep -q "^detectability	held-out run $RUN model	roc_auc	0\.[0-9]" out/figures.tsv || {
        echo "no held-out detectability figures of $RUN"; FAIL=1; }
done
# Everything is up to date: a second call plans no job.
snakemake -s "$SOURCE/workflow/Snakefile" --configfile config.yaml --cores 2 -n > plan.log 2>&1
grep -q "Nothing to be done" plan.log || { echo "a second call would run jobs:"; cat plan.log; FAIL=1; }
[ "$FAIL" -eq 0 ] && echo "workflow end to end: passed"
exit $FAIL

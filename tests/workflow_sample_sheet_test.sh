#!/bin/sh
# The sample sheet is checked before any job starts: each faulty sheet of the table below ends the
# dry run with an error that names the sheet, the line and the fault; a good sheet plans the jobs,
# with the runs of each identifier rule dealt into the folds of the cleavage models.
# Arguments: the source directory.
set -eu
SOURCE="$1"
if ! command -v snakemake > /dev/null 2>&1; then
    echo "snakemake is not installed (scripts/install-deps installs it)"; exit 77
fi
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
mkdir -p ident bin
: > ident/peptides.txt; : > ident/experimentalDesignTemplate.txt; : > db.fasta; : > psm.tsv
for PROGRAM in ConstructOrvanSeparateTrainSet TrainCleavageModel TrainDetectabilityModel ImportIdentification DesignAssayPanel; do
    : > "bin/$PROGRAM"
done
HEADER="run	engine	inputs	fasta	rule	experiment	level	MinLeft"
GOOD="a	maxquant	ident	db.fasta		e1		2"
FAIL=0
# Each case: a name, the expected words of the error, then the sheet's lines after the header.
plan() {  # plan SHEET_LINES...: writes the sheet and plans the workflow on it; the output in plan.log
    { echo "$HEADER"; for LINE in "$@"; do echo "$LINE"; done; } > runs.tsv
    printf 'samples: runs.tsv\noutput: out\nbin_dir: bin\ncleavage_run_folds: 2\n' > config.yaml
    snakemake -s "$SOURCE/workflow/Snakefile" --configfile config.yaml -n --quiet > plan.log 2>&1
}
expect_error() {  # expect_error NAME WORDS SHEET_LINES...
    NAME="$1"; WORDS="$2"; shift 2
    if plan "$@"; then
        echo "$NAME: the sheet was accepted"; FAIL=1
    elif ! grep -q "runs.tsv, line $WORDS" plan.log; then
        echo "$NAME: expected \"runs.tsv, line $WORDS\" in:"; cat plan.log; FAIL=1
    fi
}
expect_error "unknown engine" "3: .*'msfragger' is not one of" "$GOOD" "b	msfragger	ident	db.fasta"
expect_error "same run twice" "3: the run a is already on line 2" "$GOOD" "$GOOD"
expect_error "level of an imported run" "2: a level splits an identification folder" "b	fragpipe	psm.tsv	db.fasta			6A"
expect_error "no FASTA" "2: .*'fasta' is a required property" "b	maxquant	ident"
expect_error "threshold not a number" "3: .*'two' is not of type 'integer'" "$GOOD" "b	maxquant	ident	db.fasta				two"
expect_error "run name with a slash" "2: .*does not match" "x/y	maxquant	ident	db.fasta"
expect_error "more cells than columns" "2: 9 cells, but the header names 8 columns" "$GOOD	extra"
# A good sheet: three runs of one rule and one of another; two folds: a and c share r0f0.
if plan "$GOOD" "b	maxquant	ident	db.fasta	none" "c	maxquant	ident	db.fasta" "d	maxquant	ident	db.fasta	>sp\|(\w+)\|"; then
    for RULE in "first_pass  *4" "second_pass  *4" "train_cleavage_fold  *3" "panel  *1" "qc_report  *1"; do
        grep -q "^$RULE " plan.log || { echo "the plan lacks \"$RULE\":"; cat plan.log; FAIL=1; }
    done
    snakemake -s "$SOURCE/workflow/Snakefile" --configfile config.yaml -n -p \
        "$WORK/out/cleavage-folds/r0f0/CleavageModel.mat" > fold.log 2>&1
    grep -q "cat $WORK/out/runs/a/first/result/IdentifiedProteins.fasta $WORK/out/runs/c/first/result/IdentifiedProteins.fasta >" fold.log || {
        echo "fold r0f0 does not leave out the proteins of runs a and c:"; cat fold.log; FAIL=1; }
    # Two of the four runs pooled into the detectability model: the first and the third (a and c).
    snakemake -s "$SOURCE/workflow/Snakefile" --configfile config.yaml --config pooled_detectability_runs=2 -n -p \
        "$WORK/out/pooled/detectability/DetectabilityModel.json" > pooled.log 2>&1
    grep -q "TrainDetectabilityModel $WORK/out/runs/a/second/result $WORK/out/runs/c/second/result --output" pooled.log || {
        echo "the pooled detectability model does not pool runs a and c alone:"; cat pooled.log; FAIL=1; }
else
    echo "a good sheet was refused:"; cat plan.log; FAIL=1
fi
[ "$FAIL" -eq 0 ] && echo "sample sheet checks: passed"
exit $FAIL

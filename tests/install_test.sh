#!/bin/sh
# cmake --install puts the program, every tool and the shipped data under a prefix of the user's
# choosing, and every program then runs by its bare name through PATH from any folder: it answers
# --version and --help, and the tools find the shipped data beside their bin/ folder, or through
# ORVAN_DATA when a copy of a tool lies elsewhere.
# Arguments: the build directory and the source directory.
set -eu
BUILD="$1"
SOURCE="$2"
TOP="$(mktemp -d)"
trap 'rm -rf "$TOP"' EXIT
PREFIX="$TOP/prefix with space"
WORK="$TOP/work"
mkdir -p "$WORK"
cmake --install "$BUILD" --prefix "$PREFIX" > /dev/null
VERSION="$(sed -n 's/^project([^ ]* VERSION \([^ ]*\) .*/\1/p' "$SOURCE/CMakeLists.txt")"
FAILED=0
fail() {
    echo "$1"; FAILED=1
}
PROGRAMS="ConstructOrvanSeparateTrainSet $(cd "$SOURCE/tools" && ls *.cpp | sed 's/\.cpp$//') split-run-by-level"
for PROGRAM in $PROGRAMS; do
    [ -x "$PREFIX/bin/$PROGRAM" ] || fail "not installed: bin/$PROGRAM"
done
for DATA in aaindex.ini CleavageModel-default.mat DetectabilityModel-default.json ResidueMasses.tsv; do
    [ -f "$PREFIX/share/ConstructOrvanSeparateTrainSet/$DATA" ] || fail "not installed: share/ConstructOrvanSeparateTrainSet/$DATA"
done

# Each program by its bare name, from a folder that holds nothing of the project.
cd "$WORK"
export PATH="$PREFIX/bin:$PATH"
unset ORVAN_DATA || true
for PROGRAM in $PROGRAMS; do
    FIRST="$($PROGRAM --version 2>&1 | head -n 1)" || fail "$PROGRAM --version ends with a status other than 0"
    case "$FIRST" in
        "$PROGRAM $VERSION"|"$PROGRAM $VERSION (git "*")") ;;
        *) fail "$PROGRAM --version says \"$FIRST\", not \"$PROGRAM $VERSION\"" ;;
    esac
    $PROGRAM --help > help.out 2> help.err || fail "$PROGRAM --help ends with a status other than 0"
    grep -qi '^usage: ' help.out || fail "$PROGRAM --help shows no usage line on standard output"
    [ ! -s help.err ] || fail "$PROGRAM --help writes to standard error"
    # The parser's type names say nothing to a user: values are named N, FILE, DIR and so on.
    if grep -Eq 'UINT|INT:|TEXT:|FLOAT' help.out; then fail "$PROGRAM --help shows a parser type"; fi
done

# The tools look for their data before they read their other inputs: a missing model named in the
# error, not a missing data file, shows that the data were found.
printf '>P1\nMPEPTIDEK\n' > db.fasta
expect_data_found() {
    # $1: the tool's command; $2: the data file that must not be reported missing
    if sh -c "$1" > run.out 2> run.err; then
        fail "$1: status 0 without a model"
    elif grep -q "$2 is in none of" run.err || ! grep -q "no-model.json" run.err; then
        fail "$1: $(cat run.err)"
    fi
}
expect_data_missing() {
    if sh -c "$1" > run.out 2> run.err; then
        fail "$1: status 0 without its data"
    elif ! grep -q "$2 is in none of" run.err || ! grep -q "ORVAN_DATA" run.err; then
        fail "$1: the missing $2 is not explained: $(cat run.err)"
    fi
}
PANEL="DesignAssayPanel --model no-model.json --fasta db.fasta --output panel"
PREDICT="PredictDetectability --model no-model.json --fasta db.fasta"
expect_data_found "$PANEL" ResidueMasses.tsv
expect_data_found "$PANEL" aaindex.ini
expect_data_found "$PREDICT" aaindex.ini

# A copy of a tool outside any prefix finds nothing by itself, then its data through ORVAN_DATA.
mkdir -p "$TOP/loose"
cp "$PREFIX/bin/DesignAssayPanel" "$PREFIX/bin/PredictDetectability" "$TOP/loose/"
expect_data_missing "'$TOP/loose/DesignAssayPanel' --model no-model.json --fasta db.fasta" ResidueMasses.tsv
expect_data_missing "'$TOP/loose/PredictDetectability' --model no-model.json --fasta db.fasta" aaindex.ini
export ORVAN_DATA="$PREFIX/share/ConstructOrvanSeparateTrainSet"
expect_data_found "'$TOP/loose/DesignAssayPanel' --model no-model.json --fasta db.fasta" ResidueMasses.tsv
expect_data_found "'$TOP/loose/PredictDetectability' --model no-model.json --fasta db.fasta" aaindex.ini
# ORVAN_DATA naming a folder without the file is no data found.
export ORVAN_DATA="$WORK"
expect_data_missing "'$TOP/loose/DesignAssayPanel' --model no-model.json --fasta db.fasta" ResidueMasses.tsv
unset ORVAN_DATA
# A link on PATH to the installed tool counts as the tool itself.
mkdir -p "$TOP/links"
ln -s "$PREFIX/bin/DesignAssayPanel" "$TOP/links/DesignAssayPanel"
PATH="$TOP/links:$PATH" expect_data_found "$PANEL" ResidueMasses.tsv
[ ! -e panel ] || fail "a tool that failed left its output folder"
exit $FAILED

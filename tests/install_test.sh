#!/bin/sh
# cmake --install puts the program, every tool and the shipped data under the prefix.
# Arguments: the build directory and the source directory.
set -eu
BUILD="$1"
SOURCE="$2"
PREFIX="$(mktemp -d)"
trap 'rm -rf "$PREFIX"' EXIT
cmake --install "$BUILD" --prefix "$PREFIX" > /dev/null
MISSING=0
for TOOL in ConstructOrvanSeparateTrainSet $(cd "$SOURCE/tools" && ls *.cpp | sed 's/\.cpp$//') split-run-by-level; do
    if [ ! -x "$PREFIX/bin/$TOOL" ]; then
        echo "not installed: bin/$TOOL"; MISSING=1
    fi
done
for DATA in aaindex.ini CleavageModel-default.mat ResidueMasses.tsv; do
    if [ ! -f "$PREFIX/share/ConstructOrvanSeparateTrainSet/$DATA" ]; then
        echo "not installed: share/ConstructOrvanSeparateTrainSet/$DATA"; MISSING=1
    fi
done
"$PREFIX/bin/ConstructOrvanSeparateTrainSet" --version | grep -q '^ConstructOrvanSeparateTrainSet ' || {
    echo "the installed program does not run"; MISSING=1; }
exit $MISSING

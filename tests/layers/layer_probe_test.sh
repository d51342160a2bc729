#!/bin/sh
# The build refuses an include that crosses the layers the wrong way: each probe is a source compiled
# as part of one layer. The one that includes only what its layer may use must compile; each of the
# others must fail, and fail for the header it names (not found), not for another reason.
# Usage: layer_probe_test.sh BUILD_DIR
set -u
BUILD="$1"
LOG="$(mktemp)"
trap 'rm -f "$LOG"' EXIT
FAILED=0

if ! cmake --build "$BUILD" --target orvan_probe_downward >"$LOG" 2>&1; then
    echo "FAIL: a layer's own and lower headers did not compile:"
    cat "$LOG"
    FAILED=1
fi

# probe target, the header it must not find
for CASE in "orvan_probe_upward cleavage/Digestion.h" \
            "orvan_probe_unlisted results/CleavageFiles.h" \
            "orvan_probe_sideways assay/AssayRules.h"; do
    set -- $CASE
    if cmake --build "$BUILD" --target "$1" >"$LOG" 2>&1; then
        echo "FAIL: $1 compiled, though it includes $2"
        FAILED=1
    elif ! grep -q "$2: No such file or directory" "$LOG"; then
        echo "FAIL: $1 failed, but not for $2:"
        cat "$LOG"
        FAILED=1
    else
        echo "ok: $1 refused $2"
    fi
done
exit $FAILED

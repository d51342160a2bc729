#!/usr/bin/env python3
"""The workflow writes each run's parameter file itself: the keys it writes, in their order, must be
the keys the program reads, as `ConstructOrvanSeparateTrainSet --list-parameters` lists them. The
Snakefile cannot ask the program at parse time (its build is one of the workflow's jobs), so the two
lists are compared here."""
import ast
import re
import subprocess
import sys


def snakefile_keys(path):
    text = open(path, encoding="utf-8").read()
    # The fixed lines of parameter_text(): 'KEY="..."' or f'KEY="{...}"'.
    body = text[text.index("def parameter_text("):]
    body = body[: body.index("\ndef ")]
    fixed = re.findall(r"""^\s*f?'(\w+)=""", body, re.M)
    # Then every key of THRESHOLD_KEYS that the config gives.
    match = re.search(r"^THRESHOLD_KEYS = (\[.*?\])", text, re.M | re.S)
    return fixed + ast.literal_eval(match.group(1))


def program_keys(program):
    out = subprocess.run([program, "--list-parameters"], check=True, capture_output=True, text=True).stdout
    return [line.split("\t")[0] for line in out.splitlines()]


def main():
    program, snakefile = sys.argv[1], sys.argv[2]
    written = snakefile_keys(snakefile)
    read = program_keys(program)
    if written != read:
        print("The workflow writes the keys\n  " + " ".join(written) + "\nbut the program reads\n  " + " ".join(read))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

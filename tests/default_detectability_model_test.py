#!/usr/bin/env python3
"""The shipped detectability model read by Python's xgboost: on the bundled example's digested
peptides it gives, to the six digits the table writes, the score and the probability that
PredictDetectability serves with it (run without --model).

    default_detectability_model_test.py TOOLS_DIR SOURCE_DIR

Ends with status 77 (skipped) when Python's xgboost or numpy is missing."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

try:
    import numpy
    import xgboost
except ImportError as error:
    print("skipped: %s" % error)
    sys.exit(77)

TOOLS, SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
MODEL = os.path.join(SOURCE, "data", "DetectabilityModel-default.json")


def probability(calibration, score):
    """The map as the model file defines it: straight lines between the knots, the end values beyond."""
    xs, ps = calibration["scores"], calibration["probabilities"]
    if score <= xs[0]:
        return ps[0]
    if score >= xs[-1]:
        return ps[-1]
    upper = next(k for k, x in enumerate(xs) if x > score)
    lower = upper - 1
    return ps[lower] + (score - xs[lower]) / (xs[upper] - xs[lower]) * (ps[upper] - ps[lower])


def main():
    work = tempfile.mkdtemp()
    try:
        example = os.path.join(SOURCE, "examples", "cptac-yeast-ups")
        os.makedirs(os.path.join(work, "result"))
        shutil.copy(os.path.join(example, "parameters.txt"), work)
        os.symlink(os.path.join(example, "identification"), os.path.join(work, "identification"))
        os.symlink(os.path.join(example, "yeast-and-ups.fasta"), os.path.join(work, "yeast-and-ups.fasta"))
        shutil.copy(os.path.join(SOURCE, "data", "aaindex.ini"), work)
        shutil.copy(os.path.join(SOURCE, "data", "CleavageModel-default.mat"), os.path.join(work, "result", "CleavageModel.mat"))
        subprocess.run([os.path.join(TOOLS, "ConstructOrvanSeparateTrainSet"), "parameters.txt"], cwd=work, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        served = subprocess.run([os.path.join(TOOLS, "PredictDetectability"), "--fasta", "result/IdentifiedProteins.fasta",
                                 "--threads", "2"], cwd=work, check=True, capture_output=True, text=True)
        assert "shipped detectability model" in served.stderr, served.stderr
        lines = served.stdout.splitlines()
        assert lines[0].split("\t") == ["Protein", "Peptide", "Start", "End", "CleavageProbability", "Score", "Rank",
                                        "Probability"], lines[0]
        table = {}
        for line in lines[1:]:
            fields = line.split("\t")
            table[(fields[0], fields[1])] = (fields[5], fields[7])

        # Measured: the model file in xgboost on the run's rows as the trainer reads them (each
        # written value as a double, kept as a float).
        values = []
        with open(os.path.join(work, "result", "DetectTestForAllPeptides.txt")) as handle:
            for line in handle:
                values.append(line.rstrip("\n").rstrip("\t").split("\t")[:-1])
        names = []
        with open(os.path.join(work, "result", "AllPepCleavageProsUsedInDetectModel.txt")) as handle:
            next(handle)
            for line in handle:
                fields = line.split("\t")
                names.append((fields[1], fields[0]))
        assert len(names) == len(values) > 1000, (len(names), len(values))
        booster = xgboost.Booster(model_file=MODEL)
        rows = numpy.array(values, dtype=numpy.float64).astype(numpy.float32)
        scores = booster.predict(xgboost.DMatrix(rows, feature_names=booster.feature_names))
        with open(MODEL) as handle:
            calibration = json.loads(json.load(handle)["learner"]["attributes"]["calibration"])

        missing = [name for name in names if name not in table]
        other_scores = [(name, table[name][0], "%.6g" % score) for name, score in zip(names, scores)
                        if name in table and table[name][0] != "%.6g" % score]
        other_probabilities = [(name, table[name][1], "%.6g" % probability(calibration, float(score)))
                               for name, score in zip(names, scores)
                               if name in table and table[name][1] != "%.6g" % probability(calibration, float(score))]
        assert not missing, "%d of %d peptides not served, e.g. %s" % (len(missing), len(names), missing[:3])
        assert not other_scores, "%d scores differ, e.g. %s" % (len(other_scores), other_scores[:3])
        assert not other_probabilities, "%d probabilities differ, e.g. %s" % (len(other_probabilities), other_probabilities[:3])
        print("%d peptides: the same scores and probabilities in xgboost and PredictDetectability" % len(names))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

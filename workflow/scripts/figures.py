"""Puts the figures of the pooled models and of every single run side by side in one table.

Rows: the pooled cleavage model's cross-validated ROC AUC (and, per run, the AUC of a model trained
on the other runs), then the detectability figures of the pooled model, of each run's own model and,
per run, of a model trained on the other runs (leave one run out)."""
import json
import os

METRICS = ["roc_auc", "pr_auc", "top1_hit_rate", "top3_precision"]
SCORERS = ["model", "length", "cleavage_probability"]


def number(value):
    return "" if value is None else f"{value:.4f}"


def cleavage_rows(path, runs, files):
    """The pooled model's cross-validated AUC and the trainer's leave-one-run-out table."""
    rows = []
    run_of_file = dict(zip(files, runs))
    in_table = False
    with open(path) as handle:
        for line in handle:
            fields = line.rstrip("\n").split("\t")
            if line.startswith("Cross-validated ROC AUC"):
                rows.append(("cleavage", "pooled", "roc_auc", line.rsplit(":", 1)[1].strip()))
            elif fields[0] == "file":
                in_table = True
            elif in_table and len(fields) >= 5:
                run = run_of_file.get(fields[0], fields[0])
                rows.append(("cleavage", f"held-out run {run} model", "roc_auc", fields[-1]))
    return rows


def detectability_rows(source, metrics):
    """The trainer's figures (pooled out-of-fold scores, top-k per protein within a run) and, beside
    each, the standard deviation of the folds' figures."""
    rows = []
    spread = metrics.get("fold_spread", {})
    for scorer in SCORERS:
        figures = metrics.get(scorer, {})
        for key in METRICS:
            if key in figures:
                rows.append(("detectability", f"{source} {scorer}", key, number(figures[key])))
            if key in spread.get(scorer, {}):
                rows.append(("detectability", f"{source} {scorer}", f"{key}_fold_sd", number(spread[scorer][key])))
    return rows


def leave_one_run_out_rows(metrics, runs, run_directories):
    """The trainer names each held-out run by its result directory; the workflow names it."""
    rows = []
    run_of_directory = {os.path.normpath(d): run for d, run in zip(run_directories, runs)}
    for entry in metrics.get("leave_one_run_out") or []:
        directory = os.path.normpath(entry.get("directory", ""))
        run = run_of_directory.get(directory, directory)
        figures = entry.get("model", entry)
        for key in METRICS:
            if key in figures:
                rows.append(("detectability", f"held-out run {run} model", key, number(figures[key])))
    return rows


def main(snakemake):
    rows = cleavage_rows(snakemake.input.cleavage, snakemake.params.runs, snakemake.params.cleavage_files)
    with open(snakemake.input.pooled) as handle:
        pooled = json.load(handle)
    rows += detectability_rows("pooled", pooled)
    for run, path in zip(snakemake.params.runs, snakemake.input.single):
        with open(path) as handle:
            rows += detectability_rows(f"run {run} alone", json.load(handle))
    rows += leave_one_run_out_rows(pooled, snakemake.params.runs, snakemake.params.test_folders)
    with open(snakemake.output[0], "w") as handle:
        handle.write("model\twhat\tfigure\tvalue\n")
        for row in rows:
            handle.write("\t".join(row) + "\n")


main(snakemake)  # noqa: F821 (Snakemake provides the object)

"""Puts the figures of the pooled models and of every single run side by side in one table.

Rows: the pooled cleavage model's cross-validated ROC AUC (and, per run, the AUC of a model trained
on the other runs), then the detectability figures of the pooled model, of each run's own model and,
per run, of a model trained on the other runs (leave one run out)."""
import json
import re

METRICS = ["roc_auc", "pr_auc", "top1_hit_rate", "top3_precision"]
SCORERS = ["model", "length", "cleavage_probability"]


def number(value):
    return "" if value is None else f"{value:.4f}"


def cleavage_rows(path):
    """The trainer's report lines that carry an AUC: the pooled mean and one per held-out run."""
    rows = []
    with open(path) as handle:
        for line in handle:
            match = re.search(r"([Mm]ean|[Hh]eld[- ]out|[Ll]eft[- ]out)[^\d]*?(\d\.\d+)", line)
            if match:
                rows.append(("cleavage", line.strip(), "roc_auc", match.group(2)))
    return rows


def detectability_rows(source, metrics):
    rows = []
    for scorer in SCORERS:
        figures = metrics.get(scorer, {})
        for key in METRICS:
            if key in figures:
                rows.append(("detectability", f"{source} {scorer}", key, number(figures[key])))
    return rows


def leave_one_run_out_rows(metrics):
    rows = []
    table = metrics.get("leave_one_run_out") or []
    if isinstance(table, dict):
        table = [dict(run=name, **values) for name, values in table.items()]
    for entry in table:
        run = entry.get("run", "?")
        figures = entry.get("model", entry)
        for key in METRICS:
            if key in figures:
                rows.append(("detectability", f"held-out run {run} model", key, number(figures[key])))
    return rows


def main(snakemake):
    rows = cleavage_rows(snakemake.input.cleavage)
    with open(snakemake.input.pooled) as handle:
        pooled = json.load(handle)
    rows += detectability_rows("pooled", pooled)
    for run, path in zip(snakemake.params.runs, snakemake.input.single):
        with open(path) as handle:
            rows += detectability_rows(f"run {run} alone", json.load(handle))
    rows += leave_one_run_out_rows(pooled)
    with open(snakemake.output[0], "w") as handle:
        handle.write("model\twhat\tfigure\tvalue\n")
        for row in rows:
            handle.write("\t".join(row) + "\n")


main(snakemake)  # noqa: F821 (Snakemake provides the object)

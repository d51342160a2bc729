#!/usr/bin/env python3
"""An independent check of ImportIdentification on the shared real sets that come with a FASTA.

Each set is converted by the built tool without a rule; this script then reads the engine's own
table with Python's csv module and the FASTA by itself, works out every peptide that should be kept
(targets, the q-value or decoy filters of the engine, proteins that hold the peptide) and compares
each row of the written peptides.txt with it: sequence, protein list (in the form of the rule the
tool printed, applied here with Python's re), leading protein, start and end, flanking residues,
the engine's uniqueness flag and the spectral count. It also counts the rows of retentionTimes.txt.

    tests/import_real_check.py TOOLS_DIR [DATA_DIR]     (ORVAN_REAL_DATA, when set, names DATA_DIR)

Exit status 0 when every set agrees, 1 at the first set that does not, 77 when the data is missing.
"""
import ast
import csv
import io
import os
import re
import subprocess
import sys
import tempfile
import zipfile

DECOYS = ("DECOY_", "rev_", "REV__", "XXX_")
CONTAMINANTS = ("CON__", "CONTAMINANT_", "sp|CONTAMINANT_", "contam_")
MAX_Q = 0.01

csv.field_size_limit(1 << 30)


def plain(sequence):
    """Residues only: flanks "K." and ".R", bracketed and parenthesised modifications, other marks."""
    match = re.fullmatch(r"[A-Z\-n]?\.(.*)\.[A-Z\-c]?", sequence)
    if match:
        sequence = match.group(1)
    sequence = re.sub(r"\[[^\]]*\]|\([^)]*\)", "", sequence)
    return re.sub(r"[^A-Z]", "", sequence)


def rows_of(text):
    """A table's rows as dictionaries; tab or comma as the header says; a byte-order mark dropped."""
    text = text.lstrip("\ufeff")
    first = text.split("\n", 1)[0]
    delimiter = "," if "\t" not in first and "," in first else "\t"
    return list(csv.reader(io.StringIO(text), delimiter=delimiter))


def number(text):
    try:
        return float(text)
    except ValueError:
        return float("nan")


class Row:
    def __init__(self, sequence, proteins, unique, spectrum, decoy=False, q=0.0, has_time=False):
        self.sequence, self.proteins, self.unique = sequence, proteins, unique
        self.spectrum, self.decoy, self.q, self.has_time = spectrum, decoy, q, has_time


def fragpipe(texts):
    for text in texts:
        table = rows_of(text)
        head = {name: i for i, name in enumerate(table[0])}
        for fields in table[1:]:
            if not fields:
                continue
            proteins = [fields[head["Protein"]].strip()]
            proteins += [p.strip() for p in fields[head["Mapped Proteins"]].split(",") if p.strip()]
            has_time = "Retention" in head and fields[head["Retention"]] != ""
            yield Row(fields[head["Peptide"]], proteins, fields[head["Is Unique"]] == "true", None, has_time=has_time)


def diann(texts):
    for text in texts:
        table = rows_of(text)
        head = {name: i for i, name in enumerate(table[0])}
        for fields in table[1:]:
            if not fields:
                continue
            proteins = [p.strip() for p in fields[head["Protein.Ids"]].split(";") if p.strip()]
            yield Row(fields[head["Stripped.Sequence"]], proteins, fields[head["Proteotypic"]] == "1", None,
                      q=number(fields[head["Q.Value"]]), has_time="RT" in head and fields[head["RT"]] != "")


def percolator(texts):
    for text in texts:
        table = rows_of(text)
        head = {name: i for i, name in enumerate(table[0])}
        for fields in table[1:]:
            if not fields:
                continue
            proteins = [p for p in fields[head["proteinIds"]:] if p]
            yield Row(plain(fields[head["peptide"]]), proteins, len(proteins) == 1, None, q=number(fields[head["q-value"]]))


def mokapot(texts):
    for text in texts:
        table = rows_of(text)
        head = {name: i for i, name in enumerate(table[0])}
        for fields in table[1:]:
            if not fields:
                continue
            proteins = list(ast.literal_eval(fields[head["protein_list"]]))
            yield Row(plain(fields[head["peptide"]]), proteins, len(proteins) == 1, None,
                      decoy=fields[head["is_target"]] == "False", q=number(fields[head["mokapot q-value"]]),
                      has_time=fields[head["retention_time"]] != "")


def mztab(texts):
    for text in texts:
        head = None
        for fields in csv.reader(io.StringIO(text), delimiter="\t"):
            if fields and fields[0] == "PSH":
                head = {name: i for i, name in enumerate(fields) if name}
            elif fields and fields[0] == "PSM":
                accession = fields[head["accession"]]
                proteins = [] if accession == "null" else [p.strip() for p in accession.split(",") if p.strip()]
                decoy_column = head.get("opt_global_cv_MS:1002217_decoy_peptide")
                decoy = decoy_column is not None and fields[decoy_column] == "1"
                has_time = "retention_time" in head and fields[head["retention_time"]] not in ("", "null")
                yield Row(fields[head["sequence"]], proteins, fields[head["unique"]] == "1",
                          fields[head["PSM_ID"]], decoy=decoy, has_time=has_time)


READERS = {"fragpipe": fragpipe, "diann": diann, "percolator": percolator, "mokapot": mokapot, "mztab": mztab}
# Engines whose rows carry a q-value the tool filters on.
Q_FILTERED = {"diann", "percolator", "mokapot"}


def input_texts(path):
    if zipfile.is_zipfile(path):
        with zipfile.ZipFile(path) as archive:
            return [archive.read(name).decode("utf-8") for name in archive.namelist()
                    if not name.endswith("/") and not name.lower().endswith((".fasta", ".fa", ".fas"))]
    with open(path, encoding="utf-8", newline="") as handle:
        return [handle.read()]


def read_fasta(path):
    """(header line, sequence upper-cased) of every entry."""
    entries = []
    with open(path, encoding="utf-8", errors="replace") as handle:
        for line in handle:
            line = line.rstrip("\r\n")
            if line.startswith(">"):
                entries.append([line, ""])
            elif entries:
                entries[-1][1] += line.strip().upper()
    return entries


def own_accession(word):
    parts = word.split("|")
    if parts[0] in ("sp", "tr") and len(parts) > 1 and parts[1]:
        return parts[1]
    return parts[0]


def expected_table(engine, inputs, fasta, rule):
    pattern = re.compile(rule)
    by_identifier, by_word, by_accession = {}, {}, {}
    for header, sequence in fasta:
        match = pattern.search(header + "\n")
        identifier = match.group(1) if match else header[1:]
        by_identifier.setdefault(identifier, sequence)
        word = header[1:].split()[0] if header[1:].split() else ""
        by_word.setdefault(word, identifier)
        by_accession.setdefault(own_accession(word), identifier)

    def identifier_of(accession):
        if accession in by_identifier:
            return accession
        if accession in by_word:
            return by_word[accession]
        if accession in by_accession:
            return by_accession[accession]
        return by_accession.get(own_accession(accession), accession)

    peptides, kept_rows, timed_rows = {}, 0, 0
    seen_spectra = set()
    rows = [row for path in inputs for row in READERS[engine](input_texts(path))]
    for row in rows:
        if row.decoy or (engine in Q_FILTERED and not row.q <= MAX_Q):
            continue
        proteins = [p for p in row.proteins if not p.startswith(DECOYS)]
        proteins = [p for p in proteins if not p.startswith(CONTAMINANTS)]
        if not proteins:
            continue
        entry = peptides.setdefault(row.sequence, {"proteins": [], "unique": row.unique, "count": 0, "rows": 0,
                                                   "timed": 0})
        for protein in proteins:
            name = identifier_of(protein)
            if name not in entry["proteins"]:
                entry["proteins"].append(name)
        entry["rows"] += 1
        same_spectrum = row.spectrum is not None and row.spectrum in seen_spectra
        if row.spectrum is not None:
            seen_spectra.add(row.spectrum)
        if not same_spectrum:
            entry["count"] += 1
            entry["timed"] += row.has_time
    table = {}
    for sequence, entry in peptides.items():
        holding = [p for p in entry["proteins"] if p in by_identifier and sequence in by_identifier[p]]
        if not holding:
            continue
        protein = by_identifier[holding[0]]
        start = protein.index(sequence)
        end = start + len(sequence)
        table[sequence] = {
            "Proteins": ";".join(holding),
            "Leading razor protein": holding[0],
            "Start position": str(start + 1),
            "End position": str(end),
            "Amino acid before": protein[start - 1] if start > 0 else "-",
            "Amino acid after": protein[end] if end < len(protein) else "-",
            "Unique (Groups)": "yes" if entry["unique"] else "no",
            "Unique (Proteins)": "yes" if len(holding) == 1 else "no",
            "MS/MS Count": str(entry["count"]),
        }
        kept_rows += entry["rows"]
        timed_rows += entry["timed"]
    return table, kept_rows, timed_rows


def check_set(tools, name, engine, inputs, fasta_path, scratch):
    out = os.path.join(scratch, name)
    result = subprocess.run([os.path.join(tools, "ImportIdentification"), "--engine", engine, *inputs,
                             "--fasta", fasta_path, "-o", out], capture_output=True, text=True)
    if result.returncode != 0:
        print(f"{name}: ImportIdentification ended with status {result.returncode}\n{result.stderr}")
        return False
    rule = re.search(r'IdentifierParsingRule="(.*)"\n', result.stderr).group(1)
    expected, kept_rows, timed_rows = expected_table(engine, inputs, read_fasta(fasta_path), rule)
    with open(os.path.join(out, "peptides.txt"), encoding="utf-8") as handle:
        written = {row["Sequence"]: row for row in csv.DictReader(handle, delimiter="\t")}
    wrong = {}
    for sequence in set(expected) | set(written):
        if sequence not in written or sequence not in expected:
            wrong.setdefault("missing" if sequence not in written else "extra", []).append(sequence)
            continue
        for field, value in expected[sequence].items():
            if written[sequence][field] != value:
                wrong.setdefault(field, []).append(f"{sequence}: {written[sequence][field]} != {value}")
    reported = re.search(r"All inputs: \d+ rows read, (\d+) kept", result.stderr)
    if reported is None or int(reported.group(1)) != kept_rows:
        wrong.setdefault("rows kept", []).append(f"{reported.group(1) if reported else '?'} != {kept_rows}")
    times_path = os.path.join(out, "retentionTimes.txt")
    times = sum(1 for _ in open(times_path, encoding="utf-8")) - 1 if os.path.exists(times_path) else 0
    if times != timed_rows:
        wrong.setdefault("retention times", []).append(f"{times} != {timed_rows}")
    print(f"{name}: {len(written)} peptides, {kept_rows} rows kept, {times} retention times, rule {rule}: "
          + ("every field agrees" if not wrong else "DISAGREES"))
    for field, cases in sorted(wrong.items()):
        print(f"  {field}: {len(cases)}, e.g. {cases[:3]}")
    return not wrong


def main():
    tools = sys.argv[1]
    data = os.environ.get("ORVAN_REAL_DATA") or (sys.argv[2] if len(sys.argv) > 2 else "")
    if not data or not os.path.isdir(data):
        print("the shared real sets are not here: give their folder (ORVAN_REAL_DATA)")
        return 77
    with tempfile.TemporaryDirectory() as scratch:
        mokapot_fasta = os.path.join(scratch, "iprg2016_with_labels.fasta")
        with zipfile.ZipFile(os.path.join(data, "mokapot-sage-iprg2016/ms2rescore.zip")) as archive:
            with open(mokapot_fasta, "wb") as handle:
                handle.write(archive.read("iprg2016_with_labels.fasta"))
        sets = [
            ("fragpipe", "fragpipe", ["fragpipe-iprg2016-prest/psm.tsv"], "fragpipe-iprg2016-prest/iprg2016_with_labels.fasta"),
            ("diann", "diann", ["diann-yeast-rpackage/diann_report.tsv"],
             "cptac-yeast-ups/2020_01_31_proteome_S_cerevisae.fasta"),
            ("percolator", "percolator", ["percolator-iprg2016-prosit/percolator.zip"], "percolator-iprg2016-prosit/db.fasta"),
            ("mokapot", "mokapot", ["mokapot-sage-iprg2016/ms2rescore.zip"], mokapot_fasta),
            ("mztab-quantms", "mztab", ["mztab-quantms-pxd040438-plasma/PXD040438.mzTab"],
             "mztab-quantms-pxd040438-plasma/Homo-sapiens.fasta"),
        ]
        ok = True
        for name, engine, inputs, fasta in sets:
            ok &= check_set(tools, name, engine, [os.path.join(data, path) for path in inputs],
                            os.path.join(data, fasta), scratch)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

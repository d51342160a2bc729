#!/usr/bin/env python3
"""tools/split-run-by-level on a hand-made two-group run."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
SCRIPT = os.path.join(ROOT, "tools", "split-run-by-level")

# Group A has experiments A_1 and A_2, group B has B_1. CR LF line ends, as Windows searches write.
TABLE = (
    "Sequence\tExperiment A_1\tExperiment A_2\tExperiment B_1\tMS/MS IDs\tid\r\n"
    "PEPTIDEK\t2\t1\t\t1;2;3;4\t0\r\n"      # 3 spectra in A (of 4 ids), none in B
    "SEQWENCER\t\t\t1\t5;6\t1\r\n"          # B only, 1 spectrum
    "ANDMORE\t1\t\t2\t7;8;9\t2\r\n"         # both groups
    "NEVERSEEN\t\t\t\t\t3\r\n"              # no spectrum anywhere
)
DESIGN = "Name\tFraction\tExperiment\r\nraw1\t\tA_1\nraw2\t\tB_1\nraw3\t\tA_2\n"


class SplitRunByLevel(unittest.TestCase):
    def run_split(self, *extra):
        source = tempfile.mkdtemp()
        out = os.path.join(tempfile.mkdtemp(), "groups")
        with open(os.path.join(source, "peptides.txt"), "w", newline="") as handle:
            handle.write(TABLE)
        with open(os.path.join(source, "experimentalDesignTemplate.txt"), "w", newline="") as handle:
            handle.write(DESIGN)
        result = subprocess.run([sys.executable, SCRIPT, source, out, *extra], capture_output=True, text=True)
        return result, out

    def read(self, out, group, name):
        with open(os.path.join(out, group, name), newline="") as handle:
            return handle.read()

    def test_rows_ids_and_design_of_each_group(self):
        result, out = self.run_split()
        self.assertEqual(result.returncode, 0, result.stderr)
        header = TABLE.split("\r\n")[0] + "\r\n"
        self.assertEqual(self.read(out, "A", "peptides.txt"),
                         header + "PEPTIDEK\t2\t1\t\t1;2;3\t0\r\n" + "ANDMORE\t1\t\t2\t7\t2\r\n")
        # Two spectra in B but three ids: the first two ids are kept.
        self.assertEqual(self.read(out, "B", "peptides.txt"),
                         header + "SEQWENCER\t\t\t1\t5\t1\r\n" + "ANDMORE\t1\t\t2\t7;8\t2\r\n")
        self.assertEqual(self.read(out, "A", "experimentalDesignTemplate.txt"),
                         "Name\tFraction\tExperiment\r\nraw1\t\tA_1\nraw3\t\tA_2\n")
        self.assertEqual(self.read(out, "B", "experimentalDesignTemplate.txt"),
                         "Name\tFraction\tExperiment\r\nraw2\t\tB_1\n")

    def test_chosen_groups_only_and_unknown_group(self):
        result, out = self.run_split("--groups", "B")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertFalse(os.path.exists(os.path.join(out, "A")))
        result, _ = self.run_split("--groups", "C")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("C", result.stderr)


if __name__ == "__main__":
    unittest.main()

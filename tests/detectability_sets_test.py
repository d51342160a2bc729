#!/usr/bin/env python3
"""bench/detectability-sets: the leave-one-set-out split never trains on the held-out set nor on any
protein it holds (by accession or by sequence), and the figures it reports, worked by hand."""
import importlib.machinery
import importlib.util
import math
import os
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
_LOADER = importlib.machinery.SourceFileLoader("detectability_sets", os.path.join(ROOT, "bench", "detectability-sets"))
_SPEC = importlib.util.spec_from_loader("detectability_sets", _LOADER)
sets = importlib.util.module_from_spec(_SPEC)
_LOADER.exec_module(sets)


def run(proteins, sequences):
    return {"proteins": proteins, "sequences": sequences, "labels": [0] * len(proteins)}


class Split(unittest.TestCase):
    def test_each_set_is_held_out_once_and_never_trained_on(self):
        names = ["a", "b", "c", "d"]
        seen = []
        for held_out, training in sets.splits(names):
            self.assertNotIn(held_out, training)
            self.assertEqual(sorted(training + [held_out]), names)
            seen.append(held_out)
        self.assertEqual(seen, names)

    def test_proteins_a_training_set_holds_are_left_out(self):
        # P1 is in a training set under its own accession, ALBU under another accession with the same
        # sequence; P3 only in the held-out set. Rows of P1 and ALBU go, P3's stay.
        held_out = run(["P1", "ALBU", "P3", "P1", "P3"],
                       {"P1": "MKAAAK", "ALBU": "MKWVTFISLLFLFSSAYS", "P3": "MGGGR"})
        training = [run(["P1"], {"P1": "MKAAAKX"}),
                    run(["sp|P02768|ALBU_HUMAN"], {"sp|P02768|ALBU_HUMAN": "MKWVTFISLLFLFSSAYS"})]
        keep = sets.held_out_rows(held_out, training)
        self.assertEqual(keep, [2, 4])
        kept_proteins = {held_out["proteins"][i] for i in keep}
        for other in training:
            self.assertFalse(kept_proteins & set(other["proteins"]))
            self.assertFalse({held_out["sequences"][p] for p in kept_proteins} & set(other["sequences"].values()))
        # Nothing shared: every row stays.
        self.assertEqual(sets.held_out_rows(held_out, [run(["Q9"], {"Q9": "MQQQK"})]), [0, 1, 2, 3, 4])


class Figures(unittest.TestCase):
    def test_top_k_counts_ties_by_their_expected_share(self):
        # Protein A: 0.9 identified, 0.5 and 0.5 one identified; protein B: nothing identified (not
        # counted); protein C: 0.2 and 0.2, one identified.
        scores = [0.9, 0.5, 0.5, 0.7, 0.2, 0.2]
        labels = [1, 1, 0, 0, 1, 0]
        proteins = ["A", "A", "A", "B", "C", "C"]
        top1 = sets.top_k_per_protein(scores, labels, proteins, 1)
        self.assertEqual(top1, {"A": 1.0, "C": 0.5})
        top3 = sets.top_k_per_protein(scores, labels, proteins, 3)
        self.assertAlmostEqual(top3["A"], 2.0 / 3.0)
        # C has two peptides: its best two hold one identified.
        self.assertAlmostEqual(top3["C"], 0.5)
        top2 = sets.top_k_per_protein(scores, labels, proteins, 2)
        # A's second place is one of two tied peptides, one identified: (1 + 0.5) / 2.
        self.assertAlmostEqual(top2["A"], 0.75)

    def test_roc_and_precision_recall_by_hand(self):
        # Identified at 0.9 and 0.4, not at 0.8 and 0.1: 3 of 4 pairs ordered.
        self.assertAlmostEqual(sets.roc_auc([0.9, 0.8, 0.4, 0.1], [1, 0, 1, 0]), 0.75)
        self.assertAlmostEqual(sets.roc_auc([0.5, 0.5], [1, 0]), 0.5)
        self.assertTrue(math.isnan(sets.roc_auc([0.5, 0.4], [1, 1])))
        # Precision 1 at the first hit, 2/3 at the second.
        self.assertAlmostEqual(sets.average_precision([0.9, 0.8, 0.4, 0.1], [1, 0, 1, 0]), (1 + 2 / 3) / 2)

    def test_calibration_error_and_map_by_hand(self):
        self.assertAlmostEqual(sets.expected_calibration_error([0.05, 0.05, 0.95, 0.95], [0, 1, 1, 1]), 0.25)
        calibration = {"scores": [0.0, 2.0], "probabilities": [0.2, 0.6]}
        for score, expected in ((-1.0, 0.2), (0.0, 0.2), (1.5, 0.5), (2.0, 0.6), (9.0, 0.6)):
            self.assertAlmostEqual(sets.probability(calibration, score), expected)

    def test_map_moved_to_another_share_by_hand(self):
        # A shift of ln 4 multiplies every knot's odds by 4: 0.2 -> 0.5, 0.5 -> 0.8; 0 and 1 stay.
        calibration = {"scores": [0.0, 1.0, 2.0, 3.0], "probabilities": [0.0, 0.2, 0.5, 1.0]}
        moved = sets.shifted_calibration(calibration, math.log(4.0))
        self.assertEqual(moved["scores"], [0.0, 1.0, 2.0, 3.0])
        for got, expected in zip(moved["probabilities"], [0.0, 0.5, 0.8, 1.0]):
            self.assertAlmostEqual(got, expected)
        # Scores 1 and 2 average 0.35 as served; at ln 4 they average (0.5 + 0.8) / 2 = 0.65.
        self.assertAlmostEqual(sets.shift_for_share(calibration, [1.0, 2.0], 0.65), math.log(4.0), places=9)
        self.assertAlmostEqual(sets.shift_for_share(calibration, [1.0, 2.0], 0.35), 0.0, places=9)

    def test_odds_ratio_and_peptide_kinds_by_hand(self):
        # From 0.2 (odds 1/4) to 0.5 (odds 1): the odds times 4.
        self.assertAlmostEqual(sets.odds_ratio_shift(0.5, 0.2), math.log(4.0))
        # PEPTIDEK fully cleaved (K at the end only), PEPKTIDER one missed site, PEPKPTIDER none (KP).
        run_data = {"peptides": ["PEPTIDEK", "PEPKTIDER", "PEPKPTIDER", "AAAAKAAAAAK"], "labels": [1, 1, 0, 0]}
        self.assertEqual([sets.missed_cleavages(p) for p in run_data["peptides"]], [0, 1, 0, 1])
        kinds = sets.peptide_kinds(run_data)
        self.assertAlmostEqual(kinds["full"], 0.5)
        self.assertAlmostEqual(kinds["missed"], 0.5)
        self.assertAlmostEqual(kinds["short"], 1.0)  # PEPTIDEK alone has up to 8 residues
        self.assertAlmostEqual(kinds["identified_full"], 0.5)

    def test_random_pick_per_protein(self):
        # A: 1 of 3 identified, B: 1 of 2, C none (not counted): top-1 (1/3 + 1/2) / 2, 2.5 peptides each.
        top1, peptides = sets.random_top1([1, 0, 0, 1, 0, 0], ["A", "A", "A", "B", "B", "C"])
        self.assertAlmostEqual(top1, 5 / 12)
        self.assertAlmostEqual(peptides, 2.5)

    def test_paired_interval_holds_the_mean_difference(self):
        first = {"A": 1.0, "B": 1.0, "C": 0.0, "D": 1.0}
        second = {"A": 0.0, "B": 1.0, "C": 0.0, "D": 0.0, "E": 1.0}
        mean, low, high = sets.paired_interval(first, second)
        self.assertAlmostEqual(mean, 0.5)  # over A-D only: differences 1, 0, 0, 1
        self.assertLessEqual(low, mean)
        self.assertGreaterEqual(high, mean)
        self.assertGreaterEqual(low, 0.0)
        self.assertLessEqual(high, 1.0)


if __name__ == "__main__":
    unittest.main()

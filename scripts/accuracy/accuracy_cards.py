#!/usr/bin/env python3
"""Generates the built-in accuracy cards (src/atlas/data/accuracy_cards.json) from the hand-labelled fixture
repositories and the program's own maps of them.

    accuracy_cards.py TOVRIK_BIN            rewrites the stored cards
    accuracy_cards.py TOVRIK_BIN --check    exits 1 when the stored cards differ from what it would write

The fixtures are the repositories tests/e2e/map/fixtures.sh makes (fixed contents, authors and dates, so their
commits are the same on every machine); the labels are scripts/accuracy/labels.json. For each fixture the script
runs `tovrik map --json` and matches the map's nodes to the labels of each question kind, one node to one label:
a content label is a language name, matched by a content node "language:<name>"; any other label is a path,
matched by a node of that kind whose paths include it. Matched labels are true positives, unmatched labels false
negatives, unmatched nodes of the kind false positives. Intervals are Wilson score intervals at 95 %; a kind with
fewer than 30 labels is marked "insufficient_labels". The classifier's held-out evaluation, recorded in
src/vexalang/model/README.md, is quoted in the content kind's note and counted nowhere else. Nothing here reads
the clock: the generation time is the labels' own date, so the same tree always gives the same bytes.
"""
import json
import math
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LABELS = os.path.join(ROOT, "scripts", "accuracy", "labels.json")
CARDS = os.path.join(ROOT, "src", "atlas", "data", "accuracy_cards.json")
FIXTURES = os.path.join(ROOT, "tests", "e2e", "map", "fixtures.sh")
MODEL_README = os.path.join(ROOT, "src", "vexalang", "model", "README.md")
KINDS = ["capability", "component", "content", "deployable", "interface"]
SUFFICIENT_LABELS = 30
Z = 1.959963984540054


def rounded(x):
    return None if x is None else round(x, 4)


def wilson(successes, total):
    """The Wilson score interval of successes/total at 95 %, or None when total is 0."""
    if total == 0:
        return None
    p = successes / total
    denom = 1 + Z * Z / total
    centre = (p + Z * Z / (2 * total)) / denom
    half = Z * math.sqrt(p * (1 - p) / total + Z * Z / (4 * total * total)) / denom
    return [rounded(max(0.0, centre - half)), rounded(min(1.0, centre + half))]


def predicted(nodes, kind):
    if kind == "content":
        return [n for n in nodes if n["kind"] == "content" and n.get("discriminator", "").startswith("language:")]
    return [n for n in nodes if n["kind"] == kind]


def matches(node, kind, label):
    if kind == "content":
        return node["discriminator"] == "language:" + label
    return label in node.get("paths", [])


def count(nodes, kind, labels):
    pool = predicted(nodes, kind)
    used = [False] * len(pool)
    tp = 0
    for label in labels:
        for i, node in enumerate(pool):
            if not used[i] and matches(node, kind, label):
                used[i] = True
                tp += 1
                break
    return tp, len(pool) - tp, len(labels) - tp


def score(tp, fp, fn, full):
    s = {"tp": tp, "fp": fp, "fn": fn,
         "precision": rounded(tp / (tp + fp)) if tp + fp else None,
         "recall": rounded(tp / (tp + fn)) if tp + fn else None}
    if full:
        for name, interval in (("precision_ci_95", wilson(tp, tp + fp)), ("recall_ci_95", wilson(tp, tp + fn))):
            if interval is not None:
                s[name] = interval
        recall_interval = wilson(tp, tp + fn)
        s["ci_lower"] = recall_interval[0] if recall_interval else 0.0
        if tp + fn < SUFFICIENT_LABELS:
            s["sufficiency"] = "insufficient_labels"
    s["label_count"] = tp + fn
    return s


def sufficiency_note(overall):
    if all(s["label_count"] < SUFFICIENT_LABELS for s in overall.values()):
        return "every kind has fewer than %d labels, so every figure is directional only" % SUFFICIENT_LABELS
    return "kinds marked insufficient_labels have fewer than %d labels and are directional only" % SUFFICIENT_LABELS


def held_out_note():
    with open(MODEL_README, encoding="utf-8") as f:
        text = " ".join(f.read().split())
    total = re.search(r"on ([0-9,]+) held-out files whose extension names several languages", text)
    wrong = re.search(r"of the ([0-9,]+) a scan gets wrong", text)
    if not total or not wrong:
        sys.exit("accuracy_cards.py: the held-out figures of %s were not found" % MODEL_README)
    n = int(total.group(1).replace(",", ""))
    bad = int(wrong.group(1).replace(",", ""))
    return ("The language classifier's held-out evaluation (src/vexalang/model/README.md) answered %d of %d "
            "held-out files with ambiguous extensions right as a scan decides; those files are not fixtures and "
            "are not counted in tp, fp or fn here." % (n - bad, n))


def run_map(binary, path):
    out = subprocess.run([binary, "map", "--json", path], check=True, capture_output=True)
    return json.loads(out.stdout)["nodes"]


def commit_of(path):
    return subprocess.run(["git", "-C", path, "rev-parse", "HEAD"], check=True, capture_output=True,
                          text=True).stdout.strip()


def generate(binary):
    with open(LABELS, encoding="utf-8") as f:
        labels = json.load(f)
    fixtures = labels["fixtures"]
    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ, GIT_CONFIG_NOSYSTEM="1", GIT_CONFIG_GLOBAL=os.devnull)
        subprocess.run(["bash", FIXTURES, tmp], check=True, env=env, capture_output=True)
        per_repo = []
        totals = {k: [0, 0, 0] for k in KINDS}
        repos_with = {k: 0 for k in KINDS}
        for name in sorted(fixtures):
            path = os.path.join(tmp, name)
            nodes = run_map(binary, path)
            scores = {}
            for kind in KINDS:
                tp, fp, fn = count(nodes, kind, fixtures[name].get(kind, []))
                for i, v in enumerate((tp, fp, fn)):
                    totals[kind][i] += v
                if tp + fn:
                    repos_with[kind] += 1
                scores[kind] = score(tp, fp, fn, full=False)
            per_repo.append({"repo_id": "fixture/" + name, "commit": commit_of(path), "scores": scores})
    overall = {}
    for kind in KINDS:
        s = score(*totals[kind], full=True)
        s["repo_count"] = repos_with[kind]
        s["note"] = held_out_note() if kind == "content" else None
        overall[kind] = s
    return {
        "schema_version": "tovrik-accuracy-cards-0.2",
        "generated_at_utc": labels["labelled_at_utc"],
        "evaluated_repos": len(per_repo),
        "label_source": "Hand-written labels in scripts/accuracy/labels.json for the %d fixture repositories of "
                        "tests/e2e/map/fixtures.sh, written from the fixture files; scores come from this "
                        "program's own map of each fixture, regenerated by scripts/accuracy/accuracy_cards.py."
                        % len(per_repo),
        "scope_note": "Small synthetic fixtures, not a sample of real repositories: %s. Matching is path-scoped "
                      "(content by language name) and one node answers one label." % sufficiency_note(overall),
        "overall": overall,
        "per_repo": per_repo,
    }


def main():
    if len(sys.argv) not in (2, 3) or (len(sys.argv) == 3 and sys.argv[2] != "--check"):
        sys.exit("usage: accuracy_cards.py TOVRIK_BIN [--check]")
    text = json.dumps(generate(sys.argv[1]), indent=2) + "\n"
    if len(sys.argv) == 3:
        with open(CARDS, encoding="utf-8") as f:
            stored = f.read()
        if stored != text:
            sys.stderr.write("accuracy_cards.py: %s differs from what the labels and the program give\n" % CARDS)
            sys.exit(1)
        return
    with open(CARDS, "w", encoding="utf-8") as f:
        f.write(text)


main()

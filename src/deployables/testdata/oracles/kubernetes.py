#!/usr/bin/env python3
"""Compares the Kubernetes and Tekton definitions of the deployables report with the same files decoded by PyYAML.

  kubernetes.py ROOT DEFINITIONS_JSON FILE...

ROOT is the scanned directory, DEFINITIONS_JSON a JSON list of the report's definitions (each with its "path"),
FILE a manifest's path relative to ROOT (not a Compose, workflow, GitLab CI, chart, serverless or Skaffold name).
Each document of the file is decoded by PyYAML's libyaml loader; the objects it declares (a Tekton apiVersion, or
a non-empty apiVersion and kind), their names and namespaces, the images of "containers" and "initContainers"
lists below the spec of workloads and Tekton resources, and a CronJob's schedule, suspension and time zone are
derived here and compared with the report's definitions (kind, name, k8s_kind, namespace, references with their
qualifications). A file that PyYAML cannot decode, or whose documents are not all mappings, must give no
definitions. Prints one line per file and a summary; exits 1 on any disagreement.
"""
import json
import os
import re
import sys
import yaml

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compose import strip_credentials  # noqa: E402
from gitlab import Loader, dynamic  # noqa: E402

WORKLOADS = {"Job", "Pod", "CronJob", "DaemonSet", "Deployment", "ReplicaSet", "StatefulSet", "ReplicationController"}
INFRASTRUCTURE = {"Role", "Secret", "ConfigMap", "Namespace", "ClusterRole", "RoleBinding", "StorageClass",
                  "NetworkPolicy", "ServiceAccount", "PersistentVolume", "ClusterRoleBinding",
                  "PersistentVolumeClaim"}
MACROS = {"@yearly", "@annually", "@monthly", "@weekly", "@daily", "@midnight", "@hourly"}
BOUNDS = [(0, 59), (0, 23), (1, 31), (1, 12), (0, 7)]
BOUND = 8192


def definition_kind(kind):
    if kind in WORKLOADS:
        return "workload"
    if kind == "Service":
        return "service"
    return "infrastructure" if kind in INFRASTRUCTURE else "resource"


def valid_schedule(text):
    if text in MACROS:
        return True
    fields = text.split()
    if len(fields) != 5:
        return False
    for field, (low, high) in zip(fields, BOUNDS):
        if not re.fullmatch(r"[0-9*/?,\-]+", field):
            return False
        for item in field.split(","):
            parts = item.split("/")
            if len(parts) > 2:
                return False
            if parts[0] in ("*", "?"):
                continue
            bounds = parts[0].split("-")
            if len(bounds) > 2:
                return False
            for b in bounds:
                if not b.isdigit() or not low <= int(b) <= high:
                    return False
    return True


def image_value(image):
    """What the report keeps of an image: an address without credentials, query and fragment; user information
    before an "@" that does not introduce a digest goes too."""
    if "://" in image:
        return strip_credentials(image)
    rest = image
    while "@" in rest:
        at = rest.index("@")
        if re.fullmatch(r"[a-z0-9+._-]+:[0-9a-fA-F]{32,}", rest[at + 1:]):
            break
        rest = rest[at + 1:]
    return rest


def images(value, depth):
    if depth > 64:
        return []
    out = []
    if isinstance(value, dict):
        for k, v in value.items():
            if k in ("containers", "initContainers") and isinstance(v, list):
                out += [c["image"] for c in v if isinstance(c, dict) and isinstance(c.get("image"), str)]
        for v in value.values():
            out += images(v, depth + 1)
    elif isinstance(value, list):
        for v in value:
            out += images(v, depth + 1)
    return out


def expected_object(doc):
    api, kind = doc.get("apiVersion"), doc.get("kind")
    if isinstance(api, str) and api.startswith("tekton.dev/"):
        provider, kind = "tekton", kind if isinstance(kind, str) else ""
        dkind = "workflow"
    elif isinstance(api, str) and api and isinstance(kind, str) and kind:
        provider, dkind = "kubernetes", definition_kind(kind)
    else:
        return None
    name, ns = kind, ""
    meta = doc.get("metadata")
    if isinstance(meta, dict):
        if isinstance(meta.get("name"), str):
            name = meta["name"]
        if isinstance(meta.get("namespace"), str):
            ns = meta["namespace"]
    if name == "":
        return None
    refs = []
    spec = doc.get("spec")
    if isinstance(spec, dict) and (provider == "tekton" or dkind == "workload"):
        for image in images(spec, 0):
            refs.append(("image", image_value(image)[:BOUND], "unresolved" if dynamic(image) else "external"))
    if isinstance(spec, dict) and provider == "kubernetes" and kind == "CronJob":
        schedule = spec.get("schedule")
        if isinstance(schedule, str):
            if dynamic(schedule):
                refs.append(("cron_schedule", "", "unresolved"))
            elif valid_schedule(schedule):
                refs.append(("cron_schedule", schedule[:BOUND], "declared"))
        suspend = spec.get("suspend")
        if isinstance(suspend, bool):
            refs.append(("cron_suspend", "true" if suspend else "false", "declared"))
        elif isinstance(suspend, str) and dynamic(suspend):
            refs.append(("cron_suspend", "", "unresolved"))
        zone = spec.get("timeZone")
        if isinstance(zone, str):
            refs.append(("cron_timezone", "", "unresolved" if dynamic(zone) else "withheld_value"))
    return [dkind, provider, name[:BOUND], kind[:BOUND], ns[:BOUND], sorted(refs)]


def expected_file(path):
    try:
        docs = list(yaml.load_all(open(path, "rb"), Loader=Loader))
    except yaml.YAMLError:
        return []
    if any(d is not None and not isinstance(d, dict) for d in docs):
        return []
    out, seen = [], {}
    for doc in docs[:128]:
        if doc is None:
            continue
        obj = expected_object(doc)
        if obj is None:
            continue
        key = (obj[0], obj[1], obj[2])
        seen[key] = seen.get(key, 0) + 1
        if seen[key] > 1:
            obj[2] = f"{obj[2]}#document-{seen[key]}"[:BOUND]
        out.append(obj)
    return out


def main():
    root, defs_path, files = os.path.realpath(sys.argv[1]), sys.argv[2], sys.argv[3:]
    ours_all = json.load(open(defs_path))
    totals = dict(files=0, agreed=0, objects=0, tekton=0, images=0, cron=0)
    kinds = {}
    bad = 0
    for rel in files:
        totals["files"] += 1
        want = sorted(expected_file(os.path.join(root, rel)), key=str)
        got = sorted(([d["kind"], d["provider"], d["name"], d.get("k8s_kind", ""), d.get("namespace", ""),
                       sorted((r["kind"], r["value"], r["qualification"]) for r in d["references"])]
                      for d in ours_all if d["path"] == rel and d["provider"] in ("kubernetes", "tekton")), key=str)
        if got != want:
            bad += 1
            print(f"{rel}: DISAGREE")
            print(f"  ours   {got}")
            print(f"  PyYAML {want}")
            continue
        totals["agreed"] += 1
        for obj in want:
            totals["objects"] += 1
            totals["tekton"] += obj[1] == "tekton"
            totals["images"] += sum(r[0] == "image" for r in obj[5])
            totals["cron"] += sum(r[0].startswith("cron_") for r in obj[5])
            kinds[obj[0]] = kinds.get(obj[0], 0) + 1
        print(f"{rel}: agree ({len(want)} objects)")
    print("summary: " + ", ".join(f"{k} {v}" for k, v in totals.items()) + ", kinds " +
          ", ".join(f"{k} {v}" for k, v in sorted(kinds.items())))
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()

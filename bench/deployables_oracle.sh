#!/usr/bin/env bash
# The cluster, chart, serverless, infrastructure and pipeline readers over real repositories, through the map
# road's reports tool (the deployables report), against their oracles (src/deployables/testdata/oracles/):
#   bench/deployables_oracle.sh BUILD_DIR kubernetes REPO...  `kubectl kustomize` of every kustomization directory
#                                                             of REPO (those that render offline), every other
#                                                             *.yaml/*.yml manifest of REPO, and a fixed set of
#                                                             `kubectl create ... --dry-run=client -o yaml`
#                                                             manifests, against PyYAML (kubernetes.py)
#   bench/deployables_oracle.sh BUILD_DIR helm REPO...        every Chart.yaml against PyYAML (helm.py), and every
#                                                             values.yaml against the Kubernetes rules
#   bench/deployables_oracle.sh BUILD_DIR terraform REPO...   every directory of .tf files where `terraform get`
#                                                             succeeds offline (local modules only): its
#                                                             .terraform/modules/modules.json (terraform.py)
#   bench/deployables_oracle.sh BUILD_DIR read REPO...        the whole report of REPO (read as a tree of its own,
#                                                             so that no folder is left out by name): definitions
#                                                             by provider, and every diagnostic
# REPO is a bare Git directory (a mirror) or a folder; BUILD_DIR holds tools/tovrik_mapreports. Exits 1 when any
# file disagrees (kubernetes, helm, terraform) or when a reader fails on a file (read).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
build=$1
mode=$2
shift 2
driver=$build/tools/tovrik_mapreports
oracles=$here/../src/deployables/testdata/oracles
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
max_bytes=$((256 * 1024))

# definitions TREE OUT: the deployables definitions of one scan of TREE, as a JSON list; prints the diagnostics.
definitions() {
  "$driver" --source directory --error-policy continue "$1" 2> "$work/driver.err" |
    python3 -c '
import json, sys
d = json.load(sys.stdin)["deployables"]
json.dump(d["definitions"], open(sys.argv[1], "w"))
for g in d["diagnostics"]:
    print("  diagnostic %s: %s: %s" % (g["path"], g["code"], g["message"]))' "$2"
}

# flat_copy TREE LIST DEST SUFFIX: each file of LIST (paths relative to TREE) copied to DEST/<path with "/" as
# "_">SUFFIX, so that no name reaches a reader by its own base name.
flat_copy() {
  while read -r f; do cp "$1/$f" "$3/$(echo "$f" | tr / _)$4"; done < "$2"
}

for repo in "$@"; do
  name=$(real_name "$repo")
  tree=$(head_tree "$repo" "$work/$name")
  flat=$work/$name-flat
  mkdir -p "$flat"
  case $mode in
    kubernetes)
      mkdir -p "$flat/kustomize" "$flat/raw" "$flat/create"
      rendered=0 refused=0
      while read -r dir; do
        if kubectl kustomize "$tree/$dir" > "$flat/kustomize/$(echo "$dir" | tr / _).yaml" 2> /dev/null; then
          rendered=$((rendered + 1))
        else
          rm -f "$flat/kustomize/$(echo "$dir" | tr / _).yaml"
          refused=$((refused + 1))
        fi
      done < <(cd "$tree" && find . -name kustomization.yaml -o -name kustomization.yml | xargs -r -n1 dirname |
        sed 's|^\./||' | LC_ALL=C sort)
      (cd "$tree" && find . -type f \( -name '*.yaml' -o -name '*.yml' \) -size -${max_bytes}c \
        -not -iname 'kustomization.y*ml' -not -iname 'chart.yaml' -not -iname 'skaffold.y*ml' \
        -not -iname 'serverless.y*ml' -not -iname '*compose*.y*ml' -not -iname '.gitlab-ci.y*ml' \
        -not -path './.github/*' -not -path '*/templates/*' | sed 's|^\./||' | LC_ALL=C sort) > "$work/list"
      flat_copy "$tree" "$work/list" "$flat/raw" ".yaml"
      (
        cd "$flat/create"
        # Roles and cluster roles need the server's resource list: they are left out.
        k() { kubectl create "$@" --dry-run=client -o yaml; }
        k deployment web --image=nginx:1.25 --replicas=2 > deployment.yaml
        k deployment multi --image=busybox --image=registry.example.com/team/app:2.0 > deployment-images.yaml
        k job migrate --image=migrate/migrate:v4 > job.yaml
        k cronjob nightly --image=busybox --schedule='*/5 * * * *' > cronjob.yaml
        k service clusterip web --tcp=80:8080 > service.yaml
        k service nodeport edge --tcp=443:8443 > service-nodeport.yaml
        k service externalname db --external-name=db.example.com > service-externalname.yaml
        k configmap settings --from-literal=LOG_LEVEL=info > configmap.yaml
        k secret generic creds --from-literal=token=not-a-secret > secret.yaml
        k namespace shop > namespace.yaml
        k serviceaccount builder > serviceaccount.yaml
        k rolebinding reader-binding --role=reader --serviceaccount=shop:builder > rolebinding.yaml
        k clusterrolebinding viewer-binding --clusterrole=viewer --user=ops > clusterrolebinding.yaml
        k ingress web --rule='shop.example.com/*=web:80' > ingress.yaml
        k priorityclass high --value=1000 > priorityclass.yaml
        k quota pods --hard=pods=10 > quota.yaml
        k poddisruptionbudget web --selector=app=web --min-available=1 > pdb.yaml
        # One file of several documents, as `kubectl create` users concatenate them.
        for f in deployment.yaml service.yaml configmap.yaml; do echo '---'; cat "$f"; done > bundle.yaml
      )
      mapfile -t files < <(cd "$flat" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
      echo "$name: kustomize rendered $rendered (refused $refused), $(wc -l < "$work/list") manifests," \
        "$(ls "$flat/create" | wc -l) kubectl create files"
      definitions "$flat" "$work/defs.json"
      python3 "$oracles/kubernetes.py" "$flat" "$work/defs.json" "${files[@]}" > "$work/out" || status=1
      grep -v ': agree' "$work/out" || true
      ;;
    helm)
      (cd "$tree" && find . -type f -name Chart.yaml -size -${max_bytes}c | sed 's|^\./||' | LC_ALL=C sort) > "$work/list"
      while read -r f; do
        d=$flat/charts/$(dirname "$f" | tr / _)
        mkdir -p "$d"
        cp "$tree/$f" "$d/Chart.yaml"
        if [ -f "$tree/$(dirname "$f")/values.yaml" ]; then cp "$tree/$(dirname "$f")/values.yaml" "$d/values.yaml"; fi
      done < "$work/list"
      mapfile -t charts < <(cd "$flat" && find . -name Chart.yaml | sed 's|^\./||' | LC_ALL=C sort)
      mapfile -t values < <(cd "$flat" && find . -name values.yaml -size -${max_bytes}c | sed 's|^\./||' | LC_ALL=C sort)
      echo "$name: ${#charts[@]} charts, ${#values[@]} values files"
      definitions "$flat" "$work/defs.json"
      python3 "$oracles/helm.py" "$flat" "$work/defs.json" "${charts[@]}" > "$work/out" || status=1
      grep -v ': agree' "$work/out" || true
      python3 "$oracles/kubernetes.py" "$flat" "$work/defs.json" "${values[@]}" > "$work/out" || status=1
      grep -v ': agree' "$work/out" | sed 's/^summary:/values summary:/' || true
      ;;
    terraform)
      mkdir -p "$flat/r"
      cp -r "$tree/." "$flat/r"
      roots=()
      while read -r dir; do
        # Offline: a registry or remote module makes `terraform get` fail, and the directory is left out.
        if (cd "$flat/r/$dir" && TF_IN_AUTOMATION=1 timeout 60 terraform get > /dev/null 2>&1); then
          roots+=("r/$dir")
        fi
        rm -rf "$flat/r/$dir/.terraform.lock.hcl"
      done < <(cd "$flat/r" && find . -name '*.tf' -not -path '*/.terraform/*' | xargs -r -n1 dirname | sort -u |
        sed 's|^\./||')
      echo "$name: ${#roots[@]} directories resolved offline by terraform get"
      # The module copies under .terraform are the manifest's, not the repository's: keep them out of the scan.
      mkdir -p "$work/manifests"
      for r in "${roots[@]}"; do
        mkdir -p "$work/manifests/$r/.terraform/modules"
        cp "$flat/$r/.terraform/modules/modules.json" "$work/manifests/$r/.terraform/modules/"
        rm -rf "$flat/$r/.terraform"
      done
      definitions "$flat" "$work/defs.json"
      python3 - "$flat" "$work/manifests" <<'PY'
import shutil, sys, os
flat, manifests = sys.argv[1], sys.argv[2]
for d, _, fs in os.walk(manifests):
    for f in fs:
        dst = os.path.join(flat, os.path.relpath(d, manifests))
        os.makedirs(dst, exist_ok=True)
        shutil.copy(os.path.join(d, f), dst)
PY
      python3 "$oracles/terraform.py" "$flat" "$work/defs.json" "${roots[@]}" || status=1
      ;;
    read)
      mkdir -p "$flat/r"
      cp -r "$tree/." "$flat/r"
      "$driver" --source directory --error-policy continue "$flat" 2> "$work/driver.err" | python3 -c '
import json, sys
d = json.load(sys.stdin)["deployables"]
c = d["coverage"]
providers = {}
for x in d["definitions"]:
    providers[x["provider"]] = providers.get(x["provider"], 0) + 1
print(sys.argv[1] + ": candidates %d, read %d, parsed %d, definitions %s, omissions %s" % (
    c["candidate_files"], c["read_files"], c["parsed_files"], providers, d["omissions"]))
failed = 0
for g in d["diagnostics"]:
    print("  diagnostic %s: %s: %s" % (g["path"], g["code"], g["message"]))
    failed += g["code"] == "parse_error"
sys.exit(1 if failed else 0)' "$name" || status=1
      ;;
    *) echo "usage: bench/deployables_oracle.sh BUILD_DIR kubernetes|helm|terraform|read REPO..." >&2; exit 2 ;;
  esac
done
exit $status

# Verdicts of python's jsonschema (draft 2020-12) on a corpus: each schema is checked against the meta-schema,
# then every document listed for it is validated.
#   python3 jsonschema_verdicts.py SCHEMA_DIR MANIFEST
# SCHEMA_DIR holds NAME.schema.json files; MANIFEST has lines "NAME<TAB>DOCUMENT_PATH". Prints "PATH<TAB>valid" or
# "PATH<TAB>invalid" per document; a schema that fails check_schema ends the run with status 2.
import json
import sys

from jsonschema import Draft202012Validator


def main():
    schema_dir, manifest = sys.argv[1], sys.argv[2]
    validators = {}
    out = []
    with open(manifest, encoding="utf-8") as f:
        for line in f:
            name, path = line.rstrip("\n").split("\t")
            if name not in validators:
                with open(f"{schema_dir}/{name}.schema.json", encoding="utf-8") as s:
                    schema = json.load(s)
                try:
                    Draft202012Validator.check_schema(schema)
                except Exception as e:  # noqa: BLE001 - any failure is the verdict
                    print(f"check_schema {name}: {e}", file=sys.stderr)
                    sys.exit(2)
                validators[name] = Draft202012Validator(schema)
            with open(path, encoding="utf-8") as d:
                doc = json.load(d)
            out.append(f"{path}\t{'valid' if validators[name].is_valid(doc) else 'invalid'}")
    print("\n".join(out))


main()

# read_json.py - reads a file with Python's json module (strict: raw control characters in
# strings are refused) and prints the value as compact JSON with only ASCII characters.
import json
import sys

with open(sys.argv[1], encoding="utf-8") as handle:
    value = json.load(handle)
print(json.dumps(value, ensure_ascii=True, separators=(",", ":")), end="")

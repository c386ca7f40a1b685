# hash_tree.py - the size and SHA-256 of every file under a folder, computed by hashlib.
#
# Usage: hash_tree.py FOLDER
# Prints a JSON object from each file's path relative to FOLDER ("/" separated) to
# {"bytes": size, "sha256": digest}.
import hashlib
import json
import os
import sys

root = sys.argv[1]
files = {}
for folder, _, names in os.walk(root):
    for name in names:
        path = os.path.join(folder, name)
        with open(path, "rb") as handle:
            data = handle.read()
        files[os.path.relpath(path, root).replace(os.sep, "/")] = {
            "bytes": len(data), "sha256": hashlib.sha256(data).hexdigest()}
json.dump(files, sys.stdout, ensure_ascii=False, sort_keys=True)

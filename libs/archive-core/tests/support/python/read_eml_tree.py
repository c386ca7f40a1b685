# read_eml_tree.py - reads every .eml file under a folder with Python's email package.
#
# Usage: read_eml_tree.py FOLDER
# Prints a JSON list, in order of relative path, of one object per .eml file: its path relative
# to FOLDER ("/" separated), the Subject header, the plain-text body with its line ends as line
# feeds and its final line ends removed (empty when there is none),
# the parser's defects, the count of line ends other than CR LF, and the SHA-256 of the file.
import hashlib
import json
import os
import sys
from email import policy
from email.parser import BytesParser

from check_mime import bare_line_ends, defects_of


def read_one(data: bytes) -> dict:
    message = BytesParser(policy=policy.default).parsebytes(data)
    defects = []
    for part in message.walk():
        defects.extend(defects_of(part))
    body = message.get_body(preferencelist=("plain",))
    subject = message["Subject"]
    return {
        "subject": None if subject is None else str(subject),
        "body": "" if body is None else body.get_content().replace("\r\n", "\n").rstrip("\n"),
        "defects": defects,
        "bare_line_ends": bare_line_ends(data),
    }


def main() -> int:
    root = sys.argv[1]
    found = []
    for folder, _, names in os.walk(root):
        for name in names:
            if not name.endswith(".eml"):
                continue
            path = os.path.join(folder, name)
            with open(path, "rb") as handle:
                data = handle.read()
            entry = {"path": os.path.relpath(path, root).replace(os.sep, "/"),
                     "sha256": hashlib.sha256(data).hexdigest()}
            try:
                entry.update(read_one(data))
            except Exception as error:  # a parser crash is a finding, not a checker failure
                entry.update({"subject": None, "body": "", "bare_line_ends": 0,
                              "defects": [f"parser raised {type(error).__name__}: {error}"]})
            found.append(entry)
    found.sort(key=lambda entry: entry["path"])
    json.dump(found, sys.stdout, ensure_ascii=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())

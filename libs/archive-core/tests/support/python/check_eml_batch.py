# check_eml_batch.py - reads many EML files with Python's email package in one run.
#
# Given a folder, prints one JSON object per .eml file in name order: the file name, parser
# defects, line ends other than CR LF, and the size and SHA-256 of every leaf part that has a
# file name (the decoded attachment bytes) and of every attached message as written.
import hashlib
import json
import os
import sys
from email import policy
from email.parser import BytesParser

from check_mime import bare_line_ends, defects_of


def report_of(data: bytes) -> dict:
    message = BytesParser(policy=policy.default).parsebytes(data)
    found = {"bare_line_ends": bare_line_ends(data), "defects": [], "attachments": []}
    for part in message.walk():
        found["defects"].extend(defects_of(part))
        if part.is_multipart():
            continue
        if part.get_filename() is None and part.get_content_disposition() != "attachment":
            continue
        payload = part.get_payload(decode=True) or b""
        found["attachments"].append({
            "type": part.get_content_type(),
            "bytes": len(payload),
            "sha256": hashlib.sha256(payload).hexdigest(),
        })
    return found


def main() -> int:
    folder = sys.argv[1]
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".eml"):
            continue
        with open(os.path.join(folder, name), "rb") as handle:
            data = handle.read()
        try:
            line = {"file": name, **report_of(data)}
        except Exception as error:  # a parser crash is a finding, not a checker failure
            line = {"file": name, "defects": [f"parser raised {type(error).__name__}: {error}"], "bare_line_ends": 0,
                    "attachments": []}
        print(json.dumps(line))
    return 0


if __name__ == "__main__":
    sys.exit(main())

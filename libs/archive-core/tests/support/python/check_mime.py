# check_mime.py - reads one MIME message with Python's email package and reports what it saw.
#
# The C++ tests write a message to a file, run this script on it and compare the JSON it
# prints with what they wrote: parser defects (message, parts and headers), line ends other
# than CR LF, the longest line, the groups and mailboxes of the address headers, every
# multipart's type, boundary and children, and every leaf part's type, transfer encoding,
# longest encoded body line and decoded payload.
import hashlib
import json
import sys
from email import policy
from email.parser import BytesParser


def bare_line_ends(data: bytes) -> int:
    bare = 0
    for index, byte in enumerate(data):
        if byte == 0x0A and (index == 0 or data[index - 1] != 0x0D):
            bare += 1
        elif byte == 0x0D and (index + 1 == len(data) or data[index + 1] != 0x0A):
            bare += 1
    return bare


def defects_of(part) -> list:
    found = [type(defect).__name__ for defect in part.defects]
    for name, value in part.items():
        found.extend(f"{name}: {type(defect).__name__}" for defect in getattr(value, "defects", ()))
    return found


ADDRESS_HEADERS = ("From", "To", "Cc", "Bcc")


def groups_of(header) -> list:
    """Each group of an address header: its display name (null for a bare mailbox) and the
    display names and addresses of its mailboxes."""
    return [{"display_name": group.display_name,
             "mailboxes": [[mailbox.display_name, mailbox.addr_spec] for mailbox in group.addresses]}
            for group in header.groups]


def main() -> int:
    with open(sys.argv[1], "rb") as handle:
        data = handle.read()
    message = BytesParser(policy=policy.default).parsebytes(data)
    report = {
        "bare_line_ends": bare_line_ends(data),
        "max_line_length": max((len(line) for line in data.split(b"\r\n")), default=0),
        "defects": [],
        "parts": [],
        "headers": {name: str(value) for name, value in message.items()},
        "address_groups": {name: groups_of(message[name]) for name in ADDRESS_HEADERS if name in message},
        "multiparts": [],
    }
    for part in message.walk():
        report["defects"].extend(defects_of(part))
        if part.is_multipart():
            report["multiparts"].append({
                "content_type": part.get_content_type(),
                "boundary": part.get_boundary(),
                "children": [child.get_content_type() for child in part.get_payload()],
            })
            continue
        cte = str(part.get("Content-Transfer-Encoding", "7bit")).lower()
        raw = part.get_payload(decode=False)
        if isinstance(raw, str):
            encoded_lines = raw.splitlines()
        else:
            encoded_lines = []
        payload = part.get_payload(decode=True) or b""
        report["parts"].append({
            "content_type": part.get_content_type(),
            "cte": cte,
            "filename": part.get_filename(),
            "max_encoded_line": max((len(line) for line in encoded_lines), default=0),
            "payload_hex": payload.hex(),
            "payload_sha256": hashlib.sha256(payload).hexdigest(),
        })
    print(json.dumps(report))
    return 0


if __name__ == "__main__":
    sys.exit(main())

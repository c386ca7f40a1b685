# read_mbox.py - reads an mbox file with Python's mailbox module and prints its messages as JSON:
# for each, the separator's sender and date, the Subject header, the message bytes, the plain-text
# body with its line ends as line feeds and its final line ends removed (empty when there is
# none) and the parser's defects.
import email
import email.policy
import json
import mailbox
import sys

from check_mime import defects_of

box = mailbox.mbox(sys.argv[1], create=False)
messages = []
for key in box.keys():
    raw = box.get_bytes(key)
    parsed = email.message_from_bytes(raw, policy=email.policy.default)
    messages.append({
        "from": box.get_message(key).get_from(),
        "subject": str(parsed["Subject"]),
        "bytes": raw.decode("utf-8"),
        "body": (lambda body: "" if body is None else body.get_content().replace("\r\n", "\n").rstrip("\n"))(
            parsed.get_body(preferencelist=("plain",))),
        "defects": [defect for part in parsed.walk() for defect in defects_of(part)],
    })
json.dump(messages, sys.stdout, ensure_ascii=False)

# read_mbox.py - reads an mbox file with Python's mailbox module and prints its messages as JSON:
# for each, the separator's sender and date, the Subject header and the message bytes.
import email
import email.policy
import json
import mailbox
import sys

box = mailbox.mbox(sys.argv[1], create=False)
messages = []
for key in box.keys():
    raw = box.get_bytes(key)
    parsed = email.message_from_bytes(raw, policy=email.policy.default)
    messages.append({
        "from": box.get_message(key).get_from(),
        "subject": str(parsed["Subject"]),
        "bytes": raw.decode("utf-8"),
    })
json.dump(messages, sys.stdout, ensure_ascii=False)

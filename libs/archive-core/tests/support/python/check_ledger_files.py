# check_ledger_files.py - an independent reader of a run's ledger files and export-report.json.
#
# Usage: check_ledger_files.py FOLDER [--cancelled]
# Checks that every detail line and the report are exactly what Python's json module writes for
# the values they parse to (compact lines, two-space indented report), that keys come in their
# order, and that the report's counters, lists and status follow from the detail files.
# Prints one line per problem and exits with 1 if there is any.
import collections
import json
import os
import sys

REPORT_KEYS = [
    "format", "source_archive", "source_items", "exported_items", "failed_items", "skipped_items",
    "associated_items_not_exported", "attachments", "body_origins", "conversions", "warnings_total",
    "failures_total", "warnings_by_code", "failures_by_code", "source_problems", "status", "warnings",
    "failures", "attachment_records", "items", "detail_files",
]
RECORD_KEYS = ["item", "path", "name", "method", "outcome", "detail", "bytes", "sha256", "content_id",
               "inline_referenced"]
TOTAL_KEYS = ["total", "exact", "converted", "preserved_raw", "unsupported", "failed"]
OUTCOME_TOTALS = {"Exact": "exact", "Converted": "converted", "PreservedRaw": "preserved_raw",
                  "Unsupported": "unsupported", "Failed": "failed"}
KEPT = 2000

folder = sys.argv[1]
cancelled = "--cancelled" in sys.argv[2:]
problems = []


def check(condition, message):
    if not condition:
        problems.append(message)


def read_lines(name):
    with open(os.path.join(folder, name), "rb") as handle:
        text = handle.read().decode("utf-8")
    check(text == "" or text.endswith("\n"), f"{name}: does not end with a line feed")
    values = []
    for line in text.split("\n")[:-1]:
        value = json.loads(line)
        check(json.dumps(value, separators=(",", ":"), ensure_ascii=False) == line, f"{name}: not canonical: {line}")
        values.append(value)
    return values


def sorted_by_bytes(keys):
    return list(keys) == sorted(keys, key=lambda key: key.encode("utf-8"))


items = read_lines("items.jsonl")
records = read_lines("attachments.jsonl")
notices = read_lines("notices.jsonl")
with open(os.path.join(folder, "export-report.json"), "rb") as handle:
    report_text = handle.read().decode("utf-8")
report = json.loads(report_text)
check(json.dumps(report, indent=2, ensure_ascii=False) == report_text, "export-report.json: not canonical")
check(list(report) == REPORT_KEYS, f"report keys: {list(report)}")

# Items: one line per registered id, each outcome one variant.
outcomes = collections.Counter()
for line in items:
    check(list(line) == ["nid", "outcome"], f"item line keys: {line}")
    (variant, fields), = line["outcome"].items()
    expected_fields = {"Exported": ["output", "sha256"], "Failed": ["error"], "Skipped": ["reason"]}[variant]
    check(list(fields) == expected_fields, f"item outcome fields: {line}")
    outcomes[variant] += 1
nids = [line["nid"] for line in items]
check(len(set(nids)) == len(nids), "an item has two lines")
check(report["source_items"] == len(items), "source_items differs from items.jsonl")
check(report["exported_items"] == outcomes["Exported"], "exported_items")
check(report["failed_items"] == outcomes["Failed"], "failed_items")
check(report["skipped_items"] == outcomes["Skipped"], "skipped_items")
check(report["exported_items"] + report["failed_items"] + report["skipped_items"] == report["source_items"],
      "outcomes do not add up to source_items")

# Attachments: totals by outcome and the kept records.
totals = dict.fromkeys(TOTAL_KEYS, 0)
for record in records:
    check(list(record) == RECORD_KEYS, f"record keys: {record}")
    totals["total"] += 1
    totals[OUTCOME_TOTALS[record["outcome"]]] += 1
check(list(report["attachments"]) == TOTAL_KEYS, "attachment total keys")
check(report["attachments"] == totals, f"attachment totals {report['attachments']} != {totals}")
check(report["attachment_records"] == records[:KEPT], "attachment_records are not the first records")

# Notices: counts by code, totals and the kept lists.
kept = {"warning": [], "failure": []}
by_code = {"warning": collections.Counter(), "failure": collections.Counter()}
for line in notices:
    check(list(line) == ["kind", "notice"], f"notice line keys: {line}")
    check(list(line["notice"]) == ["item", "code", "detail"], f"notice keys: {line}")
    kept[line["kind"]].append(line["notice"])
    by_code[line["kind"]][line["notice"]["code"]] += 1
check(report["warnings"] == kept["warning"][:KEPT], "warnings are not the first warnings")
check(report["failures"] == kept["failure"][:KEPT], "failures are not the first failures")
check(report["warnings_by_code"] == dict(by_code["warning"]), "warnings_by_code")
check(report["failures_by_code"] == dict(by_code["failure"]), "failures_by_code")
for key in ("warnings_by_code", "failures_by_code", "body_origins"):
    check(sorted_by_bytes(report[key]), f"{key} not sorted by bytes")
check(report["warnings_total"] == len(kept["warning"]), "warnings_total")
check(report["failures_total"] == len(kept["failure"]), "failures_total")
check(by_code["failure"]["ITEM_FAILED"] >= report["failed_items"], "a failed item without ITEM_FAILED")

# The status, recomputed.
if (totals["failed"] or report["failed_items"] or totals["unsupported"] or report["source_problems"]
        or "REPORT_WRITE" in by_code["failure"]):
    status = "Incomplete"
elif cancelled:
    status = "Cancelled"
elif report["warnings_total"]:
    status = "CompleteWithWarnings"
elif totals["converted"] or report["conversions"]:
    status = "CompleteWithConversions"
else:
    status = "Complete"
check(report["status"] == status, f"status {report['status']} != {status}")

check(report["items"] == {}, "items is not empty")
check(report["detail_files"] == {name: os.path.join(folder, f"{name}.jsonl") for name in ("items", "attachments", "notices")},
      f"detail_files {report['detail_files']}")

for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)

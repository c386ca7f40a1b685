#!/usr/bin/env python3
"""Generates the decoder tables of the text library from the WHATWG Encoding Standard's index data.

Input: encoding-indexes.js as installed by Debian's libjs-text-encoding (a JavaScript wrapper
around one JSON object that holds every index of the standard). Output: one C++ source file that
defines the tables declared in src/text/tables.hpp. Run by CMake at build time; the output lives
in the build directory and is never committed.

The data of libjs-text-encoding predates the standard's adoption of GB18030-2022 (2024), which
changed 18 entries of index gb18030 from Private Use code points to the standard ones; those 18
entries are brought up to date here (see GB18030_2022 below). The index gb18030 ranges did not
change. An index file that already carries the new values is accepted as it is.

Usage: generate_tables.py --indexes encoding-indexes.js --output text_tables.cpp
"""

import argparse
import json
import os
import sys

# The single-byte tables in the order of text::Encoding (single_byte_table in tables.hpp finds an
# encoding's table by that order). ISO-8859-8-I uses the table of ISO-8859-8; x-user-defined is
# computed, not read.
SINGLE_BYTE = [
    "ibm866",
    "iso-8859-2",
    "iso-8859-3",
    "iso-8859-4",
    "iso-8859-5",
    "iso-8859-6",
    "iso-8859-7",
    "iso-8859-8",
    "iso-8859-10",
    "iso-8859-13",
    "iso-8859-14",
    "iso-8859-15",
    "iso-8859-16",
    "koi8-r",
    "koi8-u",
    "macintosh",
    "windows-874",
    "windows-1250",
    "windows-1251",
    "windows-1252",
    "windows-1253",
    "windows-1254",
    "windows-1255",
    "windows-1256",
    "windows-1257",
    "windows-1258",
    "x-mac-cyrillic",
    "x-user-defined",
]

# (index name, C++ array name, number of pointers); the element type follows from the data.
MULTI_BYTE = [
    ("gb18030", "kIndexGb18030", 23940),
    ("big5", "kIndexBig5", 19782),
    ("jis0208", "kIndexJis0208", 11280),
    ("jis0212", "kIndexJis0212", 8836),
    ("euc-kr", "kIndexEucKr", 23940),
]

GB18030_RANGES_COUNT = 207


def gb_pointer(lead, trail):
    """Pointer of a two-byte gb18030 sequence, as the gb18030 decoder computes it."""
    offset = 0x40 if trail < 0x7F else 0x41
    return (lead - 0x81) * 190 + (trail - offset)


# GB18030-2022 as adopted by the Encoding Standard (whatwg/encoding PR 336, 2024): these two-byte
# sequences now decode to the code points on the right instead of the Private Use code points in
# the middle. (The standard's gb18030 encoder keeps mapping the Private Use code points to the
# same bytes through a side table; the four-byte sequences that decode to the new code points
# through index gb18030 ranges are unchanged.)
GB18030_2022 = [
    ((0xA6, 0xD9), 0xE78D, 0xFE10),
    ((0xA6, 0xDA), 0xE78E, 0xFE12),
    ((0xA6, 0xDB), 0xE78F, 0xFE11),
    ((0xA6, 0xDC), 0xE790, 0xFE13),
    ((0xA6, 0xDD), 0xE791, 0xFE14),
    ((0xA6, 0xDE), 0xE792, 0xFE15),
    ((0xA6, 0xDF), 0xE793, 0xFE16),
    ((0xA6, 0xEC), 0xE794, 0xFE17),
    ((0xA6, 0xED), 0xE795, 0xFE18),
    ((0xA6, 0xF3), 0xE796, 0xFE19),
    ((0xFE, 0x59), 0xE81E, 0x9FB4),
    ((0xFE, 0x61), 0xE826, 0x9FB5),
    ((0xFE, 0x66), 0xE82B, 0x9FB6),
    ((0xFE, 0x67), 0xE82C, 0x9FB7),
    ((0xFE, 0x6D), 0xE832, 0x9FB8),
    ((0xFE, 0x7E), 0xE843, 0x9FB9),
    ((0xFE, 0x90), 0xE854, 0x9FBA),
    ((0xFE, 0xA0), 0xE864, 0x9FBB),
]


def fail(message):
    sys.stderr.write("generate_tables.py: error: %s\n" % message)
    sys.exit(1)


def load_indexes(path):
    with open(path, encoding="utf-8") as handle:
        source = handle.read()
    marker = 'global["encoding-indexes"] ='
    start = source.find(marker)
    if start < 0:
        fail("%s does not look like encoding-indexes.js (no %s)" % (path, marker))
    start = source.find("{", start)
    end = source.find("};", start)
    if start < 0 or end < 0:
        fail("%s: cannot find the index object" % path)
    try:
        return json.loads(source[start:end + 1])
    except ValueError as error:
        fail("%s: the index object is not JSON: %s" % (path, error))
    return None  # not reached


def utf8_bytes(code_point):
    return chr(code_point).encode("utf-8")


def single_byte_entries(name, indexes):
    if name == "x-user-defined":
        code_points = [0xF780 + pointer for pointer in range(128)]
    else:
        code_points = indexes.get(name)
        if code_points is None:
            fail("index %s is missing" % name)
        if len(code_points) != 128:
            fail("index %s has %d entries, expected 128" % (name, len(code_points)))
    entries = []
    for pointer, code_point in enumerate(code_points):
        if code_point is None:
            encoded, length = utf8_bytes(0xFFFD), 0x80 | 3
        else:
            if not 0x80 <= code_point <= 0xFFFF or 0xD800 <= code_point <= 0xDFFF:
                fail("index %s: pointer %d maps to U+%04X, outside the BMP range this table "
                     "supports" % (name, pointer, code_point))
            encoded = utf8_bytes(code_point)
            length = len(encoded)
        padded = encoded + b"\x00" * (3 - len(encoded))
        entries.append((padded, length, code_point))
    return entries


def c_char(value):
    return "'\\x%02X'" % value


def format_numbers(values, per_line, width):
    lines = []
    for start in range(0, len(values), per_line):
        chunk = values[start:start + per_line]
        lines.append("    " + ", ".join(("0x%0*X" % (width, v)) for v in chunk) + ",")
    return "\n".join(lines)


def append_definition(out, declaration, body):
    """Appends `declaration = { body };` and a blank line; body is a list of lines."""
    out.append(declaration + " = {")
    out.extend(body)
    out.append("};")
    out.append("")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--indexes", required=True, help="path of encoding-indexes.js")
    parser.add_argument("--output", required=True, help="C++ source file to write")
    args = parser.parse_args()

    indexes = load_indexes(args.indexes)
    out = []
    out.append("// Generated by libs/text/src/generate_tables.py from")
    out.append("// %s. Do not edit; do not commit." % os.path.basename(args.indexes))
    out.append("// The data comes from the WHATWG Encoding Standard's indexes, with index gb18030")
    out.append("// brought up to GB18030-2022 as the standard adopted it.")
    out.append('#include "tables.hpp"')
    out.append("")
    out.append("namespace text::detail {")
    out.append("")

    # Single-byte tables: the UTF-8 form of each byte 0x80..0xFF.
    tables = []
    for name in SINGLE_BYTE:
        tables.append("  {  // %s" % name)
        for padded, length, code_point in single_byte_entries(name, indexes):
            comment = "unmapped" if code_point is None else "U+%04X" % code_point
            tables.append("    {{%s, %s, %s}, 0x%02X},  // %s" % (
                c_char(padded[0]), c_char(padded[1]), c_char(padded[2]), length, comment))
        tables.append("  },")
    append_definition(out, "const SingleByteEntry kSingleByteTables[kSingleByteTableCount][128]",
                      tables)
    append_definition(out, "const char* const kSingleByteTableNames[kSingleByteTableCount]",
                      ['    "%s",' % name for name in SINGLE_BYTE])

    # Multi-byte indexes: code point per pointer, 0 where the index has none.
    for name, array, count in MULTI_BYTE:
        values = indexes.get(name)
        if values is None:
            fail("index %s is missing" % name)
        if len(values) > count:
            fail("index %s has %d entries, expected at most %d" % (name, len(values), count))
        values = [0 if v is None else v for v in values] + [0] * (count - len(values))
        if name == "gb18030":
            for (lead, trail), old, new in GB18030_2022:
                pointer = gb_pointer(lead, trail)
                if values[pointer] == old:
                    values[pointer] = new
                elif values[pointer] != new:
                    fail("index gb18030: pointer %d (0x%02X 0x%02X) maps to U+%04X, expected "
                         "U+%04X or U+%04X" % (pointer, lead, trail, values[pointer], old, new))
            # Facts of the current standard that the data must already carry.
            if values[gb_pointer(0xA8, 0xBC)] != 0x1E3F:
                fail("index gb18030: 0xA8 0xBC must map to U+1E3F (GB18030-2005)")
            if values[gb_pointer(0xA3, 0xA0)] != 0x3000:
                fail("index gb18030: 0xA3 0xA0 must map to U+3000")
        if name == "gb18030" and any(v == 0 for v in values):
            fail("index gb18030 must map every pointer")
        for pointer, value in enumerate(values):
            if value > 0x10FFFF or 0xD800 <= value <= 0xDFFF:
                fail("index %s: pointer %d maps to a non-scalar value 0x%X"
                     % (name, pointer, value))
        wide = any(v > 0xFFFF for v in values)
        ctype = "std::uint32_t" if wide else "std::uint16_t"
        append_definition(out, "const %s %s[%d]" % (ctype, array, count),
                          [format_numbers(values, 12, 5 if wide else 4)])

    ranges = indexes.get("gb18030-ranges")
    if ranges is None or len(ranges) != GB18030_RANGES_COUNT:
        fail("index gb18030-ranges must have %d ranges" % GB18030_RANGES_COUNT)
    previous = -1
    for pointer, code_point in ranges:
        if pointer <= previous:
            fail("index gb18030-ranges is not sorted by pointer")
        previous = pointer
    append_definition(out, "const std::uint32_t kGb18030RangePointers[kGb18030RangeCount]",
                      [format_numbers([r[0] for r in ranges], 10, 5)])
    append_definition(out, "const std::uint32_t kGb18030RangeCodePoints[kGb18030RangeCount]",
                      [format_numbers([r[1] for r in ranges], 10, 5)])
    out.append("}  // namespace text::detail")
    text = "\n".join(out) + "\n"

    # Write only on change, so that a rerun does not force a rebuild.
    try:
        with open(args.output, encoding="utf-8") as handle:
            if handle.read() == text:
                return
    except OSError:
        pass
    directory = os.path.dirname(args.output)
    if directory:
        os.makedirs(directory, exist_ok=True)
    temporary = args.output + ".tmp"
    with open(temporary, "w", encoding="utf-8", newline="\n") as handle:
        handle.write(text)
    os.replace(temporary, args.output)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Reads display HTML back with Python's own HTML parser and checks that nothing in it can run.

Argument: a JSON file holding a list of {"title": text, "html": text}. For each entry every
start tag must be one of the kept elements, every attribute one of the kept attributes (no
event handler), every link http, https or mailto, every image source a data URL of an image,
every CSS text free of fetching and running constructs, and no style element may hold
"</style". Prints one line per fault ("title: fault") and exits 1 when there is one.
"""
import html.parser
import json
import re
import sys

ELEMENTS = set("""a abbr acronym area article aside b bdi bdo big blockquote br caption center cite code col
colgroup data dd del details dfn div dl dt em figcaption figure font footer h1 h2 h3 h4 h5 h6 header hgroup hr
i img ins kbd li map mark nav ol p pre q rp rt rtc ruby s samp small span strike strong style sub summary sup
table tbody td th thead time tr tt u ul var wbr""".split())
EVERY = set("""lang title style class align valign bgcolor color dir width height border cellpadding
cellspacing face size background""".split())
PER_ELEMENT = {
    "a": {"href", "hreflang", "rel"}, "bdo": {"dir"}, "blockquote": {"cite"}, "q": {"cite"},
    "col": {"align", "char", "charoff", "span"}, "colgroup": {"align", "char", "charoff", "span"},
    "del": {"cite", "datetime"}, "ins": {"cite", "datetime"}, "hr": {"align", "size", "width"},
    "img": {"align", "alt", "height", "src", "width"}, "ol": {"start"},
    "table": {"align", "char", "charoff", "summary"}, "tbody": {"align", "char", "charoff"},
    "thead": {"align", "char", "charoff"}, "tr": {"align", "char", "charoff"},
    "td": {"align", "char", "charoff", "colspan", "headers", "rowspan"},
    "th": {"align", "char", "charoff", "colspan", "headers", "rowspan", "scope"},
}
CSS_FORBIDDEN = ("expression(", "image-set(", "behavior:", "-moz-binding", "@import")
WHITE = " \t\n\r\f\v\u0085\u00a0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200a\u2028\u2029\u202f\u205f\u3000"


def css_faults(css):
    lower = css.lower()
    for token in CSS_FORBIDDEN:
        if token in lower:
            yield f"CSS keeps {token!r}"
    if "\\" in lower.replace("<\\/style", ""):
        yield "CSS keeps a backslash"
    for match in re.finditer(r"url\(", lower):
        if not lower.startswith('url("data:image/', match.start()):
            yield "CSS url() that is not an image data URL"


class Checker(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.faults = []
        self.in_style = False

    def handle_starttag(self, tag, attrs):
        if tag not in ELEMENTS:
            self.faults.append(f"element <{tag}> kept")
        self.in_style = tag == "style"
        for name, value in attrs:
            value = value or ""
            if name not in EVERY and name not in PER_ELEMENT.get(tag, ()):
                self.faults.append(f"attribute {name} on <{tag}> kept")
            trimmed = value.strip(WHITE).lower()
            if name == "href" and not trimmed.startswith(("http://", "https://", "mailto:")):
                self.faults.append(f"link {value!r} kept")
            if name in ("src", "background") and not trimmed.startswith("data:image/"):
                self.faults.append(f"image source {value!r} kept")
            if name == "rel" and value != "noopener noreferrer":
                self.faults.append(f"rel {value!r}")
            if name == "style":
                self.faults.extend(css_faults(value))
        if tag == "a" and ("rel", "noopener noreferrer") not in attrs:
            self.faults.append("link without rel")

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        self.in_style = False

    def handle_endtag(self, tag):
        self.in_style = False

    def handle_data(self, data):
        if self.in_style:
            self.faults.extend(css_faults(data))

    def handle_comment(self, data):
        self.faults.append("comment kept")

    def handle_decl(self, decl):
        self.faults.append("declaration kept")

    def handle_pi(self, data):
        self.faults.append("processing instruction kept")

    def unknown_decl(self, data):
        self.faults.append("unknown declaration kept")


def style_end_faults(text):
    for match in re.finditer(r"<style[ >]", text):
        close = text.find("</style>", match.end())
        content = text[match.end():] if close < 0 else text[match.end():close]
        if re.search(r"</style", content, re.IGNORECASE):
            yield "a style element holds </style"


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        entries = json.load(f)
    failed = 0
    for entry in entries:
        checker = Checker()
        checker.feed(entry["html"])
        checker.close()
        faults = checker.faults + list(style_end_faults(entry["html"]))
        for fault in faults:
            print(f"{entry['title']}: {fault}")
        failed += bool(faults)
    print(f"checked {len(entries)} outputs, {failed} with faults")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

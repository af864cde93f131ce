#!/usr/bin/env python3
"""The main windows stay small to their users: at most LIMIT public declarations each
(members, fields, types and signals that other code may reach). Prints each class's count;
fails when one is over."""
import re
import sys

LIMIT = 40
CLASSES = [
    ("src/editor/editform.h", "TEditForm"),
    ("src/app/mainform.h", "TMainForm"),
    ("src/catalogue/cataloguepanel.h", "TCataloguePanel"),
]


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


def public_declarations(text, name):
    m = re.search(r"\bclass\s+" + name + r"\b[^;{]*\{", text)
    if not m:
        raise SystemExit(f"check-public: no class {name}")
    i, depth, access, count, start = m.end(), 1, "private", 0, m.end()
    while depth > 0:
        c = text[i]
        if c == "{":
            if depth == 1 and access in ("public", "signals"):
                count += 1  # a declaration with a body: counted at its opening brace
            depth += 1
            start = None
        elif c == "}":
            depth -= 1
            if depth == 1:
                start = i + 1
                # the body's closing brace may be followed by ";" of the same declaration
                j = i + 1
                while text[j] in " \t\n":
                    j += 1
                if text[j] == ";":
                    i = j
        elif depth == 1:
            if c == ";":
                piece = text[start:i].strip() if start is not None else ""
                if piece and access in ("public", "signals"):
                    count += 1
                start = i + 1
            elif c == ":" and start is not None:
                label = text[start:i].strip()
                if label in ("public", "protected", "private", "signals", "public slots", "private slots",
                             "protected slots", "Q_SIGNALS"):
                    access = "signals" if label in ("signals", "Q_SIGNALS") else label.split()[0]
                    start = i + 1
        i += 1
    return count


def main(root):
    failed = False
    for path, name in CLASSES:
        text = strip_comments(open(f"{root}/{path}", encoding="utf-8").read())
        text = re.sub(r"\bQ_OBJECT\b", "", text)
        n = public_declarations(text, name)
        print(f"{name}: {n} public declarations (at most {LIMIT})")
        failed |= n > LIMIT
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))

#!/usr/bin/env python3
"""No source of the kernel library names a common symbol by its text.

Every name of include/kiv/commonsyms_table.inc is interned once at start-up
and read through its _sym_ name; a gensym("name") or S("name") of one of
them inside a function looks the text up again on each call. Prints each
such literal as FILE:LINE: CALL -> _sym_FIELD and fails when there is one.

A literal that is a statement of its own only interns the name, which a
_sym_ name cannot say; it is left alone too. Literals outside function bodies (namespace-scope and member initializers,
tables of them) are left alone: they are evaluated when the library loads,
before the common symbols exist. So are preprocessor lines, whose context
is only known where they expand, and the folders that make the symbols.

usage: commonsyms_check.py SOURCE_DIR
"""

import os
import re
import sys

# The folders that intern the common symbols or run before they exist.
SKIPPED = ("core/base/", "core/values/symbol", "core/values/commonsyms")
SUFFIXES = (".c", ".cpp", ".h", ".mm", ".inc")
LITERAL = re.compile(r'(?<![\w.:>])(gensym|S)\(\s*"((?:[^"\\]|\\.)*)"\s*\)')


def common_names(root):
    """The table's text -> field, for texts that stand once."""
    names = {}
    rows = re.compile(r'^COMMON_SYMBOL\((s_\w+),\s*"((?:[^"\\]|\\.)*)"\)', re.M)
    with open(os.path.join(root, "include/kiv/commonsyms_table.inc"), encoding="utf-8") as f:
        for field, text in rows.findall(f.read()):
            names.setdefault(text, field[2:])
    return names


def ranked_folders(root):
    folders = []
    with open(os.path.join(root, "tests/core/layer_ranks.txt"), encoding="utf-8") as f:
        for line in f:
            parts = line.split("#", 1)[0].split()
            if len(parts) >= 2 and not parts[1].startswith("tests/"):
                folders.append(parts[1])
    return folders + ["app"]


def sources(root):
    for folder in ranked_folders(root):
        base = os.path.join(root, folder)
        if not os.path.isdir(base):
            continue
        for name in sorted(os.listdir(base)):
            path = os.path.join(folder, name)
            if name.endswith(SUFFIXES) and os.path.isfile(os.path.join(root, path)):
                if not path.startswith(SKIPPED):
                    yield path


FUNCTION_HEAD = re.compile(
    r"(\)\s*(const|override|final|noexcept|mutable|volatile|&&|&|->\s*[\w:<>*&, ]+|\s)*"
    r"|\[[^\[\]]*\]\s*|\btry\s*|\b(do|else)\s*)$"
)


def in_function_spans(text):
    """The (start, end) spans of the text inside function bodies, found by
    following braces outside comments, literals and preprocessor lines."""
    spans = []
    stack = []  # "ns", "class", "init" or "func"
    head_start = 0
    i, n = 0, len(text)
    func_start = None
    code = []  # the text with comments, literals and directives blanked

    def blank(a, b):
        code.append(" " * (b - a))

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            blank(i, j)
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            blank(i, j)
            i = j
        elif c == "#" and text[text.rfind("\n", 0, i) + 1 : i].strip() == "":
            j = i
            while True:
                j = text.find("\n", j)
                if j < 0 or text[j - 1] != "\\":
                    break
                j += 1
            j = n if j < 0 else j
            blank(i, j)
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i)
            delim = text[i + 2 : open_paren]
            j = text.find(")" + delim + '"', open_paren)
            j = n if j < 0 else j + len(delim) + 2
            blank(i, j)
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            j = min(n, j + 1)
            code.append(c + " " * (j - i - 2) + c if j - i >= 2 else c)
            i = j
        else:
            code.append(c)
            i += 1
    code = "".join(code)
    for i, c in enumerate(code):
        if c in ";":
            head_start = i + 1
        elif c == "{":
            head = code[head_start:i].strip()
            if func_start is not None:
                kind = "block"
            elif FUNCTION_HEAD.search(head):
                kind = "func"
                func_start = i
            elif re.search(r"\bnamespace\b|\bextern\s+\"", head):
                kind = "ns"
            elif re.search(r"\b(struct|class|union|enum)\b", head) and "=" not in head:
                kind = "class"
            else:
                kind = "init"
            stack.append(kind)
            head_start = i + 1
        elif c == "}":
            kind = stack.pop() if stack else "ns"
            if kind == "func":
                spans.append((func_start, i))
                func_start = None
            head_start = i + 1
    return spans, code


def literals(root, path, names):
    """(offset, length, call, field) of each common literal inside a function."""
    with open(os.path.join(root, path), encoding="utf-8", errors="surrogateescape") as f:
        text = f.read()
    spans, code = in_function_spans(text)
    found = []
    for m in LITERAL.finditer(text):
        if code[m.start()] == " " or m.group(2) not in names:
            continue  # in a comment or directive, or no common name
        before, after = code[: m.start()].rstrip()[-1:], code[m.end() :].lstrip()[:1]
        if after == ";" and before in (";", "{", "}"):
            continue  # a statement that interns the name: it has no _sym_ form
        if any(a < m.start() < b for a, b in spans):
            found.append((m.start(), m.end() - m.start(), m.group(0), names[m.group(2)]))
    return text, found


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1])
        return 2
    root = argv[1]
    names = common_names(root)
    bad = 0
    for path in sources(root):
        text, found = literals(root, path, names)
        for offset, _, call, field in found:
            line = text.count("\n", 0, offset) + 1
            print(f"{path}:{line}: {call} -> _sym_{field}")
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Fails on a class, struct, union or enum defined at global scope in the headers of the folders
given (under the source root): each folder's names live in its namespace (kit/ in `kit`,
kit/foundation/ in `kit::foundation`, pieces/ in `pieces`, core/ in `core`, data/ in `data`...),
so that no two files' names meet in one scope. A forward declaration at global scope fails too,
since it names a global class that is not there; Qt's own classes (Q...) are global and are
declared so. A `using namespace` outside every namespace block fails in headers and sources
alike: in a unity batch it would reach into the files compiled after it.

    check_namespaces.py <source root> <folder>...
    check_namespaces.py --apart <root> <folder>...

The folder "." stands for the files directly in the source root, without its subfolders.

With --apart, the folders hold files that a build of their own compiles (the Windows host, its
stand-in engine and application): none of the rest's namespaces exists there, so each
`using namespace` in them must sit inside a namespace block and name a namespace that those
folders declare themselves (or std). The Linux build never compiles them: this is where a
change to them fails first.
"""
import os
import re
import sys

WORD = re.compile(r"[A-Za-z_]\w*|\S")
# Where something may start that code_of blanks: all else is copied as it is.
SPECIAL = re.compile(r"[\n#/\"']")


def code_of(text):
    """The text with comments, literals and preprocessor lines blanked, newlines kept."""
    out = list(text)
    i, n, line_start = 0, len(text), True

    def blank(a, b):
        for k in range(a, b):
            if out[k] != "\n":
                out[k] = " "

    while i < n:
        special = SPECIAL.search(text, i)
        j = special.start() if special else n
        if j > i:
            line_start = line_start and not text[i:j].strip(" \t")
            i = j
            continue
        c = text[i]
        if c == "\n":
            line_start = True
            i += 1
            continue
        if c in " \t":
            i += 1
            continue
        if line_start and c == "#":
            j = i
            while True:
                k = text.find("\n", j)
                k = n if k < 0 else k
                if k > 0 and text[k - 1] == "\\":
                    j = k + 1
                    continue
                break
            blank(i, k)
            i = k
            continue
        line_start = False
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            blank(i, j)
            i = j
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            blank(i, j)
            i = j
            continue
        before = re.search(r"\w*$", text[max(0, i - 8):i]).group()
        raw = re.match(r'R"([^(\s]*)\(', text[i - 1:i + 20]) if before.endswith("R") else None
        if c == '"' and raw:
            end = text.find(")" + raw.group(1) + '"', i)
            blank(i + 1, end + len(raw.group(1)) + 1)
            i = end + len(raw.group(1)) + 2
            continue
        if c == '"' or (c == "'" and before in ("", "u", "U", "L", "u8")):
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            blank(i + 1, j)
            i = j + 1
            continue
        i += 1
    return "".join(out)


QT_NAME = re.compile(r"Q[A-Z_]\w*")


def forward_declaration(statement):
    """(line, keyword, name) when the statement declares a class ahead, else None."""
    words = [w for w, _ in statement]
    if words[:1] == ["template"] and ">" in words:
        depth = 0
        for k, w in enumerate(words):
            depth += (w == "<") - (w == ">")
            if w == ">" and depth == 0:
                statement, words = statement[k + 1:], words[k + 1:]
                break
    if len(words) >= 2 and words[0] in ("class", "struct", "union", "enum"):
        rest = words[2:] if words[0] == "enum" and words[1] in ("class", "struct") else words[1:]
        if len(rest) == 1 and re.fullmatch(r"[A-Za-z_]\w*", rest[0]):
            return statement[0][1], words[0], rest[0]
    return None


def global_definitions(path):
    """(line, keyword, name) of each definition, each forward declaration of a class of the
    application's own and each `using namespace`, outside every namespace."""
    text = open(path, encoding="utf-8").read()
    code = code_of(text)
    found = []
    scopes = []
    statement = []
    line, counted = 1, 0
    for m in WORD.finditer(code):
        word = m.group()
        line += code.count("\n", counted, m.start())
        counted = m.start()
        if word == "{":
            words = [w for w, _ in statement]
            if not scopes:
                for keyword in ("class", "struct", "union", "enum"):
                    if keyword in words and "(" not in words[: words.index(keyword)]:
                        after = [w for w, _ in statement[words.index(keyword) + 1:]]
                        names = [w for w in after if re.fullmatch(r"[A-Za-z_]\w*", w)
                                 and w not in ("class", "struct", "final", "alignas")]
                        line = statement[words.index(keyword)][1]
                        found.append((line, keyword, names[0] if names else "(unnamed)"))
                        break
            scopes.append(word)
            statement = []
        elif word == "}":
            if scopes:
                scopes.pop()
            statement = []
        elif word == ";":
            if not scopes and [w for w, _ in statement[:2]] == ["using", "namespace"]:
                found.append((statement[0][1], "using namespace", "".join(w for w, _ in statement[2:])))
            elif not scopes and statement:
                ahead = forward_declaration(statement)
                if ahead and not QT_NAME.fullmatch(ahead[2]):
                    line, keyword, name = ahead
                    found.append((line, keyword, name + " declared ahead"))
            statement = []
        else:
            statement.append((word, line))
    return found


NAMESPACE = re.compile(r"\bnamespace\s+([A-Za-z_][\w:]*)\s*\{")


def files_of(root, folder):
    walk = sorted(os.walk(os.path.join(root, folder)))
    for here, _, files in walk[:1] if folder == "." else walk:
        for name in sorted(files):
            if name.endswith((".h", ".cpp")):
                yield os.path.join(here, name)


def apart(root, folders):
    paths = [p for folder in folders for p in files_of(root, folder)]
    declared = {"std"}
    for path in paths:
        for m in NAMESPACE.finditer(code_of(open(path, encoding="utf-8").read())):
            declared.update(m.group(1).split("::")[:1])
    failures = 0
    for path in paths:
        text = code_of(open(path, encoding="utf-8").read())
        rel = os.path.relpath(path, root)
        for line, keyword, name in global_definitions(path):
            if keyword == "using namespace":
                print(f"{rel}:{line}: using namespace {name} at global scope; put it inside the file's namespace block")
                failures += 1
        for m in re.finditer(r"\busing\s+namespace\s+([A-Za-z_][\w:]*)\s*;", text):
            top = m.group(1).split("::")[0]
            if top not in declared:
                line = text.count("\n", 0, m.start()) + 1
                print(f"{rel}:{line}: using namespace {m.group(1)}: no file of this build declares it")
                failures += 1
    print(f"{failures} using-directives out of place in {', '.join(folders)}")
    return 1 if failures else 0


def main(argv):
    if argv[1:2] == ["--apart"]:
        return apart(argv[2], argv[3:])
    root, folders = argv[1], argv[2:]
    failures = 0
    for folder in folders:
        walk = sorted(os.walk(os.path.join(root, folder)))
        for here, _, files in walk[:1] if folder == "." else walk:
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(here, name)
                for line, keyword, cls in global_definitions(path):
                    if name.endswith(".cpp") and keyword != "using namespace":
                        continue
                    rel = os.path.relpath(path, root)
                    where = "inside the file's namespace block" if keyword == "using namespace" \
                        else "in its folder's namespace"
                    print(f"{rel}:{line}: {keyword} {cls} at global scope; put it {where}")
                    failures += 1
    print(f"{failures} global-scope definitions, declarations or using-directives in {', '.join(folders)}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

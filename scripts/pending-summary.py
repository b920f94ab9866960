#!/usr/bin/env python3
"""Counts the owner tables' slots from the source (for scripts/list-pending.sh):

    scripts/pending-summary.py [source root]

- tables: every `TableRegistration<Table>` outside tests, with its slots (the function pointers
  of `struct Table`);
- stand-in defaults: slots whose default in the table's constant initialiser is a pending
  stand-in (HALMORA_PENDING in the lambda, or in the body of the function named there, found in
  the same file);
- still stand-ins after start-up: of those, the slots no owner fills. An estimate read from the
  source: a slot counts as filled when a source file outside tests and outside the table's own
  file names the table and assigns the slot (`s.slot = ...` or `.slot = ...`), as the owners'
  Provided...Services() functions that app/EngineWiring installs do. A slot name that another
  table in the same file also has can make it count as filled when it is not;
  EngineWiringTest checks the real tables at run time;
- call sites: `seams::Table().` outside tests.
"""

import os
import re
import sys

PENDING = re.compile(r"HALMORA_PENDING(_RT)?\b")


def sources(root):
    for folder, dirs, files in os.walk(os.path.join(root, "src")):
        dirs[:] = [d for d in dirs if d not in ("tests", "fuzz") and not d.startswith(".")]
        for name in files:
            if name.endswith((".cpp", ".h")):
                path = os.path.join(folder, name)
                with open(path, errors="replace") as f:
                    yield path, f.read()


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def balanced(text, start, opening="{", closing="}"):
    """The text between the bracket at `start` and its partner (string literals skipped)."""
    depth, i, quote = 0, start, None
    while i < len(text):
        c = text[i]
        if quote:
            if c == "\\":
                i += 1
            elif c == quote:
                quote = None
        elif c in "\"'":
            quote = c
        elif c == opening:
            depth += 1
        elif c == closing:
            depth -= 1
            if depth == 0:
                return text[start + 1:i]
        i += 1
    return text[start + 1:]


def split_top(text):
    """The elements of an initialiser list: split at commas outside brackets and strings."""
    parts, depth, current, quote, i = [], 0, [], None, 0
    while i < len(text):
        c = text[i]
        if quote:
            current.append(c)
            if c == "\\" and i + 1 < len(text):
                current.append(text[i + 1])
                i += 1
            elif c == quote:
                quote = None
        elif c in "\"'":
            quote = c
            current.append(c)
        elif c in "({[":
            depth += 1
            current.append(c)
        elif c in ")}]":
            depth -= 1
            current.append(c)
        elif c == "," and depth == 0:
            parts.append("".join(current).strip())
            current = []
        else:
            current.append(c)
        i += 1
    if "".join(current).strip():
        parts.append("".join(current).strip())
    return parts


def function_body(text, name):
    m = re.search(r"\b" + re.escape(name) + r"\s*\([^;{]*\)[^;{()]*\{", text)
    return balanced(text, m.end() - 1) if m else ""


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    files = {path: strip_comments(text) for path, text in sources(root)}

    # The members of every struct that might be a table: name -> [slot names].
    structs = {}
    for text in files.values():
        for m in re.finditer(r"\bstruct\s+(\w+)\s*\{", text):
            body = balanced(text, m.end() - 1)
            slots = re.findall(r"\(\s*\*\s*(\w+)\s*\)\s*\(", body)
            if slots and m.group(1) not in structs:
                structs[m.group(1)] = slots

    tables = []  # (name, slots, pending defaults, file)
    for path, text in files.items():
        for m in re.finditer(r"TableRegistration<\s*([\w:]+)\s*>\s*\w+\s*\{", text):
            name = m.group(1).split("::")[-1]
            slots = structs.get(name, [])
            pending = set()
            init = re.search(r"ServiceTable<\s*[\w:]*\b" + name + r"\s*>\s*\w+\s*\{\s*[\w:]*\b" + name + r"\s*\{", text)
            if init:
                elements = split_top(balanced(text, init.end() - 1))
                for index, element in enumerate(elements):
                    d = re.match(r"\.(\w+)\s*=\s*(.*)$", element, re.S)
                    slot, value = (d.group(1), d.group(2)) if d else (slots[index] if index < len(slots) else None, element)
                    if slot is None:
                        continue
                    named = re.fullmatch(r"&?\s*([\w:]+)", value.strip())
                    if PENDING.search(value) or (named and PENDING.search(function_body(text, named.group(1).split("::")[-1]))):
                        pending.add(slot)
            tables.append((name, slots, pending, path))

    assigned = {p: set(re.findall(r"\.(\w+)\s*=(?!=)", t)) for p, t in files.items()}
    words = {p: set(re.findall(r"\w+", t)) for p, t in files.items()}
    still = 0
    for name, slots, pending, own in tables:
        filled = set()
        for p in files:
            if p != own and name in words[p]:
                filled |= assigned[p]
        still += len(pending - filled)

    calls = sum(len(re.findall(r"\bseams::[A-Z]\w*\(\)\s*\.", t)) for t in files.values())
    slot_count = sum(len(s) for _, s, _, _ in tables)
    defaults = sum(len(p) for _, _, p, _ in tables)
    print(f"{len(tables)} service tables hold {slot_count} slots, {defaults} of them with a pending stand-in "
          f"as default, {still} still stand-ins after start-up (estimated from the source), "
          f"reached from {calls} seams::X(). call sites outside tests")
    missing = [name for name, slots, _, _ in tables if not slots]
    if missing:
        print("tables whose struct was not found: " + ", ".join(missing))
    return 0


if __name__ == "__main__":
    sys.exit(main())

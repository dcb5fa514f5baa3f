#!/usr/bin/env python3
"""Checks that each library's DEPS in CMake name exactly the project libraries
whose headers its files include.

A library's files are its sources and the headers beside them that belong to
it (a header belongs to the library of the same folder whose source has the
header's name, else to the folder's only library). Prints one line per
library whose DEPS differ and exits 1; prints nothing and exits 0 otherwise.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PRODUCT = ["platform", "engine", "cellfile", "formats", "programs"]
LIBRARY = re.compile(r"kz_library\(\s*(\w+)(.*?)\)", re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def libraries():
    """name -> (folder, [source stems], [deps]) from every kz_library call."""
    found = {}
    for top in PRODUCT:
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            if "CMakeLists.txt" not in files:
                continue
            text = open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8").read()
            text = re.sub(r"#.*", "", text)
            for name, body in LIBRARY.findall(text):
                words = body.split()
                sources, deps, part = [], [], None
                for word in words:
                    if word in ("SOURCES", "DEPS"):
                        part = word
                    elif part == "SOURCES":
                        sources.append(word)
                    elif part == "DEPS":
                        deps.append(word)
                rel = os.path.relpath(folder, ROOT)
                found[name] = (rel, [os.path.splitext(s)[0] for s in sources], deps)
    return found


def owner_of_files(libs):
    """Relative file path -> library name, for sources and their headers."""
    owner = {}
    by_folder = {}
    for name, (folder, stems, _) in libs.items():
        by_folder.setdefault(folder, []).append(name)
        for stem in stems:
            owner[os.path.join(folder, stem + ".cpp")] = name
            owner[os.path.join(folder, stem + ".h")] = name
    for folder, names in by_folder.items():
        for entry in os.listdir(os.path.join(ROOT, folder)):
            path = os.path.join(folder, entry)
            if path in owner or not entry.endswith((".h", ".inc")):
                continue
            stem = os.path.splitext(entry)[0]
            # A header of no source of its own: the library whose sources
            # start with its name, else the folder's only library.
            match = [n for n in names if any(s.startswith(stem) for s in libs[n][1])]
            if len(match) == 1:
                owner[path] = match[0]
            elif len(names) == 1:
                owner[path] = names[0]
    return owner


def main():
    libs = libraries()
    owner = owner_of_files(libs)
    failures = []
    for name, (folder, _, deps) in sorted(libs.items()):
        used = set()
        for path, lib in owner.items():
            if lib != name or not os.path.exists(os.path.join(ROOT, path)):
                continue
            text = open(os.path.join(ROOT, path), encoding="utf-8", errors="replace").read()
            for include in INCLUDE.findall(text):
                other = owner.get(os.path.normpath(include))
                if other is not None and other != name:
                    used.add(other)
        named = {d for d in deps if d in libs}
        missing = sorted(used - named)
        unused = sorted(named - used)
        if missing or unused:
            parts = []
            if missing:
                parts.append("includes headers of " + ", ".join(missing) + " not in its DEPS")
            if unused:
                parts.append("names " + ", ".join(unused) + " in DEPS but includes none of its headers")
            failures.append(f"{folder}/CMakeLists.txt: {name} " + "; ".join(parts))
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Fails when a C++ source outside text/ and tests/ holds a string literal
with a Cyrillic letter: every text the program shows lives in the tables
of text/ (ru.def, en.def). Comments may be Russian; character and string
literals are read as C++ lexes them (escapes, adjacent literals, raw
strings). FIXTURES lists the sources outside tests/ that make test data,
not texts the program shows (the bench's generated catalogue fills its
comments with Russian words, as a maker's file would); they may hold
Cyrillic literals. Prints how many literals the fixtures hold."""

import os
import re
import sys

CYRILLIC = re.compile('[\u0400-\u04FF]')

FIXTURES = {
    "bench/BenchCatalogue.cpp",
}

SKIP_DIRS = {'text', 'tests', 'build', '.git'}


def literals(src):
    """The string literals of a C++ source as (line, content), adjacent
    literals apart; comments and character literals skipped."""
    out = []
    i, n = 0, len(src)
    while i < n:
        if src.startswith('//', i):
            j = src.find('\n', i)
            i = n if j < 0 else j
        elif src.startswith('/*', i):
            j = src.find('*/', i + 2)
            i = n if j < 0 else j + 2
        elif src[i] == "'":
            if i > 0 and src[i - 1].isalnum():  # a digit separator: 1'000
                i += 1
                continue
            j = i + 1
            while j < n and src[j] != "'":
                j += 2 if src[j] == '\\' else 1
            i = j + 1
        elif src[i] == '"':
            line = src.count('\n', 0, i) + 1
            raw = i > 0 and src[i - 1] == 'R'
            if raw:
                k = src.find('(', i)
                delim = ')' + src[i + 1:k] + '"'
                j = src.find(delim, k)
                j = n if j < 0 else j
                out.append((line, src[k + 1:j]))
                i = j + len(delim)
                continue
            j = i + 1
            while j < n and src[j] != '"' and src[j] != '\n':
                j += 2 if src[j] == '\\' else 1
            out.append((line, src[i + 1:j]))
            i = j + 1
        else:
            i += 1
    return out


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else '.'
    found, inFixtures, stale = [], 0, []
    seen = set()
    for folder, dirs, files in os.walk(root):
        rel_folder = os.path.relpath(folder, root)
        if rel_folder == '.':
            dirs[:] = [d for d in dirs if d not in SKIP_DIRS]
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(('.cpp', '.h', '.hpp', '.cc')):
                continue
            rel = os.path.normpath(os.path.join(rel_folder, name))
            with open(os.path.join(folder, name), encoding='utf-8') as f:
                hits = [(line, text) for line, text in literals(f.read()) if CYRILLIC.search(text)]
            if rel in FIXTURES:
                seen.add(rel)
                inFixtures += len(hits)
                if not hits:
                    stale.append(rel)
            else:
                found += [(rel, line, text) for line, text in hits]
    for rel, line, text in found:
        print(f'{rel}:{line}: a Cyrillic string literal: "{text}" (its text belongs in text/ru.def)')
    for rel in stale:
        print(f'note: {rel} has no Cyrillic literal left: take it off the fixtures list')
    for rel in sorted(FIXTURES - seen):
        print(f'note: {rel} is on the fixtures list but not in the tree')
    print(f'{inFixtures} Cyrillic literals in {len(FIXTURES) - len(stale)} fixture sources')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())

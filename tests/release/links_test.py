#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
# Every relative link of the tree's Markdown pages names a file that is
# there, and an anchor a heading of that page makes: a fact moved from one
# page to another leaves no link behind that leads nowhere. Checked first
# on a planted broken link and anchor, which it must find.
#
#   links_test.py SOURCE-DIR
import os
import re
import sys
import tempfile

SKIPPED = (".git", "debian", "dist")


def pages(root):
    for folder, folders, files in os.walk(root):
        folders[:] = [f for f in folders if not f.startswith(("build", "obj-") + SKIPPED)]
        for name in files:
            if name.endswith(".md"):
                yield os.path.join(folder, name)


def slug(heading):
    # As the forges make them: lower case, blanks to hyphens, other
    # punctuation dropped; letters of any script kept.
    out = ""
    for ch in heading.strip().lower():
        if ch.isalnum() or ch in "-_":
            out += ch
        elif ch == " ":
            out += "-"
    return out


def anchors(path):
    with open(path, encoding="utf-8") as page:
        text = re.sub(r"```.*?```", "", page.read(), flags=re.S)
    return {slug(m.group(1)) for m in re.finditer(r"^#+\s+(.*)$", text, flags=re.M)}


def broken(root):
    found = []
    for page in pages(root):
        with open(page, encoding="utf-8") as f:
            text = re.sub(r"```.*?```", "", f.read(), flags=re.S)
        for m in re.finditer(r"\]\(([^)\s]+)\)", text):
            target = m.group(1)
            if re.match(r"[a-z]+:", target):
                continue  # a web address
            path, _, anchor = target.partition("#")
            full = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
            if not os.path.exists(full):
                found.append(f"{os.path.relpath(page, root)}: no file {target}")
            elif anchor and full.endswith(".md") and anchor not in anchors(full):
                found.append(f"{os.path.relpath(page, root)}: no heading for {target}")
    return found


def main():
    with tempfile.TemporaryDirectory() as planted:
        with open(os.path.join(planted, "a.md"), "w", encoding="utf-8") as f:
            f.write("# 青松 on IBus\n[ok](#青松-on-ibus) [gone](b.md) [lost](#nowhere)\n")
        if len(broken(planted)) != 2:
            print("FAIL: the planted broken link and anchor were not both found")
            return 1
    found = broken(sys.argv[1])
    for line in found:
        print("FAIL:", line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Keeps the Thai guide level with the English README: the same headings at the same levels
(the Thai glossary at the end aside), the same Config.ini table and the same number of rows in
every table, every link and picture found, the agreed Thai terms and none of the phrases they
replaced. Also checks the kiosk launcher's files for those phrases.

usage: check-guides.py SOURCE_DIR
       check-guides.py --installed FILE...   (the guides as the package installs them: every link
                                              and picture beside them, no part for developers)"""
import os
import re
import sys

GLOSSARY = "อภิธานศัพท์"
# One Thai word each, as the settings dialog and the doctor say them.
TERMS = ["โหมดตู้บริการ", "เวลาดับหน้าจอ", "สถานะการจบ", "การตั้งค่า"]
# Phrases that read as translated, or second names for the terms above.
AVOID = ["รหัสออก", "หน่วย systemd", "ค่าตั้ง", "พอดีเท่านั้น", "ซ่อมตัวเอง", "X เปล่า", "วงวน",
         "ค้นครั้งเดียว)", "โฟลเดอร์บ้าน", "เข้าระบบผู้ใช้นี้เอง", "ทั้งในฐานะ", "เวลาดับจอ",
         "เวลาปิดจอ", "แบบตู้บริการ", "จอบริการตัวเอง"]

failures = []


def fail(message):
    failures.append(message)


def lines_outside_code(text):
    inside = False
    for line in text.split("\n"):
        if line.lstrip().startswith("```"):
            inside = not inside
            continue
        if not inside:
            yield line


def headings(text):
    found = []
    for line in lines_outside_code(text):
        match = re.match(r"^(#{1,6}) (.*)$", line)
        if match:
            found.append((len(match.group(1)), match.group(2).strip()))
    return found


def tables(text):
    """Each table as a list of rows, each row a list of cells (header and rule rows dropped)."""
    result, current = [], None
    for line in lines_outside_code(text):
        if line.startswith("|"):
            if current is None:
                current = []
                result.append(current)
            cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
            current.append(cells)
        else:
            current = None
    return [[row for row in table[2:]] for table in result]


def slug(heading):
    """GitHub's anchor of a heading."""
    text = heading.lower()
    # Thai vowel and tone marks are combining marks, which \w leaves out; GitHub keeps them.
    text = re.sub(r"[^\w\- \u0e00-\u0e7f]", "", text)
    return text.replace(" ", "-")


def check_links(path, text, root):
    anchors = {slug(title) for _, title in headings(text)}
    for target in re.findall(r"\]\(([^)\s]+)\)", text):
        if re.match(r"^[a-z]+:", target):
            continue
        file_part, _, anchor = target.partition("#")
        if file_part:
            resolved = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(path)), file_part))
            if not resolved.startswith(root + os.sep) or not os.path.exists(resolved):
                fail(f"{os.path.relpath(path, root)}: dead link {target}")
        elif anchor not in anchors:
            fail(f"{os.path.relpath(path, root)}: no heading for #{anchor}")


def backticked(cell):
    return re.findall(r"`[^`]*`", cell)


def check_installed(paths):
    for path in paths:
        text = open(path, encoding="utf-8").read()
        check_links(path, text, os.path.dirname(os.path.abspath(path)))
        for developers in ["scripts/", "developers -->", "build/", "src/", "tests/"]:
            if developers in text:
                fail(f"{os.path.basename(path)}: \"{developers}\" is for developers, not users")
    return report("installed guides")


def report(what):
    for message in failures:
        print("FAIL: " + message)
    if not failures:
        print(what + ": all checks passed")
    return 1 if failures else 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--installed":
        return check_installed(sys.argv[2:])
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    english_path = os.path.join(root, "README.md")
    thai_path = os.path.join(root, "docs", "README.th.md")
    english = open(english_path, encoding="utf-8").read()
    thai = open(thai_path, encoding="utf-8").read()

    english_headings = headings(english)
    thai_headings = headings(thai)
    if not thai_headings or GLOSSARY not in thai_headings[-1][1]:
        fail("the Thai guide does not end with its glossary (## อภิธานศัพท์)")
    else:
        thai_headings = thai_headings[:-1]
    english_levels = [level for level, _ in english_headings]
    thai_levels = [level for level, _ in thai_headings]
    if english_levels != thai_levels:
        pairs = "\n".join(
            f"  {'#' * e[0] if e else '-':6} {e[1] if e else '':45} | {'#' * t[0] if t else '-':6} {t[1] if t else ''}"
            for e, t in zip(english_headings + [None] * len(thai_headings),
                            thai_headings + [None] * len(english_headings)) if e or t)
        fail("the guides' headings differ (English | Thai):\n" + pairs)

    english_tables = tables(english)
    thai_tables = tables(thai)[:-1]  # the glossary's
    if len(english_tables) != len(thai_tables):
        fail(f"{len(english_tables)} tables in README.md, {len(thai_tables)} in the Thai guide")
    for number, (ours, theirs) in enumerate(zip(english_tables, thai_tables), 1):
        if len(ours) != len(theirs):
            fail(f"table {number}: {len(ours)} rows in README.md, {len(theirs)} in the Thai guide")
    config = [table for table in english_tables if table and table[0][:2] == ["`Database`", "`Provider`"]]
    thai_config = [table for table in thai_tables if table and table[0][:2] == ["`Database`", "`Provider`"]]
    if len(config) != 1 or len(thai_config) != 1:
        fail("no Config.ini table (its first row `Database` `Provider`) in one of the guides")
    else:
        for ours, theirs in zip(config[0], thai_config[0]):
            if ours[:2] != theirs[:2] or backticked(ours[2]) != backticked(theirs[2]):
                fail(f"Config.ini table: {ours[:3]} in README.md, {theirs[:3]} in the Thai guide")

    check_links(english_path, english, root)
    check_links(thai_path, thai, root)

    for term in TERMS:
        if term not in thai.split("## " + GLOSSARY)[0]:
            fail(f"the Thai guide never uses the term {term}")
        if term not in thai.split("## " + GLOSSARY)[-1]:
            fail(f"the glossary does not list {term}")
    for name in ["docs/README.th.md", "packaging/results-display-kiosk", "packaging/kiosk.conf",
                 "packaging/results-display-kiosk.desktop", "packaging/results-display.desktop",
                 "src/app/displayoptions.cpp", "src/app/checkmain.cpp", "src/doctor/databasedoctor.cpp"]:
        text = open(os.path.join(root, name), encoding="utf-8").read()
        for phrase in AVOID:
            if phrase in text:
                fail(f"{name}: \"{phrase}\" (see the glossary of the Thai guide)")

    return report("guides")


if __name__ == "__main__":
    sys.exit(main())

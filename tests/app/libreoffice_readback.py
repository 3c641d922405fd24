#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The exports as LibreOffice reads them under a Russian locale (decimal comma), headless:

- the spreadsheet export converted to CSV: numbers intact (to the 15 significant digits
  LibreOffice shows), times as date-times in the sheet's format, addresses and descriptions as
  the text they are;
- the CSV export opened with the import options the documentation gives (comma, UTF-8,
  language English (USA), the address column as text): numbers stay numbers.

Usage: libreoffice_readback.py EXPORT_TOOL SAMPLE_WRITER WORK_DIR LOCALE_SAMPLE_WRITER
Exits 77 (skipped) without soffice or without the ru_RU.UTF-8 locale.
"""

import csv
import datetime
import math
import shutil
import subprocess
import sys
from pathlib import Path

from readback_checks import check, verdict, run


SKIP = 77
# The CSV filter: comma, double quote, UTF-8, from line 1.
CSV_FILTER = "Text - txt - csv (StarCalc)"
# Export: cells as shown (the sheet's formats), every sheet to a file of its own.
EXPORT_OPTIONS = "44,34,76,1,,0,false,true,true,false,false,-1"
# Import, as the documentation tells: column 3 (address) as text, language English (USA) for
# the decimal point, special numbers detected.
IMPORT_OPTIONS = "44,34,76,1,3/2,1033,false,true"

def soffice(work, args):
    """LibreOffice under ru_RU, with a profile of its own (tests run side by side)."""
    env = {
        "PATH": "/usr/bin:/bin",
        "HOME": str(work / "home"),
        "LANG": "ru_RU.UTF-8",
        "LC_ALL": "ru_RU.UTF-8",
    }
    profile = (work / "profile").resolve().as_uri()
    run(["soffice", f"-env:UserInstallation={profile}", "--headless", "--norestore"] + args,
        env=env, timeout=300)


def csv_rows(path):
    with path.open(newline="", encoding="utf-8") as f:
        return list(csv.reader(f))


def same_shown(got, value):
    """`got` is `value` as LibreOffice shows it in the General format: to 15 significant
    digits, give or take one in the last (it rounds the book's 16-digit text again)."""
    return abs(got - value) <= 1e-14 * abs(value)


def number_of(text):
    """A number written under ru_RU: decimal comma, no thousands separator."""
    return float(text.replace(",", "."))


def local_time(iso):
    return datetime.datetime.fromisoformat(iso).replace(tzinfo=None) if iso else None


def book_time(text):
    """The sheet's dd.mm.yyyy hh:mm:ss.000 under ru_RU: the fraction after a comma."""
    return datetime.datetime.strptime(text, "%d.%m.%Y %H:%M:%S,%f") if text else None


def book_number(text):
    """What the book holds of the CSV's value: a number, or the text of one it cannot hold."""
    value = float(text)
    return value if math.isfinite(value) and abs(value) <= 9.99999999999999e307 else None


def check_converted_points(converted, reference, what):
    check(converted[0] == reference[0], f"{what}: header {converted[0]}")
    check(len(converted) == len(reference), f"{what}: {len(converted)} lines, {len(reference)}")
    for n, (got, want) in enumerate(zip(converted[1:], reference[1:]), 2):
        time, elapsed, address, kind, description, value = got
        check(book_time(time) == local_time(want[0]), f"{what} {n}: time {time!r} for {want[0]}")
        check(same_shown(number_of(elapsed), float(want[1])), f"{what} {n}: elapsed {elapsed!r}")
        check(address == want[2] and kind == want[3], f"{what} {n}: {address!r} {kind!r}")
        check(description == want[4].removeprefix("'"), f"{what} {n}: {description!r}")
        number = book_number(want[5])
        if number is None:
            check(value == want[5], f"{what} {n}: value {value!r} for the text {want[5]!r}")
        else:
            check(same_shown(number_of(value), number),
                  f"{what} {n}: value {value!r} for {want[5]}")


def check_spreadsheet_to_csv(work):
    soffice(work, ["--convert-to", f"csv:{CSV_FILTER}:{EXPORT_OPTIONS}", "--outdir",
                   str(work / "from_xlsx"), str(work / "newest.xlsx"),
                   str(work / "locale" / "locale.xlsx")])
    reference = csv_rows(work / "newest.csv")
    check_converted_points(csv_rows(work / "from_xlsx" / "newest-Точки.csv"), reference, "Точки")
    # The reply's values to their last digit, the address of digits and the formula-like
    # description as text.
    lines = csv_rows(work / "from_xlsx" / "locale-Точки.csv")[1:]
    check([l[5] for l in lines] == ["105,8452", "-0,25", "1000,0025", "0,00001"],
          f"locale values {lines}")
    check([l[0] for l in lines] == ["31.12.2026 23:59:50,000"] * 2 + ["31.12.2026 23:59:50,334"] * 2,
          f"locale times {[l[0] for l in lines]}")
    check(all(l[2] == "00000100" and l[4] == "=1+1" for l in lines), f"locale text {lines[0]}")
    # The wide sheet and the summary come as dates and numbers too.
    table = csv_rows(work / "from_xlsx" / "newest-Таблица.csv")
    check(book_time(table[1][0]) == local_time(reference[1][0]), f"Таблица time {table[1][0]!r}")
    summary = csv_rows(work / "from_xlsx" / "newest-Сводка.csv")
    counts, first = {}, {}
    for row in reference[1:]:
        key = (row[2], row[3])
        if not math.isnan(float(row[5])):
            counts[key] = counts.get(key, 0) + 1
        if row[0] and key not in first:
            first[key] = local_time(row[0])
    for row in summary[1:]:
        key = (row[0], row[1])
        check(int(row[3]) == counts.get(key, 0), f"Сводка n {row}")
        check(book_time(row[4]) == first.get(key), f"Сводка first time {row[4]!r}")


def check_csv_import(work):
    for name in ("newest.csv", "locale/locale.csv"):
        source = work / name
        soffice(work, [f"--infilter={CSV_FILTER}:{IMPORT_OPTIONS}", "--convert-to", "xlsx",
                       "--outdir", str(work / "from_csv"), str(source)])
    import openpyxl

    for stem in ("newest", "locale"):
        reference = csv_rows(work / (stem + ".csv" if stem == "newest" else "locale/locale.csv"))
        sheet = openpyxl.load_workbook(work / "from_csv" / f"{stem}.xlsx", read_only=True).active
        cells = list(sheet.iter_rows(values_only=True))
        check(list(cells[0]) == reference[0], f"{stem}: header {cells[0]}")
        check(len(cells) == len(reference), f"{stem}: {len(cells)} rows for {len(reference)}")
        for n, (cell, want) in enumerate(zip(cells[1:], reference[1:]), 2):
            elapsed, address, description, value = cell[1], cell[2], cell[4], cell[5]
            check(type(elapsed) in (int, float) and same_shown(elapsed, float(want[1])),
                  f"{stem} {n}: elapsed {elapsed!r} for {want[1]}")
            check(address == want[2], f"{stem} {n}: address {address!r} for {want[2]}")
            check((description or "") == want[4], f"{stem} {n}: description {description!r}")
            number = float(want[5])
            if 0 < abs(number) < sys.float_info.min:
                # LibreOffice reads a subnormal number as 0: its limit, not the file's.
                check(value == 0, f"{stem} {n}: value {value!r} for {want[5]}")
            elif math.isfinite(number):
                check(type(value) in (int, float) and same_shown(value, number),
                      f"{stem} {n}: value {value!r} for {want[5]}")
            else:
                check(isinstance(value, str), f"{stem} {n}: value {value!r} for {want[5]}")


def main():
    if shutil.which("soffice", path="/usr/bin:/bin") is None:
        print("skipped: soffice (LibreOffice, Debian libreoffice-calc-nogui) is not installed")
        return SKIP
    tool, writer, work, locale_writer = sys.argv[1], sys.argv[2], Path(sys.argv[3]), sys.argv[4]
    shutil.rmtree(work, ignore_errors=True)
    run([writer, str(work)])
    done = subprocess.run([locale_writer, str(work / "locale")], capture_output=True, text=True)
    if done.returncode == SKIP:
        print("skipped: ru_RU.UTF-8 is not installed (scripts/deps.sh generates it)")
        return SKIP
    check(done.returncode == 0, f"locale sample: {done.stderr}")
    run([tool, str(work / "journal.sqlite"), str(work / "newest.csv")])
    run([tool, str(work / "journal.sqlite"), str(work / "newest.xlsx")])

    check_spreadsheet_to_csv(work)
    check_csv_import(work)

    return verdict("LibreOffice under ru_RU: numbers, dates and text as exported")


if __name__ == "__main__":
    sys.exit(main())

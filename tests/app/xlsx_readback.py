#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads the spreadsheet export back with openpyxl and compares every cell with the CSV export of
the same recording: types (date-times, numbers, text) and values.

Usage: xlsx_readback.py EXPORT_TOOL SAMPLE_WRITER WORK_DIR LOCALE_SAMPLE_WRITER
"""

import csv
import datetime
import math
import shutil
import subprocess
import sys
from pathlib import Path

import openpyxl

from readback_checks import check, verdict, run


def csv_rows(path):
    with path.open(newline="", encoding="utf-8") as f:
        return list(csv.reader(f))[1:]


def local_time(text):
    """The CSV's ISO time as the spreadsheet shows it: the recording's local time, no zone."""
    return datetime.datetime.fromisoformat(text).replace(tzinfo=None) if text else None


def sixteen_digits(value):
    """What the library writes of a double: 16 significant digits."""
    return float("%.16G" % value)


def expected_number(text):
    value = float(text)
    if math.isfinite(value) and abs(value) <= 9.99999999999999e307:
        return sixteen_digits(value)
    return text  # kept as the CSV's text


def same_time(cell, expected):
    if expected is None:
        return cell is None
    return isinstance(cell, datetime.datetime) and abs(cell - expected) < datetime.timedelta(
        microseconds=500)


def check_points(book, rows):
    sheet = book["Точки"]
    cells = list(sheet.iter_rows(values_only=True))
    check(list(cells[0]) == ["time", "elapsed_s", "address", "value_kind", "description", "value"],
          f"Точки header {cells[0]}")
    check(len(cells) - 1 == len(rows), f"Точки: {len(cells) - 1} rows for {len(rows)} points")
    for n, (cell, row) in enumerate(zip(cells[1:], rows), 2):
        time, elapsed, address, kind, description, value = cell
        check(same_time(time, local_time(row[0])), f"row {n}: time {time!r} for {row[0]!r}")
        check(type(elapsed) is float or type(elapsed) is int, f"row {n}: elapsed {elapsed!r}")
        check(elapsed == sixteen_digits(float(row[1])), f"row {n}: elapsed {elapsed} for {row[1]}")
        check(address == row[2] and type(address) is str, f"row {n}: address {address!r}")
        check(kind == row[3], f"row {n}: kind {kind!r}")
        check((description or "") == row[4], f"row {n}: description {description!r}")
        want = expected_number(row[5])
        if isinstance(want, str):
            check(value == want, f"row {n}: value {value!r} for text {want!r}")
        else:
            check(type(value) in (float, int) and value == want,
                  f"row {n}: value {value!r} for {row[5]}")
    check(sheet.cell(2, 1).number_format == "dd.mm.yyyy hh:mm:ss.000",
          f"time format {sheet.cell(2, 1).number_format!r}")


def check_table(book, rows, titles):
    cells = list(book["Таблица"].iter_rows(values_only=True))
    check(list(cells[0]) == ["time", "elapsed_s"] + titles, f"Таблица header {cells[0]}")
    # A cycle ends when a graph comes round again.
    cycles, current = [], {}
    for row in rows:
        key = row[2] + " " + row[3]
        if key in current:
            cycles.append(current)
            current = {}
        if not current:
            current["@"] = row
        current[key] = row[5]
    if current:
        cycles.append(current)
    check(len(cells) - 1 == len(cycles), f"Таблица: {len(cells) - 1} rows for {len(cycles)}")
    keys = [t.split(" (")[0] for t in titles]
    for n, (cell, cycle) in enumerate(zip(cells[1:], cycles), 2):
        first = cycle["@"]
        check(same_time(cell[0], local_time(first[0])), f"Таблица row {n}: time {cell[0]!r}")
        check(cell[1] == sixteen_digits(float(first[1])), f"Таблица row {n}: elapsed {cell[1]}")
        for col, key in enumerate(keys, 2):
            want = expected_number(cycle[key]) if key in cycle else None
            check(cell[col] == want, f"Таблица row {n} {key}: {cell[col]!r} for {want!r}")


def check_summary(book, rows):
    cells = list(book["Сводка"].iter_rows(values_only=True))
    check(list(cells[0]) == ["address", "value_kind", "description", "n", "first_time",
                             "last_time", "min", "max", "mean", "sd"], f"Сводка header {cells[0]}")
    for cell in cells[1:]:
        mine = [r for r in rows if r[2] == cell[0] and r[3] == cell[1]]
        values = [float(r[5]) for r in mine if not math.isnan(float(r[5]))]
        check(cell[3] == len(values), f"Сводка {cell[:2]}: n {cell[3]} for {len(values)}")
        if not values:
            continue
        check(same_time(cell[4], local_time(mine[0][0])), f"Сводка {cell[:2]}: first {cell[4]}")
        check(same_time(cell[5], local_time(mine[-1][0])), f"Сводка {cell[:2]}: last {cell[5]}")
        check(cell[6] == expected_number(repr(min(values))), f"Сводка {cell[:2]}: min {cell[6]}")
        check(cell[7] == expected_number(repr(max(values))), f"Сводка {cell[:2]}: max {cell[7]}")
        if all(math.isfinite(v) for v in values) and len(values) > 1:
            mean = math.fsum(values) / len(values)
            sd = math.sqrt(math.fsum((v - mean) ** 2 for v in values) / (len(values) - 1))
            check(math.isclose(cell[8], mean, rel_tol=1e-12, abs_tol=1e-12),
                  f"Сводка {cell[:2]}: mean {cell[8]} for {mean}")
            check(math.isclose(cell[9], sd, rel_tol=1e-9, abs_tol=1e-12),
                  f"Сводка {cell[:2]}: sd {cell[9]} for {sd}")


def check_locale_sample(writer, work):
    """A book written under a decimal-comma process locale: the numbers intact, the reply's
    single-precision values as their short text, a formula-like description plain text."""
    done = subprocess.run([writer, str(work)], capture_output=True, text=True)
    if done.returncode == 77:
        sys.exit("ru_RU.UTF-8 is not installed (scripts/deps.sh generates it)")
    check(done.returncode == 0, f"locale sample: {done.stderr}")
    cells = list(openpyxl.load_workbook(work / "locale.xlsx", read_only=True)["Точки"]
                 .iter_rows(values_only=True))[1:]
    check([c[5] for c in cells] == [105.8452, -0.25, 1000.0025, 1e-05], f"values {cells}")
    check([c[1] for c in cells] == [0, 0, 0.334, 0.334], f"elapsed {cells}")
    check(cells[0][0] == datetime.datetime(2026, 12, 31, 23, 59, 50), f"time {cells[0][0]!r}")
    check(cells[2][0] == datetime.datetime(2026, 12, 31, 23, 59, 50, 334000),
          f"time {cells[2][0]!r}")
    check(cells[0][2] == "00000100" and cells[0][4] == "=1+1", f"text cells {cells[0]}")


def main():
    tool, writer, work = sys.argv[1], sys.argv[2], Path(sys.argv[3])
    shutil.rmtree(work, ignore_errors=True)
    run([writer, str(work)])
    journal = work / "journal.sqlite"
    table = work / "newest.csv"
    run([tool, str(journal), str(table)])
    rows = csv_rows(table)

    book_file = work / "newest.xlsx"
    run([tool, str(journal), str(book_file)])  # the suffix chooses the format
    # Standard output gives the same book, under a decimal-comma locale too.
    piped = run([tool, "--format", "xlsx", str(journal), "-"],
                env={"LC_ALL": "ru_RU.UTF-8", "PATH": "/usr/bin:/bin"}).stdout
    (work / "piped.xlsx").write_bytes(piped)

    titles = []
    for row in rows:
        title = row[2] + " " + row[3] + (" (" + row[4] + ")" if row[4] else "")
        if title not in titles:
            titles.append(title)
    for path in (book_file, work / "piped.xlsx"):
        book = openpyxl.load_workbook(path, read_only=True)
        check(book.sheetnames == ["Точки", "Таблица", "Сводка"], f"sheets {book.sheetnames}")
        check_points(book, rows)
        check_table(book, rows, titles)
        check_summary(book, rows)

    check_locale_sample(sys.argv[4], work / "locale")

    return verdict("xlsx read back: every cell typed and equal to the CSV export")


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads the CSV export back with readers that are not ours: Python's csv module and
datetime.fromisoformat for the file, its sqlite3 module for what the journal holds.

Usage: csv_readback.py EXPORT_TOOL SAMPLE_WRITER WORK_DIR
"""

import csv
import datetime
import math
import shutil
import sqlite3
import struct
import sys
from pathlib import Path

import readback_checks
from readback_checks import check, verdict


HEADER = ["time", "elapsed_s", "address", "value_kind", "description", "value"]
def bits(value):
    return struct.unpack("<q", struct.pack("<d", value))[0]


def same_double(a, b):
    return bits(a) == bits(b)


def as_float32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def exported(value):
    """What a reader gets: a double that is exactly a float comes as that float's shortest text."""
    if math.isnan(value) or math.isinf(value):
        return value
    try:
        single = as_float32(value)
    except OverflowError:
        return value
    if single != value:
        return value
    for digits in range(1, 10):
        text = "%.*g" % (digits, value)
        if as_float32(float(text)) == single:
            return float(text)
    return value


def exported_seconds(t):
    return round(t * 86400000.0) / 1000.0


def stored_double(stored):
    # A NaN is kept as the 8 bytes of its pattern (a REAL cannot hold it), little-endian.
    if isinstance(stored, bytes):
        return struct.unpack("<d", stored)[0]
    return float(stored)


def run(args):
    return readback_checks.run(args, text=True)


def read_rows(path):
    raw = path.read_bytes()
    check(not raw.startswith(b"\xef\xbb\xbf"), f"{path.name}: starts with a byte-order mark")
    check(raw.endswith(b"\r\n"), f"{path.name}: the last line has no CR LF")
    check(raw.count(b"\n") == raw.count(b"\r\n"), f"{path.name}: a line end that is not CR LF")
    with path.open(newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    check(rows and rows[0] == HEADER, f"{path.name}: header {rows[:1]}")
    return rows[1:]


def journal_points(db, recording):
    """(address, kind) -> [(t, value, utc_ms)] of the linked graphs, in the journal's order."""
    out = {}
    query = """SELECT g.address, g.value_number, p.t, p.value, p.utc_ms
               FROM point_times p JOIN graph g ON g.id = p.graph
               WHERE p.recording = ? AND g.value_number IN (1, 2) ORDER BY p.graph, p.seq"""
    for address, number, t, value, utc in db.execute(query, (recording,)):
        key = (f"{address:08X}", "R" if number == 1 else "T")
        out.setdefault(key, []).append((stored_double(t), stored_double(value), utc))
    return out


def check_journal_export(rows, db, recording, offset_min, descriptions):
    expected = journal_points(db, recording)
    check(len(rows) == sum(len(v) for v in expected.values()),
          f"rows: {len(rows)}, points of linked graphs: {sum(len(v) for v in expected.values())}")
    zone = datetime.timezone(datetime.timedelta(minutes=offset_min))
    got = {}
    last_elapsed = -math.inf
    for n, (time, elapsed, address, kind, description, value) in enumerate(rows, 2):
        got.setdefault((address, kind), []).append((time, elapsed, value))
        check(description == descriptions.get(address, ""), f"line {n}: description {description!r}")
        check(float(elapsed) >= last_elapsed, f"line {n}: not in time order")
        last_elapsed = float(elapsed)
    check(set(got) == set(expected), f"graphs {sorted(got)} != {sorted(expected)}")
    for key, points in expected.items():
        lines = got.get(key, [])
        # Equal X keeps the journal's order within one graph; the sample's X only grow.
        check(len(lines) == len(points), f"{key}: {len(lines)} rows for {len(points)} points")
        previous = None
        for (time, elapsed, value), (t, stored, utc) in zip(lines, points):
            check(same_double(float(value), exported(stored)), f"{key}: {value!r} for {stored!r}")
            check(float(elapsed) == exported_seconds(t), f"{key}: elapsed {elapsed} for t {t!r}")
            if utc is None:
                check(time == "", f"{key}: a time {time!r} for a point without one")
                continue
            moment = datetime.datetime.fromisoformat(time)
            check(moment.utcoffset() == zone.utcoffset(None), f"{key}: offset of {time}")
            check(round(moment.timestamp() * 1000) == utc, f"{key}: {time} is not {utc} ms")
            check(previous is None or moment >= previous, f"{key}: {time} before {previous}")
            previous = moment


def ngd_values(path):
    """(address, kind) -> [(x, y)] as the graph data file's text reads."""
    out = {}
    key = None
    for line in path.read_text(encoding="ascii").splitlines():
        if line.startswith("("):
            address, number = line[1:line.index(")")].split()
            key = (f"{int(address, 16):08X}", "R" if number == "1" else "T")
            out[key] = []
        elif line.strip():
            x, y = line.split()
            out[key].append((float(x), float(y)))
    return out


def check_pandas(path):
    """pandas as the documentation reads the file: addresses stay text, numbers are float64
    exactly as Python's own float() reads the text (pandas' default parser rounds the last digit
    of some 17-digit values), times are dated with their offset."""
    import pandas as pd

    df = pd.read_csv(path, dtype={"address": str}, parse_dates=["time"],
                     float_precision="round_trip")
    rows = read_rows(path)
    check(str(df["value"].dtype) == "float64" and str(df["elapsed_s"].dtype) == "float64",
          f"pandas dtypes {dict(df.dtypes)}")
    check(list(df["address"]) == [r[2] for r in rows], "pandas: addresses changed")
    check(all(same_double(a, float(r[5])) for a, r in zip(df["value"], rows)),
          "pandas: a value differs from the text")
    check(all(a == float(r[1]) for a, r in zip(df["elapsed_s"], rows)), "pandas: elapsed_s")
    timed = [r[0] for r in rows if r[0]]
    check(len(timed) == df["time"].notna().sum(), "pandas: times not parsed")


def main():
    tool, writer, work = sys.argv[1], sys.argv[2], Path(sys.argv[3])
    shutil.rmtree(work, ignore_errors=True)
    run([writer, str(work)])
    journal = work / "journal.sqlite"
    descriptions = {"0000001A": 'Ванна 1, "эталон"'}

    db = sqlite3.connect(f"file:{journal}?mode=ro", uri=True)
    recordings = db.execute("SELECT id, utc_offset_min FROM recording ORDER BY id").fetchall()
    check(len(recordings) == 2, f"recordings: {recordings}")
    listed = run([tool, "--list", str(journal)]).stdout.splitlines()
    check([int(line.split()[0]) for line in listed[1:]] == [r[0] for r in recordings],
          f"--list: {listed}")

    newest = work / "newest.csv"
    run([tool, str(journal), str(newest)])
    check_journal_export(read_rows(newest), db, recordings[-1][0], recordings[-1][1], descriptions)
    first = work / "first.csv"
    run([tool, "--recording", str(recordings[0][0]), str(journal), str(first)])
    check_journal_export(read_rows(first), db, recordings[0][0], recordings[0][1], descriptions)

    check_pandas(newest)

    # A graph data file: no times, the values as its text holds them.
    ngd = work / "graphs.ngd"
    from_ngd = work / "graphs.csv"
    run([tool, str(ngd), str(from_ngd)])
    rows = read_rows(from_ngd)
    expected = ngd_values(ngd)
    check(len(rows) == sum(len(v) for v in expected.values()), f"graph file rows: {len(rows)}")
    seen = {}
    for time, elapsed, address, kind, description, value in rows:
        x, y = expected[(address, kind)][seen.get((address, kind), 0)]
        seen[(address, kind)] = seen.get((address, kind), 0) + 1
        check(time == "", f"graph file: a time {time!r}")
        check(description == "", f"graph file: description {description!r} without --config")
        check(float(value) == exported(y) and float(elapsed) == exported_seconds(x),
              f"graph file: {value}, {elapsed}")

    return verdict("csv read back: every row, value and time as stored")


if __name__ == "__main__":
    sys.exit(main())

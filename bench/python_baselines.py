#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What the same work costs in the usual Python tools, beside ksv_bench on the same machine:

  open: numpy.loadtxt of a graph file of 4 graphs x N points (the form of BM_open_graph_file's
        file: a header line per graph, "x y" lines of 6 significant digits, CR LF);
  export: pandas DataFrame.to_csv of the table BM_csv_export writes (4 x N rows: time, elapsed_s,
        address, value_kind, description, value), to a real file.

Best of --runs, in seconds. Needs python3-numpy and python3-pandas.
"""

import argparse
import math
import os
import tempfile
import time


def best_of(runs, work):
    best = math.inf
    for _ in range(runs):
        start = time.perf_counter()
        work()
        best = min(best, time.perf_counter() - start)
    return best


def write_graph_file(path, points):
    with open(path, "w", newline="") as out:
        for g in range(4):
            out.write("(%d 1) ff0000 1\r\n" % (10 + g))
            lines = []
            for k in range(points):
                y = 20.0 + g + math.sin(k / 3000.0) + (k * 7919 % 1000) * 1e-4
                lines.append("%g %g\r\n" % (k / 86400.0, y))
            out.write("".join(lines))


def export_table(points, time_as_text):
    import numpy as np
    import pandas as pd

    k = np.arange(points, dtype=np.int64)
    frames = []
    for a, (address, description) in enumerate(
            [("0000001A", "Ванна 1"), ("0000001B", "Ванна 2, эталон")]):
        utc = 1798750790000 + k * 1000 + (k % 7) + a
        times = pd.to_datetime(utc, unit="ms", utc=True).tz_convert("Etc/GMT-3")
        if time_as_text:
            times = times.strftime("%Y-%m-%dT%H:%M:%S.%f").str[:-3] + "+03:00"
        drift = np.sin(k / 3000.0 + a)
        r = (109.735 + 0.4 * drift + (k % 1000) / 1e5).astype(np.float32)
        t = (25.0 + drift).astype(np.float32)
        for kind, values in (("R", r), ("T", t)):
            frames.append(pd.DataFrame({
                "time": times, "elapsed_s": k.astype(np.float64), "address": address,
                "value_kind": kind, "description": description, "value": values}))
    return pd.concat(frames, ignore_index=True).sort_values("elapsed_s", kind="stable")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--points", type=int, default=1000000, help="points per graph")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--only", choices=["open", "export"])
    parser.add_argument("--time-as-text", action="store_true",
                        help="the export's times formatted before the timing, as strings")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="ksv_python_") as tmp:
        if args.only in (None, "open"):
            import numpy as np

            path = os.path.join(tmp, "g4.ngd")
            write_graph_file(path, args.points)
            seconds = best_of(args.runs, lambda: np.loadtxt(path, comments="("))
            print("numpy.loadtxt 4 x %d points: %.3f s" % (args.points, seconds))
        if args.only in (None, "export"):
            table = export_table(args.points, args.time_as_text)
            path = os.path.join(tmp, "export.csv")
            seconds = best_of(args.runs, lambda: table.to_csv(path, index=False))
            print("pandas to_csv %d rows%s: %.3f s" %
                  (len(table), " (times as text)" if args.time_as_text else "", seconds))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# ksvmon-fit --json read by Python's json module, as a lab script reads it: the coefficients of
# the IEC 60751 Pt100 come back from its own table values, with their uncertainties, and
# every point's residual within the table's rounding.
import json
import subprocess
import sys

tool = sys.argv[1]
table = "t,R\n-200,18.52\n-100,60.26\n0,100.00\n100,138.51\n200,175.86\n400,247.09\n" \
        "600,313.71\n850,390.48\n"
run = subprocess.run([tool, "--json", "-"], input=table.encode(), capture_output=True, check=True)
fit = json.loads(run.stdout)
assert abs(fit["Ro"] - 100) < 0.01, fit
assert abs(fit["A"] - 3.9083e-3) < 1e-5, fit
assert abs(fit["B"] + 5.775e-7) < 1e-8, fit
assert fit["C_fitted"] is True and fit["C"] < 0, fit
assert all(fit["u"][k] > 0 for k in ("Ro", "A", "B", "C")), fit
assert [p["t"] for p in fit["points"]] == [-200, -100, 0, 100, 200, 400, 600, 850], fit
assert all(abs(p["residual_mK"]) <= 30 for p in fit["points"]), fit
assert fit["max_mK"] == max(abs(p["residual_mK"]) for p in fit["points"]), fit
assert 0 < fit["rms_mK"] <= fit["max_mK"], fit

bad = subprocess.run([tool, "--json", "-"], input=b"0,100\n", capture_output=True)
assert bad.returncode == 4 and bad.stdout == b"", bad
print("ksvmon-fit --json read back")

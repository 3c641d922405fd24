#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The remote view read by the programs our users read it with, on the demo's simulated network:

  prometheus  a real Prometheus scrapes the window program and the recorder service every
              second; its query API returns ksvmon_temperature_celsius for every thermometer of
              both, equal to the value stored in their journals at that scrape; `up` goes to 0
              once they end; promtool accepts the exposition and the recorder's metrics file.
  browser     headless Chromium driven by puppeteer-core loads the page, finds the four rows,
              sees the chart grow between two screenshots (kept in the output folder), and gets
              401 without the token from outside the trusted set.

usage: outside_readers.py MODE KSVMON_EXE RECORDER_EXE SOURCE_DIR WORK_DIR
Exits 77 (skipped) only when the outside program is not installed.
"""
import json
import os
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import time
import urllib.error
import urllib.parse
import urllib.request

SKIP = 77


def free_port(host="127.0.0.1"):
    with socket.socket() as s:
        s.bind((host, 0))
        return s.getsockname()[1]


def wait_for(what, check, seconds):
    end = time.monotonic() + seconds
    last = None
    while time.monotonic() < end:
        try:
            last = check()
            if last:
                return last
        except (OSError, ValueError, urllib.error.URLError, sqlite3.Error) as e:
            last = e
        time.sleep(0.25)
    raise AssertionError(f"timed out waiting for {what} (last: {last!r})")


def get(url, headers=None):
    req = urllib.request.Request(url, headers=headers or {})
    with urllib.request.urlopen(req, timeout=5) as r:
        return r.status, r.read().decode("utf-8")


class Program:
    """ksvmon (or, given `recorder`, ksvmon-recorder) on a fresh demo folder: recording at once,
    the remote view on `bind`."""

    def __init__(self, exe, source_dir, work, bind, trusted, token="", recorder=None, name="demo"):
        self.dir = os.path.join(work, name)
        subprocess.run(["bash", os.path.join(source_dir, "scripts/make_demo_folder.sh"), exe,
                        self.dir], check=True)
        ini_path = os.path.join(self.dir, "ksvmon.ini")
        with open(ini_path, "rb") as f:
            ini = f.read().decode("utf-8")
        ini = ini.replace("[App]\r\n", "[App]\r\nAutoRecord=1\r\n", 1)
        self.port = free_port(bind)
        ini += (f"[Remote]\r\nEnabled=1\r\nBind={bind}\r\nPort={self.port}\r\n"
                f"Token={token}\r\nTrusted={trusted}\r\n")
        # What is looked at is what the journal commits, not that it reached the disk.
        ini += "[Journal]\r\nSync=0\r\n"
        with open(ini_path, "wb") as f:
            f.write(ini.encode("utf-8"))
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        self.metrics_file = os.path.join(self.dir, "ksvmon.prom")
        command = ([recorder, "--dir", self.dir, "--metrics-file", self.metrics_file] if recorder
                   else [os.path.join(self.dir, "ksvmon")])
        self.proc = subprocess.Popen(command, cwd=self.dir, env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.url = f"http://{bind}:{self.port}"

    def wait_recording(self, headers=None):
        def recording():
            status, body = get(self.url + "/api/v1/state", headers)
            state = json.loads(body)
            return status == 200 and state["recording"] and all(
                t["t"] is not None for t in state["thermometers"]) and state
        return wait_for("the program to record", recording, 60)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

    def journal_values(self, address):
        """(utc_ms, value) of every T point of `address` in the open recording, in time order."""
        db = sqlite3.connect(f"file:{os.path.join(self.dir, 'journal.sqlite')}?mode=ro", uri=True)
        try:
            return db.execute(
                "SELECT p.utc_ms, p.value FROM point_times p JOIN graph g ON g.id = p.graph "
                "WHERE g.address = ? AND g.value_number = 2 AND "
                "p.recording = (SELECT max(id) FROM recording) ORDER BY p.utc_ms",
                (address,)).fetchall()
        finally:
            db.close()


def fresh(work):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)


def prometheus(exe, recorder, source_dir, work):
    prom, promtool = shutil.which("prometheus"), shutil.which("promtool")
    if not prom or not promtool:
        print("SKIP: prometheus and promtool are not installed (Debian package prometheus)")
        return SKIP
    fresh(work)
    programs = [Program(exe, source_dir, work, "127.0.0.1", "127.0.0.1,::1", name="window"),
                Program(exe, source_dir, work, "127.0.0.1", "127.0.0.1,::1", recorder=recorder,
                        name="recorder")]
    prom_proc = None
    try:
        for program in programs:
            program.wait_recording()
            # promtool's own check of what a scrape gets.
            _, metrics = get(program.url + "/metrics")
            check = subprocess.run([promtool, "check", "metrics"], input=metrics.encode(),
                                   capture_output=True)
            print("promtool check metrics:", check.returncode, check.stdout.decode(),
                  check.stderr.decode())
            assert check.returncode == 0, "promtool refused the exposition"
        recorder_file = programs[1].metrics_file
        wait_for("the recorder's metrics file", lambda: os.path.exists(recorder_file), 30)
        with open(recorder_file, "rb") as f:
            check = subprocess.run([promtool, "check", "metrics"], input=f.read(),
                                   capture_output=True)
        assert check.returncode == 0, "promtool refused the metrics file"
        print("promtool accepts the recorder's metrics file")

        prom_port = free_port()
        config = os.path.join(work, "prometheus.yml")
        targets = ", ".join(f"'127.0.0.1:{p.port}'" for p in programs)
        with open(config, "w") as f:
            f.write("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                    "scrape_configs:\n  - job_name: ksvmon\n    static_configs:\n"
                    f"      - targets: [{targets}]\n")
        prom_proc = subprocess.Popen(
            [prom, f"--config.file={config}", f"--storage.tsdb.path={os.path.join(work, 'tsdb')}",
             f"--web.listen-address=127.0.0.1:{prom_port}"],
            stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "prometheus.log"), "w"))
        api = f"http://127.0.0.1:{prom_port}/api/v1/query?query="

        def query(q):
            _, body = get(api + urllib.parse.quote(q))
            return json.loads(body)["data"]["result"]

        # The value and the time of the last scrape, of each thermometer of both programs.
        def all_in():
            values = query("ksvmon_temperature_celsius")
            stamps = query("timestamp(ksvmon_temperature_celsius)")
            return len(values) == 8 and len(stamps) == 8 and (values, stamps)
        values, stamps = wait_for("eight temperatures in Prometheus", all_in, 60)
        scraped = {(s["metric"]["instance"], s["metric"]["address"]): float(s["value"][1])
                   for s in stamps}
        by_instance = {f"127.0.0.1:{p.port}": p for p in programs}

        # The journals commit within 0.75 s (later on a busy machine): until each holds a point
        # measured after the scrape.
        def committed_past():
            return all(any(p[0] > at * 1000 for p in
                           by_instance[instance].journal_values(int(address, 16)))
                       for (instance, address), at in scraped.items())
        wait_for("the journals to hold the points after the scrape", committed_past, 60)
        for v in values:
            instance, address = v["metric"]["instance"], v["metric"]["address"]
            value = float(v["value"][1])
            points = by_instance[instance].journal_values(int(address, 16))
            # The point measured last before that scrape began (or one measured while it was on
            # its way: Prometheus stamps a scrape before it sends the request).
            at = scraped[(instance, address)] * 1000
            before = [p for p in points if p[0] <= at]
            during = [p for p in points if at < p[0] <= at + 100]
            assert before, f"{instance} {address}: no stored point before the scrape"
            candidates = [before[-1][1]] + [p[1] for p in during]
            assert value in candidates, (f"{instance} {address}: Prometheus has {value!r} at "
                                         f"{at}, the journal {before[-1:] + during!r}")
            print(f"{instance} {address} {v['metric']['description']}: {value!r} == stored")

        for program in programs:
            program.stop()

        def down():
            up = query('up{job="ksvmon"}')
            return len(up) == 2 and all(u["value"][1] == "0" for u in up)
        wait_for("up to go to 0", down, 30)
        print("after both programs stopped: up == 0")
        return 0
    finally:
        for program in programs:
            program.stop()
        if prom_proc:
            prom_proc.terminate()
            prom_proc.wait(30)


def browser(exe, recorder, source_dir, work):
    shell = shutil.which("chromium-headless-shell") or shutil.which("chromium")
    node, npm = shutil.which("node"), shutil.which("npm")
    if not shell or not node or not npm:
        print("SKIP: chromium-headless-shell (or chromium), node and npm are needed")
        return SKIP
    # puppeteer-core in a folder of the build, installed once.
    modules = os.path.join(os.path.dirname(work), "puppeteer")
    if not os.path.isdir(os.path.join(modules, "node_modules", "puppeteer-core")):
        os.makedirs(modules, exist_ok=True)
        r = subprocess.run([npm, "install", "--no-audit", "--no-fund", "--prefix", modules,
                            "puppeteer-core@24"], capture_output=True)
        if r.returncode != 0:
            print(r.stdout.decode(), r.stderr.decode())
            print("SKIP: npm could not install puppeteer-core@24")
            return SKIP
    fresh(work)
    token = "0123456789abcdef0123456789abcdef"
    # Served on 127.0.0.2; only ::1 is trusted, so the browser (coming from 127.0.0.1) needs the
    # token.
    program = Program(exe, source_dir, work, "127.0.0.2", "::1", token)
    try:
        program.wait_recording({"Authorization": "Bearer " + token})
        env = dict(os.environ, NODE_PATH=os.path.join(modules, "node_modules"))
        r = subprocess.run([node, os.path.join(source_dir, "tests/net/browser/page_test.js"),
                            shell, program.url, token, work], env=env, timeout=180)
        return r.returncode
    finally:
        program.stop()


if __name__ == "__main__":
    mode, exe, recorder, source_dir, work = sys.argv[1:6]
    sys.exit({"prometheus": prometheus, "browser": browser}[mode](exe, recorder, source_dir, work))

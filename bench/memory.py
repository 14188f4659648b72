#!/usr/bin/env python3
"""Peak memory of whole runs against the run that does least: a key script of 10k, 100k and 1M
keys piped in against one of none, and Browse on a folder of 32,000 files against Browse on an
empty one. The table gives each run's peak resident size, what it takes above its baseline for
each key or entry, and the goal."""
import os
import shutil
import subprocess
import sys
import tempfile

GOALS = {"key": 16, "entry": 128}   # bytes a key (a few KiB of noise at 10k keys), an entry


def peak_kib(program, drive, keys=None, stdin_path=None):
    """The run's peak resident size in KiB, as GNU time reports it: a small program of its own
    starts the run, whose peak would otherwise count this one's from before the exec."""
    args = ["/usr/bin/time", "-f", "%M", "-o", "/dev/stdout", program, "--frontend", "headless",
            "--drive", "C=" + drive]
    if keys is not None:
        args += ["--keys", keys]
    with open(stdin_path or os.devnull, "rb") as stdin:
        out = subprocess.run(args, stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
    return int(out.stdout.split()[-1])


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else "build/envtune"
    if not os.access("/usr/bin/time", os.X_OK):
        sys.exit("bench/memory.py needs GNU time (the Debian package time)")
    base = tempfile.mkdtemp(prefix="envtune-memory-")
    try:
        rows = []
        drive = os.path.join(base, "keys")
        os.makedirs(os.path.join(drive, "_DAT"))
        scripts = {}
        for n in (0, 10_000, 100_000, 1_000_000):
            path = os.path.join(base, f"keys{n}.txt")
            with open(path, "w") as f:
                f.write("Tab " * n + "Esc Esc\n")
            scripts[n] = path
        empty = peak_kib(program, drive, stdin_path=scripts[0])
        for n in (10_000, 100_000, 1_000_000):
            rows.append((f"{n} keys piped in", peak_kib(program, drive, stdin_path=scripts[n]), "no keys", empty,
                         n, "key"))
        browse = "S-Tab Enter Esc Esc Esc"
        folders = {}
        for n in (0, 32_000):
            folder = os.path.join(base, f"browse{n}")
            os.makedirs(os.path.join(folder, "_DAT"))
            for i in range(n):
                open(os.path.join(folder, "_DAT", f"F{i:06d}.NDB"), "w").close()
            folders[n] = folder
        empty = peak_kib(program, folders[0], keys=browse)
        rows.append(("Browse on 32000 files", peak_kib(program, folders[32_000], keys=browse), "Browse on none",
                     empty, 32_000, "entry"))
        print(f"{'run':<24} {'peak KiB':>9}  {'baseline':<16} {'peak KiB':>9} {'B each':>7} {'goal':>5}")
        for name, peak, baseline, basePeak, n, unit in rows:
            each = (peak - basePeak) * 1024 / n
            verdict = "ok" if each <= GOALS[unit] else "OVER"
            print(f"{name:<24} {peak:>9}  {baseline:<16} {basePeak:>9} {each:>7.1f} {GOALS[unit]:>5} {verdict}")
    finally:
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()

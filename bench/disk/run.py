#!/usr/bin/env python3
"""Whole-process diskette imaging beside dd.

Reads a 1.44 MB virtual diskette into an image file with `tarvolin-disk read` and writes the image
back onto a second virtual diskette with `tarvolin-disk write` (the engine of Copy Disk To File and
Copy File To Disk, run without the full-screen program), and moves the same bytes with `dd` in
track-sized blocks (bs=9216, 160 blocks) both ways. Each command runs as a whole process, many
times; the medians and the ratios to dd are printed. The aim is to stay within 1.5x of dd.

The diskette holds the realistic FAT12 mix of ../shared/bench/make_images.py (MIX144.RIF) when that
script and its tools are there, else a freshly formatted diskette filled with pseudo-random data.

Usage: run.py PATH/TO/tarvolin-disk [--runs N]
"""
import argparse
import os
import random
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

CAPACITY = 1474560
TRACK = 9216


def timed(argv, env=None):
    """Wall time and CPU time (user + system) of one whole process."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(argv, env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def source_diskette(work, tool):
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "shared",
                          "bench", "make_images.py")
    if os.path.exists(script) and shutil.which("mkfs.fat") and shutil.which("mcopy"):
        out = os.path.join(work, "images")
        subprocess.run([sys.executable, script, out], check=True, stdout=subprocess.DEVNULL)
        return os.path.join(out, "MIX144.RIF"), "MIX144.RIF (make_images.py)"
    path = os.path.join(work, "random.img")
    open(path, "wb").close()
    env = dict(os.environ, TARVOLIN_DRIVE_A=path)
    subprocess.run([tool, "format", "A", "1.44M"], env=env, check=True)
    rng = random.Random(144)
    with open(path, "r+b") as f:
        f.seek(34 * 512)
        f.write(bytes(rng.getrandbits(8) for _ in range(CAPACITY - 34 * 512)))
    return path, "formatted diskette with pseudo-random data"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("--runs", type=int, default=30)
    args = parser.parse_args()
    tool = os.path.abspath(args.tool)
    work = tempfile.mkdtemp(prefix="tarvolin_disk_bench_")
    try:
        source, what = source_diskette(work, tool)
        diskette_a = os.path.join(work, "A.IMG")
        diskette_b = os.path.join(work, "B.IMG")
        image = os.path.join(work, "DISK.RIF")
        shutil.copyfile(source, diskette_a)
        shutil.copyfile(source, diskette_b)
        env = dict(os.environ, TARVOLIN_DRIVE_A=diskette_a, TARVOLIN_DRIVE_B=diskette_b)

        cases = {
            "tarvolin-disk read": lambda: timed([tool, "read", "A", "1.44M", image], env),
            "dd read (bs=9216)": lambda: timed(
                ["dd", f"if={diskette_a}", f"of={image}", f"bs={TRACK}", "count=160"]),
            "tarvolin-disk write": lambda: timed([tool, "write", "B", "1.44M", image], env),
            "dd write (bs=9216)": lambda: timed(
                ["dd", f"if={image}", f"of={diskette_b}", f"bs={TRACK}", "count=160",
                 "conv=notrunc"]),
            "tarvolin-disk write --verify": lambda: timed(
                [tool, "write", "B", "1.44M", image, "--verify"], env),
        }
        results = {name: [] for name in cases}
        for _ in range(args.runs):  # interleaved so drift hits every case alike
            for name, run in cases.items():
                results[name].append(run())
        with open(source, "rb") as a, open(diskette_b, "rb") as b:
            assert a.read() == b.read(), "the round trip changed the diskette"

        print(f"diskette: {what}, {CAPACITY} bytes, {args.runs} runs each; medians")
        wall = {name: statistics.median(w for w, _ in runs) for name, runs in results.items()}
        cpu = {name: statistics.median(c for _, c in runs) for name, runs in results.items()}
        print(f"  {'':30s} {'wall ms':>9s} {'cpu ms':>9s}")
        for name in results:
            print(f"  {name:30s} {wall[name] * 1000:9.2f} {cpu[name] * 1000:9.2f}")
        for kind in ("read", "write"):
            ours, dd = f"tarvolin-disk {kind}", f"dd {kind} (bs=9216)"
            print(f"  {kind:5s} tarvolin/dd: wall {wall[ours] / wall[dd]:.2f}x, "
                  f"cpu {cpu[ours] / cpu[dd]:.2f}x")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""tarvzip beside Info-ZIP on realistic diskette images, in one run.

For each image made by ../shared/bench/make_images.py (a 1.44 MB software mix, a near-empty
1.44 MB diskette, 1.44 MB of random bytes, a 360 KB mix) it times, as whole programs started
from a pipe (no terminal, so no screen is drawn):

  tarvzip -Z   against   zip -5 -q -X    (compression; a fresh archive each run)
  tarvzip -U   against   unzip -o -qq    (extraction of the archive each one made)

and prints the median milliseconds of N runs, the archive sizes and the ratios (tarvzip /
Info-ZIP: below 1.00 is faster or smaller). Times are CPU time (user + system) of the program by
default, which stays steady on a busy machine; --wall prints wall-clock time instead. Extraction is
checked byte for byte.

Usage: bench/zip/run.py path/to/tarvzip [runs] [--images DIR] [--wall]
"""
import argparse
import filecmp
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MAKE_IMAGES = os.path.normpath(os.path.join(HERE, "..", "..", "..", "shared", "bench", "make_images.py"))
IMAGES = ["MIX144.RIF", "EMPTY144.RIF", "RAND144.RIF", "MIX360.RIF"]


WALL = False


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def timed(argv, cwd, runs, before=None):
    """Median milliseconds of runs executions of argv; before() runs untimed ahead of each."""
    samples = []
    for _ in range(runs):
        if before:
            before()
        cpu = children_cpu()
        start = time.perf_counter()
        subprocess.run(argv, cwd=cwd, check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - start if WALL else children_cpu() - cpu
        samples.append(elapsed * 1000.0)
    return statistics.median(samples)


def remove(path):
    if os.path.exists(path):
        os.remove(path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tarvzip")
    parser.add_argument("runs", nargs="?", type=int, default=9)
    parser.add_argument("--images", help="directory with the images (made when absent)")
    parser.add_argument("--wall", action="store_true", help="wall-clock instead of CPU time")
    args = parser.parse_args()
    global WALL
    WALL = args.wall
    tarvzip = os.path.abspath(args.tarvzip)
    for tool in ("zip", "unzip"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} (Info-ZIP) is needed")

    with tempfile.TemporaryDirectory(prefix="bench-zip-") as work:
        images = args.images
        if images is None:
            images = os.path.join(work, "images")
            subprocess.run([sys.executable, MAKE_IMAGES, images], check=True,
                           stdout=subprocess.DEVNULL)
        kind = "wall-clock" if WALL else "CPU"
        print(f"tarvzip beside Info-ZIP zip -5 / unzip, median of {args.runs} runs, {kind} ms")
        header = (f"{'image':<13}{'tarvzip -Z':>11}{'zip -5':>9}{'ratio':>7}"
                  f"{'tarvzip -U':>12}{'unzip':>8}{'ratio':>7}"
                  f"{'tarvzip bytes':>15}{'zip -5 bytes':>14}{'ratio':>7}")
        print(header)
        print("-" * len(header))
        totals = [0.0] * 6
        for name in IMAGES:
            image = os.path.join(images, name)
            base = os.path.splitext(name)[0]
            ours_dir = os.path.join(work, "ours", base)
            theirs_dir = os.path.join(work, "theirs", base)
            os.makedirs(ours_dir)
            os.makedirs(theirs_dir)
            shutil.copy(image, os.path.join(ours_dir, name))
            shutil.copy(image, os.path.join(theirs_dir, name))
            ours_zip = os.path.join(ours_dir, base + ".ZIP")
            theirs_zip = os.path.join(theirs_dir, base + ".zip")

            z_ours = timed([tarvzip, "-Z", ours_zip, name], ours_dir, args.runs,
                           lambda: remove(ours_zip))
            z_theirs = timed(["zip", "-5", "-q", "-X", theirs_zip, name], theirs_dir, args.runs,
                             lambda: remove(theirs_zip))
            size_ours = os.path.getsize(ours_zip)
            size_theirs = os.path.getsize(theirs_zip)

            os.remove(os.path.join(ours_dir, name))
            os.remove(os.path.join(theirs_dir, name))
            u_ours = timed([tarvzip, "-U", ours_zip], ours_dir, args.runs)
            u_theirs = timed(["unzip", "-o", "-qq", theirs_zip], theirs_dir, args.runs)
            for d in (ours_dir, theirs_dir):
                if not filecmp.cmp(image, os.path.join(d, name), shallow=False):
                    sys.exit(f"{name}: extracted image differs in {d}")

            print(f"{base:<13}{z_ours:>11.1f}{z_theirs:>9.1f}{z_ours / z_theirs:>7.2f}"
                  f"{u_ours:>12.1f}{u_theirs:>8.1f}{u_ours / u_theirs:>7.2f}"
                  f"{size_ours:>15,}{size_theirs:>14,}{size_ours / size_theirs:>7.3f}")
            for i, v in enumerate((z_ours, z_theirs, u_ours, u_theirs, size_ours, size_theirs)):
                totals[i] += v
        print("-" * len(header))
        print(f"{'all':<13}{totals[0]:>11.1f}{totals[1]:>9.1f}{totals[0] / totals[1]:>7.2f}"
              f"{totals[2]:>12.1f}{totals[3]:>8.1f}{totals[2] / totals[3]:>7.2f}"
              f"{int(totals[4]):>15,}{int(totals[5]):>14,}{totals[4] / totals[5]:>7.3f}")


if __name__ == "__main__":
    main()

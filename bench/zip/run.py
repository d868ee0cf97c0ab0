#!/usr/bin/env python3
"""tarvzip beside Info-ZIP on realistic diskette images and on many-member archives, in one run.

For each image made by ../shared/bench/make_images.py (a 1.44 MB software mix, a near-empty
1.44 MB diskette, 1.44 MB of random bytes, a 360 KB mix) it times, as whole programs:

  tarvzip -Z   against   zip -5 -q -X    (compression; a fresh archive each run)
  tarvzip -U   against   unzip -o -qq    (extraction of the archive each one made, the image
                                          removed before each run; for MIX144 also over the
                                          image, which tarvzip replaces through a synced
                                          temporary file)

and for archives of 1,000 and 20,000 small members (made by Python's zipfile) it times

  tarvzip -U   against   unzip -o -qq    (extraction into an emptied directory each run)

Each run of ours is paired with a run of the peer's, the two alternating, and a line shows the
median of each and the median of the per-pair ratios (tarvzip / Info-ZIP: below 1.00 is faster or
smaller). Every line is timed twice: from a pipe (no terminal, so tarvzip draws nothing) and inside
an 80 x 25 pseudo-terminal, where tarvzip draws its progress display. Times are CPU time (user +
system) of the program by default, which stays steady on a busy machine; --wall gives wall-clock
time. Extraction is checked byte for byte.

Usage: bench/zip/run.py path/to/tarvzip [runs] [--images DIR] [--wall] [--no-members]
"""
import argparse
import fcntl
import filecmp
import os
import pty
import resource
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
MAKE_IMAGES = os.path.normpath(os.path.join(HERE, "..", "..", "..", "shared", "bench", "make_images.py"))
IMAGES = ["MIX144.RIF", "EMPTY144.RIF", "RAND144.RIF", "MIX360.RIF"]
MEMBER_COUNTS = [1000, 20000]
# Images also extracted over the file a previous run left, which tarvzip replaces only whole.
REPLACED = ["MIX144.RIF"]

WALL = False


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run_once(argv, cwd, terminal):
    """Runs argv to its end; returns its time in milliseconds. With terminal, its standard input,
    output and error are an 80 x 25 pseudo-terminal whose output is read and dropped."""
    cpu = children_cpu()
    start = time.perf_counter()
    if not terminal:
        subprocess.run(argv, cwd=cwd, check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    else:
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8")
        drained = []

        def drain():
            while True:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    return
                if not chunk:
                    return
                drained.append(len(chunk))

        reader = threading.Thread(target=drain)
        reader.start()
        proc = subprocess.run(argv, cwd=cwd, stdin=slave, stdout=slave, stderr=slave, env=env,
                              start_new_session=True)
        os.close(slave)
        reader.join()
        os.close(master)
        if proc.returncode != 0:
            sys.exit(f"{argv} failed in a terminal")
    elapsed = time.perf_counter() - start if WALL else children_cpu() - cpu
    return elapsed * 1000.0


def paired(ours, theirs, runs, terminal):
    """ours and theirs: (argv, cwd, before) with before() run untimed ahead of each run. Returns
    the median of ours, the median of theirs and the median of the per-pair ratios."""
    mine, peer, ratios = [], [], []
    for _ in range(runs):
        times = []
        for argv, cwd, before in (ours, theirs):
            if before:
                before()
            times.append(run_once(argv, cwd, terminal))
        mine.append(times[0])
        peer.append(times[1])
        ratios.append(times[0] / times[1] if times[1] > 0 else float("inf"))
    return statistics.median(mine), statistics.median(peer), statistics.median(ratios)


def remove(path):
    if os.path.exists(path):
        os.remove(path)


def empty_except(directory, keep):
    for name in os.listdir(directory):
        if name != keep:
            os.remove(os.path.join(directory, name))


def member_archive(path, count):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for i in range(count):
            z.writestr(f"F{i:05d}.TXT", (f"member {i} of the archive " * 12).encode())


def line(label, cells):
    return f"{label:<22}" + "".join(cells)


def timed_line(label, ours, theirs, runs):
    """Prints one line: ours beside theirs from a pipe, then in a terminal."""
    cells = []
    for terminal in (False, True):
        mine, peer, ratio = paired(ours, theirs, runs, terminal)
        cells.append(f"{mine:>9.1f}{peer:>9.1f}{ratio:>7.2f}")
    print(line(label, cells), flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tarvzip")
    parser.add_argument("runs", nargs="?", type=int, default=9)
    parser.add_argument("--images", help="directory with the images (made when absent)")
    parser.add_argument("--wall", action="store_true", help="wall-clock instead of CPU time")
    parser.add_argument("--no-members", action="store_true", help="leave out the member lines")
    args = parser.parse_args()
    global WALL
    WALL = args.wall
    tarvzip = os.path.abspath(args.tarvzip)
    for tool in ("zip", "unzip"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} (Info-ZIP) is needed")

    with tempfile.TemporaryDirectory(prefix="bench-zip-") as work:
        images = args.images or os.path.join(work, "images")
        if not all(os.path.exists(os.path.join(images, name)) for name in IMAGES):
            subprocess.run([sys.executable, MAKE_IMAGES, images], check=True,
                           stdout=subprocess.DEVNULL)
        kind = "wall-clock" if WALL else "CPU"
        print(f"tarvzip beside Info-ZIP zip -5 / unzip -o, {args.runs} paired runs, {kind} ms "
              f"(medians; ratio = median of tarvzip/Info-ZIP per pair)")
        header = line("", [f"{'tarvzip':>9}{'Info-ZIP':>9}{'ratio':>7}"] * 2)
        print(line("", [f"{'--- from a pipe ---':>25}", f"{'--- in a terminal ---':>25}"]))
        print(header)
        print("-" * len(header))
        sizes = []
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

            timed_line(f"-Z {base}",
                       ([tarvzip, "-Z", ours_zip, name], ours_dir, lambda: remove(ours_zip)),
                       (["zip", "-5", "-q", "-X", theirs_zip, name], theirs_dir,
                        lambda: remove(theirs_zip)), args.runs)
            sizes.append((base, os.path.getsize(ours_zip), os.path.getsize(theirs_zip)))

            ours_image = os.path.join(ours_dir, name)
            theirs_image = os.path.join(theirs_dir, name)
            timed_line(f"-U {base}", ([tarvzip, "-U", ours_zip], ours_dir, lambda: remove(ours_image)),
                       (["unzip", "-o", "-qq", theirs_zip], theirs_dir, lambda: remove(theirs_image)),
                       args.runs)
            if name in REPLACED:
                # The image is there from the line before: each run replaces it.
                timed_line(f"-U {base} over it", ([tarvzip, "-U", ours_zip], ours_dir, None),
                           (["unzip", "-o", "-qq", theirs_zip], theirs_dir, None), args.runs)
            for d in (ours_dir, theirs_dir):
                if not filecmp.cmp(image, os.path.join(d, name), shallow=False):
                    sys.exit(f"{name}: extracted image differs in {d}")

        if not args.no_members:
            for count in MEMBER_COUNTS:
                source = os.path.join(work, f"M{count}.ZIP")
                member_archive(source, count)
                ours_dir = os.path.join(work, "ours", f"m{count}")
                theirs_dir = os.path.join(work, "theirs", f"m{count}")
                for d in (ours_dir, theirs_dir):
                    os.makedirs(d)
                    shutil.copy(source, os.path.join(d, "M.ZIP"))
                runs = max(3, args.runs // 3) if count >= 10000 else args.runs
                timed_line(f"-U {count:,} members",
                           ([tarvzip, "-U", os.path.join(ours_dir, "M.ZIP")], ours_dir,
                            lambda: empty_except(ours_dir, "M.ZIP")),
                           (["unzip", "-o", "-qq", os.path.join(theirs_dir, "M.ZIP")], theirs_dir,
                            lambda: empty_except(theirs_dir, "M.ZIP")), runs)
                with zipfile.ZipFile(source) as z:
                    for info in z.infolist()[:: max(1, count // 50)]:
                        with open(os.path.join(ours_dir, info.filename), "rb") as f:
                            if f.read() != z.read(info):
                                sys.exit(f"{info.filename}: extracted member differs")

        print()
        print(f"{'archive sizes':<22}{'tarvzip':>12}{'zip -5':>12}{'ratio':>7}")
        for base, mine, theirs in sizes:
            print(f"{base:<22}{mine:>12,}{theirs:>12,}{mine / theirs:>7.3f}")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""tarvolin-disk against the real Linux floppy driver.

Boots Debian's kernel in qemu (TCG) with an emulated floppy controller, a tiny initramfs (busybox,
the floppy and FAT modules, tarvolin-disk with the libraries it links) and one diskette image per
drive, runs tarvolin-disk there on /dev/fd0 and /dev/fd1 (TARVOLIN_DRIVE_A/B, the drive type
from the driver), and checks what it printed on the serial console and what it left in the
diskette images:

  boot 1, A: a 1.44M DOS diskette, B: a blank 1.44M diskette
    - read A into an image, byte-identical to the diskette qemu was given;
    - the same read timed through tarvolin-disk and through dd with O_DIRECT (--bench);
    - a mounted diskette refused (reading and writing) with its message;
    - another image written to A with verify (the diskette file then equals it);
    - B: writing to it asks whether to format it (it opens, and DOS cannot read it); formatted
      as 1.44M with verify and a label (mtools then reads the volume);
  boot 2, A: an empty drive, B: a write-protected 1.44M diskette
    - reading, writing and formatting A fail with "Disk timed out" (80h, the BIOS's answer for
      a drive without a diskette);
    - B reads, but writing and formatting fail with "Disk write protected";
  boot 3, A: a blank 720K diskette in the 1.44M drive
    - formatted as 720K with verify and a label, read back, then read as 1.44M: "Sector not
      found".

qemu's controller has no unformatted media: a blank diskette here is an image of zero bytes of
the type's size, whose sectors all read as zeros, so the driver (and DOS's check) see a diskette
with an invalid boot sector. What this proves is that such a diskette opens without waiting for a
readable medium (O_NONBLOCK) and is formatted through the driver's format ioctls with the type's
geometry; a real never-formatted diskette would also fail the driver's read probes, which no
longer matter since the open no longer makes them.

Usage: run.py TARVOLIN_DISK [--kernel-dir DIR] [--bench FILE] [--runs N]
Exits 77 (skipped) when qemu or the kernel cannot be had.
"""
import argparse
import hashlib
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CAPACITY_144 = 1474560
CAPACITY_720 = 737280
MODULES = ["floppy.ko", "fat.ko", "nls_cp437.ko", "msdos.ko"]


def newc_archive(entries):
    """A cpio archive in the "newc" format the kernel unpacks: (name, mode, data) entries."""
    out = bytearray()
    for number, (name, mode, data) in enumerate(entries + [("TRAILER!!!", 0, b"")], 1):
        encoded = name.encode() + b"\0"
        fields = [number, mode, 0, 0, 1, 0, len(data), 0, 0, 0, 0, len(encoded), 0]
        out += b"070701" + "".join("%08X" % f for f in fields).encode() + encoded
        out += b"\0" * (-len(out) % 4)
        out += data
        out += b"\0" * (-len(out) % 4)
    return bytes(out)


def linked_libraries(program):
    """The shared libraries and the loader a dynamically linked program needs (none if static)."""
    result = subprocess.run(["ldd", program], capture_output=True, text=True)
    paths = []
    for line in result.stdout.splitlines():
        match = re.search(r"(/\S+)", line.split("=>")[-1])
        if match and os.path.exists(match.group(1)):
            paths.append(match.group(1))
    return paths


def initramfs(kernel_dir, tool, images, guest_script):
    directories = ["bin", "dev", "proc", "sys", "tmp", "mnt", "lib", "lib64", "usr", "usr/lib",
                   "lib/x86_64-linux-gnu", "usr/lib/x86_64-linux-gnu"]
    entries = [(d, 0o040755, b"") for d in directories]

    def add(path, data, mode=0o100755):
        entries.append((path.lstrip("/"), mode, data))

    add("bin/busybox", open(os.path.join(kernel_dir, "busybox"), "rb").read())
    add("bin/tarvolin-disk", open(tool, "rb").read())
    for library in linked_libraries(tool):
        add(library, open(library, "rb").read())
    for module in MODULES:
        add("lib/" + module, open(os.path.join(kernel_dir, "modules", module), "rb").read(),
            0o100644)
    for name, data in images.items():
        add("tmp/" + name, data, 0o100644)
    add("init", ("#!/bin/busybox sh\n"
                 "/bin/busybox --install -s /bin\n"
                 "export PATH=/bin\n"
                 "mount -t proc proc /proc; mount -t sysfs sys /sys; mount -t devtmpfs dev /dev\n"
                 "for m in " + " ".join(MODULES) + "; do insmod /lib/$m; done\n"
                 "for i in $(seq 50); do [ -b /dev/fd0 ] && break; sleep 0.1; done\n"
                 "echo 1 >/proc/sys/kernel/printk\n"
                 "export TARVOLIN_DRIVE_A=/dev/fd0 TARVOLIN_DRIVE_B=/dev/fd1 TARVOLIN=/tmp\n"
                 "export ASAN_OPTIONS=detect_leaks=0\n"
                 "cd /tmp\n"
                 "run() { name=$1; shift; tarvolin-disk \"$@\" >/tmp/out 2>&1; rc=$?;"
                 " sed \"s/^/@@ $name: /\" /tmp/out; echo \"@@ $name rc=$rc\"; }\n"
                 "echo @@ BEGIN\n" + guest_script + "\necho @@ END\npoweroff -f\n").encode())
    return newc_archive(entries)


def boot(kernel_dir, initrd, drives, work, timeout=600):
    """Boots with the floppy drives given (each a dict: file, readonly, or None for an empty
    drive) and returns the serial console's text."""
    path = os.path.join(work, "initrd")
    with open(path, "wb") as f:
        f.write(initrd)
    argv = ["qemu-system-x86_64", "-accel", "tcg", "-m", "512", "-nic", "none",
            "-display", "none", "-serial", "stdio", "-no-reboot",
            "-kernel", os.path.join(kernel_dir, "vmlinuz"), "-initrd", path,
            "-append", "console=ttyS0 panic=-1 quiet no_timer_check"]
    for unit, drive in enumerate(drives):
        device = "floppy,unit=%d,drive-type=144" % unit
        if drive is not None:
            argv += ["-drive", "if=none,id=fd%d,format=raw,file=%s%s" % (
                unit, drive["file"], ",readonly=on" if drive.get("readonly") else "")]
            device += ",drive=fd%d" % unit
        argv += ["-device", device]
    # An emulated machine on a loaded host can miss its timer checks and panic before the test
    # starts; that boot is tried again, once.
    for _ in range(2):
        result = subprocess.run(argv, capture_output=True, text=True, timeout=timeout,
                                errors="replace")
        console = result.stdout + result.stderr
        if "@@ BEGIN" in console or "Kernel panic" not in console:
            break
    return console


class Checks:
    def __init__(self):
        self.failures = 0

    def check(self, ok, what, detail=""):
        print(("PASS: " if ok else "FAIL: ") + what + ("" if ok or not detail else
                                                        "\n" + detail))
        if not ok:
            self.failures += 1


def lines_of(console, name):
    return [line.split(": ", 1)[1] if ": " in line else ""
            for line in console.splitlines() if line.startswith("@@ %s: " % name)]


def rc_of(console, name):
    match = re.search(r"^@@ %s rc=(\d+)" % re.escape(name), console, re.M)
    return int(match.group(1)) if match else None


def value_of(console, name):
    match = re.search(r"^@@ %s=(\S+)" % re.escape(name), console, re.M)
    return match.group(1) if match else None


def dos_diskette(tool, work, seed):
    """A 1.44M diskette formatted by tarvolin-disk with pseudo-random data in its data area."""
    path = os.path.join(work, "source.img")
    open(path, "wb").close()
    subprocess.run([tool, "format", "A", "1.44M"], check=True,
                   env=dict(os.environ, TARVOLIN_DRIVE_A=path, TARVOLIN_DRIVE_A_TYPE="1.44M"))
    data = bytearray(open(path, "rb").read())
    rng = random.Random(seed)
    data[33 * 512:] = bytes(rng.getrandbits(8) for _ in range(CAPACITY_144 - 33 * 512))
    return bytes(data)


def mdir(image):
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    result = subprocess.run(["mdir", "-i", image, "::"], capture_output=True, text=True, env=env)
    return result.stdout + result.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("--kernel-dir", default=os.environ.get(
        "TARVOLIN_KERNEL_DIR", os.path.expanduser("~/.cache/tarvolin/kernel")))
    parser.add_argument("--bench", help="append the read timings to this file")
    parser.add_argument("--runs", type=int, default=3, help="timed reads of each kind")
    args = parser.parse_args()
    tool = os.path.abspath(args.tool)
    if not shutil.which("qemu-system-x86_64"):
        print("SKIP: qemu-system-x86_64 is not installed")
        return 77
    if not os.path.exists(os.path.join(args.kernel_dir, "vmlinuz")):
        fetch = subprocess.run([os.path.join(HERE, "fetch_kernel.sh"), args.kernel_dir])
        if fetch.returncode != 0:
            print("SKIP: the kernel could not be fetched")
            return 77

    checks = Checks()
    work = tempfile.mkdtemp(prefix="tarvolin_kernel_")
    try:
        source = dos_diskette(tool, work, 1)
        other = bytearray(dos_diskette(tool, work, 2))
        diskette_a = os.path.join(work, "a.img")
        diskette_b = os.path.join(work, "b.img")
        open(diskette_a, "wb").write(source)
        open(diskette_b, "wb").write(bytes(CAPACITY_144))

        # Boot 1: reading, timing, a mounted diskette, writing back, formatting a blank one.
        script = """
run read read A 1.44M /tmp/read.rif
echo "@@ read.sha=$(sha256sum /tmp/read.rif | cut -d' ' -f1)"
for i in $(seq %(runs)d); do
  t0=$(cut -d' ' -f1 /proc/uptime); tarvolin-disk read A 1.44M /tmp/t.rif >/dev/null 2>&1
  t1=$(cut -d' ' -f1 /proc/uptime)
  dd if=/dev/fd0 of=/tmp/d.img bs=9216 count=160 iflag=direct 2>/dev/null
  t2=$(cut -d' ' -f1 /proc/uptime)
  echo "@@ time tarvolin=$t0:$t1 dd=$t1:$t2"; rm -f /tmp/t.rif
done
echo "@@ dd.sha=$(sha256sum /tmp/d.img | cut -d' ' -f1)"
mount -t msdos /dev/fd0 /mnt && echo "@@ mounted=yes"
run mounted-read read A 1.44M /tmp/m.rif
run mounted-write write A 1.44M /tmp/other.rif
umount /mnt
run write write A 1.44M /tmp/other.rif --verify
run blank-no write B 1.44M /tmp/other.rif
run format144 format B 1.44M --verify --label blank144
""" % {"runs": args.runs}
        console = boot(args.kernel_dir,
                       initramfs(args.kernel_dir, tool, {"other.rif": bytes(other)}, script),
                       [{"file": diskette_a}, {"file": diskette_b}], work)
        checks.check("@@ END" in console, "boot 1 ran to its end", console[-3000:])
        checks.check(rc_of(console, "read") == 0 and
                     value_of(console, "read.sha") == hashlib.sha256(source).hexdigest(),
                     "a 1.44M diskette read through /dev/fd0 equals the image qemu was given",
                     "\n".join(lines_of(console, "read")))
        checks.check(value_of(console, "dd.sha") == hashlib.sha256(source).hexdigest(),
                     "dd with O_DIRECT read the same bytes")
        checks.check(value_of(console, "mounted") == "yes", "the diskette could be mounted")
        for name in ("mounted-read", "mounted-write"):
            out = "\n".join(lines_of(console, name))
            checks.check(rc_of(console, name) == 1 and "is in use" in out,
                         "a mounted diskette is refused (%s)" % name.split("-")[1], out)
        checks.check(rc_of(console, "write") == 0 and open(diskette_a, "rb").read() == other,
                     "an image written back with verify is on the diskette",
                     "\n".join(lines_of(console, "write")))
        out = "\n".join(lines_of(console, "blank-no"))
        checks.check(rc_of(console, "blank-no") == 1 and "This disk is not formatted." in out,
                     "a blank diskette opens and is found unformatted", out)
        listing = mdir(diskette_b)
        checks.check(rc_of(console, "format144") == 0 and "is BLANK144" in listing and
                     "1 457 664 bytes free" in listing,
                     "a blank diskette formatted as 1.44M with verify is a DOS volume",
                     "\n".join(lines_of(console, "format144")) + "\n" + listing)

        timings = re.findall(r"^@@ time tarvolin=([\d.]+):([\d.]+) dd=([\d.]+):([\d.]+)",
                             console, re.M)
        if timings:
            ours = sorted(float(b) - float(a) for a, b, _, _ in timings)
            dds = sorted(float(d) - float(c) for _, _, c, d in timings)
            ours_median, dd_median = ours[len(ours) // 2], dds[len(dds) // 2]
            report = ("1.44M read through the floppy driver in qemu (TCG), median of %d:\n"
                      "  tarvolin-disk read   %.2f s\n  dd iflag=direct      %.2f s\n"
                      "  ratio                %.2f\n" % (
                          len(timings), ours_median, dd_median,
                          ours_median / dd_median if dd_median else float("nan")))
            print(report, end="")
            if args.bench:
                with open(args.bench, "a") as f:
                    f.write(report)

        # Boot 2: an empty drive and a write-protected diskette.
        protected = os.path.join(work, "protected.img")
        open(protected, "wb").write(source)
        script = """
run empty-read read A 1.44M /tmp/e.rif
run empty-format format A 1.44M
run empty-write write A 1.44M /tmp/other.rif
run protected-read read B 1.44M /tmp/p.rif
echo "@@ protected.sha=$(sha256sum /tmp/p.rif | cut -d' ' -f1)"
run protected-write write B 1.44M /tmp/other.rif
run protected-format format B 1.44M
"""
        console = boot(args.kernel_dir,
                       initramfs(args.kernel_dir, tool, {"other.rif": bytes(other)}, script),
                       [None, {"file": protected, "readonly": True}], work)
        checks.check("@@ END" in console, "boot 2 ran to its end", console[-3000:])
        out = "\n".join(lines_of(console, "empty-read"))
        checks.check(rc_of(console, "empty-read") == 1 and out.strip() == "Error!: Disk timed out",
                     "reading an empty drive: no diskette (80h)", out)
        out = "\n".join(lines_of(console, "empty-format"))
        checks.check(rc_of(console, "empty-format") == 1 and
                     out.strip() == "Format Failed!: Disk timed out",
                     "formatting an empty drive: no diskette (80h)", out)
        out = "\n".join(lines_of(console, "empty-write"))
        checks.check(rc_of(console, "empty-write") == 1 and
                     out.strip() == "Write Error!: Disk timed out",
                     "writing to an empty drive: no diskette (80h)", out)
        checks.check(rc_of(console, "protected-read") == 0 and
                     value_of(console, "protected.sha") == hashlib.sha256(source).hexdigest(),
                     "a write-protected diskette reads")
        for name, title in (("protected-write", "Write Error!"),
                            ("protected-format", "Format Failed!")):
            out = "\n".join(lines_of(console, name))
            checks.check(rc_of(console, name) == 1 and
                         out.strip() == title + ": Disk write protected",
                         "a write-protected diskette is refused (%s)" % name.split("-")[1], out)
        checks.check(open(protected, "rb").read() == source,
                     "the write-protected diskette is whole")

        # Boot 3: a blank 720K diskette in the 1.44M drive.
        blank720 = os.path.join(work, "blank720.img")
        open(blank720, "wb").write(bytes(CAPACITY_720))
        script = """
run format720 format A 720K --verify --label blank720
run read720 read A 720K /tmp/r.rif
echo "@@ read720.sha=$(sha256sum /tmp/r.rif | cut -d' ' -f1)"
run as144 read A 1.44M /tmp/x.rif
"""
        console = boot(args.kernel_dir, initramfs(args.kernel_dir, tool, {}, script),
                       [{"file": blank720}, None], work)
        checks.check("@@ END" in console, "boot 3 ran to its end", console[-3000:])
        listing = mdir(blank720)
        checks.check(rc_of(console, "format720") == 0 and "is BLANK720" in listing and
                     "730 112 bytes free" in listing,
                     "a blank diskette formatted as 720K with verify is a DOS volume",
                     "\n".join(lines_of(console, "format720")) + "\n" + listing)
        checks.check(rc_of(console, "read720") == 0 and value_of(console, "read720.sha") ==
                     hashlib.sha256(open(blank720, "rb").read()).hexdigest(),
                     "the 720K diskette reads back as the driver wrote it")
        out = "\n".join(lines_of(console, "as144"))
        checks.check(rc_of(console, "as144") == 1 and out.strip() == "Error!: Sector not found",
                     "a 720K diskette read as 1.44M: sector not found", out)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d failed" % checks.failures)
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())

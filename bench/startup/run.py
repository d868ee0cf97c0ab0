#!/usr/bin/env python3
"""Start-up and redraw cost of tarvolin, measured on the real program in a pseudo-terminal.

Prints, over N runs (median and worst):
  - milliseconds from process start to the About box drawn, and from dismissing it to the main
    menu drawn;
  - bytes the program sends to the terminal to open the Settings submenu and close it again.

Usage: bench/startup/run.py path/to/tarvolin [runs]
"""
import os
import pty
import select
import statistics
import sys
import tempfile
import time


def read_until(fd, needle, out, timeout=10.0):
    end = time.monotonic() + timeout
    while needle not in out:
        left = end - time.monotonic()
        if left <= 0:
            raise TimeoutError(needle)
        r, _, _ = select.select([fd], [], [], left)
        if r:
            out += os.read(fd, 65536)
    return out


def drain(fd, quiet=0.3):
    got = b""
    while True:
        r, _, _ = select.select([fd], [], [], quiet)
        if not r:
            return got
        try:
            got += os.read(fd, 65536)
        except OSError:  # the program has ended and closed the terminal
            return got


def one_run(program, home):
    env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", TARVOLIN=home,
               TARVOLIN_DRIVE_A=os.path.join(home, "DRIVEA.IMG"))
    start = time.monotonic()
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(program, [program], env)
    import fcntl, struct, termios
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    out = read_until(fd, "Version 1.14".encode(), b"")
    about_ms = (time.monotonic() - start) * 1000
    drain(fd, 0.05)
    t = time.monotonic()
    os.write(fd, b"\r")
    read_until(fd, b"it Tarvolin", b"")
    menu_ms = (time.monotonic() - t) * 1000
    drain(fd)
    os.write(fd, b"s")
    opened = drain(fd)
    os.write(fd, b"\x1b")
    closed = drain(fd)
    os.write(fd, b"x")
    drain(fd)
    os.write(fd, b"y")
    drain(fd)
    os.waitpid(pid, 0)
    os.close(fd)
    return about_ms, menu_ms, len(opened) + len(closed)


def main():
    program = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    with tempfile.TemporaryDirectory() as home:
        # A settings file without explode pauses, so the numbers measure the program, not delays.
        with open(os.path.join(home, "TARVOLIN.INI"), "w") as f:
            f.write("INIVersion=1.14\r\nExplodeDelay=0\r\n")
        results = [one_run(program, home) for _ in range(runs)]
    for i, name, unit in ((0, "start to About box drawn", "ms"),
                          (1, "About dismissed to menu drawn", "ms"),
                          (2, "bytes to open and close a submenu", "B")):
        values = [r[i] for r in results]
        print(f"{name:36s} median {statistics.median(values):8.1f} {unit}   worst {max(values):8.1f} {unit}")


if __name__ == "__main__":
    main()

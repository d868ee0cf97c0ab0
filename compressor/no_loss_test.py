#!/usr/bin/env python3
"""tarvzip never loses an image or an archive: each case runs the real program (without a
terminal) in a fresh directory and checks its status, its message and the bytes of every file that
must survive, judging archives with Python's zipfile and Info-ZIP unzip.

Usage: no_loss_test.py TARVZIP
"""
import io
import os
import subprocess
import sys
import tempfile
import zipfile

TARVZIP = os.path.abspath(sys.argv[1])
IMAGE = bytes((i * 7 + i // 512) % 251 for i in range(200000))
failures = []


def archive_of(members):
    """A ZIP archive (bytes) holding {name: data}, deflated, made by Python's zipfile."""
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in members.items():
            z.writestr(name, data)
    return buf.getvalue()


def bad_crc_archive(name, data):
    """A stored member whose data was changed after its CRC was taken."""
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_STORED) as z:
        z.writestr(name, data)
    raw = bytearray(buf.getvalue())
    raw[30 + len(name) + 10] ^= 0xFF
    return bytes(raw)


def write(path, data):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def members(path):
    with zipfile.ZipFile(path) as z:
        assert z.testzip() is None
        return {i.filename: z.read(i) for i in z.infolist()}


def unzip_ok(path):
    return subprocess.run(["unzip", "-tqq", path], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def case(name, setup, args, status, message, check, cwd="."):
    with tempfile.TemporaryDirectory(prefix="tv-noloss-") as d:
        os.chdir(d)
        setup(d)
        run = subprocess.run([TARVZIP] + args, cwd=os.path.join(d, cwd), stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        err = run.stderr.decode("utf-8", "replace")
        try:
            assert run.returncode == status, f"status {run.returncode}, stderr {err!r}"
            assert message in err, f"stderr {err!r} lacks {message!r}"
            check(d)
        except Exception as e:  # a missing file fails the case too
            failures.append(f"{name}: {e}")
        os.chdir("/")


def same(path, data):
    """path holds data (None: any archive that holds IMAGE as X.RIF or A.RIF)."""
    def check(d):
        if data is None:
            assert list(members(os.path.join(d, path)).values()) == [IMAGE]
        else:
            assert read(os.path.join(d, path)) == data, f"{path} changed"
    return check


def all_of(*checks):
    def check(d):
        for c in checks:
            c(d)
    return check


SAME_FILE = "and the image {} are the same file."

# 1. Archive and image one file, under any spelling.
case("same name", lambda d: write("X.RIF", IMAGE), ["-Z", "X.RIF", "X.RIF"], 1,
     "Error! The archive X.RIF and the image X.RIF are the same file.", same("X.RIF", IMAGE))
case("other case", lambda d: write("img.rif", IMAGE), ["-Z", "IMG.RIF", "img.rif"], 1,
     SAME_FILE.format("img.rif"), same("img.rif", IMAGE))
case("dot-dot spelling", lambda d: (write("X.RIF", IMAGE), os.mkdir("sub")),
     ["-Z", "sub/../X.RIF", "X.RIF"], 1, SAME_FILE.format("X.RIF"), same("X.RIF", IMAGE))
case("hard link", lambda d: (write("X.RIF", IMAGE), os.link("X.RIF", "X.ZIP")),
     ["-Z", "X.ZIP", "X.RIF"], 1, SAME_FILE.format("X.RIF"), same("X.RIF", IMAGE))
case("symbolic link", lambda d: (write("X.RIF", IMAGE), os.symlink("X.RIF", "X.ZIP")),
     ["-Z", "X.ZIP", "X.RIF"], 1, SAME_FILE.format("X.RIF"), same("X.RIF", IMAGE))
case("symlinked directory", lambda d: (write("X.RIF", IMAGE), os.symlink(".", "here")),
     ["-Z", "here/X.RIF", "X.RIF"], 1, SAME_FILE.format("X.RIF"), same("X.RIF", IMAGE))
case("control characters never shown raw", lambda d: write("A.RIF", IMAGE),
     ["-Z", "E\x1bX\n.ZIP", "A.RIF"], 0, "", same("E\x1bX\n.ZIP", None))
case("control characters in a stored name", lambda d: write("E\x1bX\n.RIF", IMAGE),
     ["-Z", "A.ZIP", "E\x1bX\n.RIF"], 1,
     "The name E?X?.RIF holds characters outside code page 437.", same("E\x1bX\n.RIF", IMAGE))

# 2. A member named like the archive, reached through a symlinked directory.
OLD_ARCHIVE = archive_of({"A.ZIP": b"not the archive", "B.RIF": IMAGE})
case("member named like the archive", lambda d: (write("real/A.ZIP", OLD_ARCHIVE),
                                                  os.symlink("real", "link")),
     ["-U", "link/A.ZIP"], 1, "Error decompressing ZIP File.  Unable to create output file",
     same("real/A.ZIP", OLD_ARCHIVE))

# 3. -Z over an existing archive that fails keeps the old archive byte for byte.
case("failed -Z keeps the archive", lambda d: write("A.ZIP", OLD_ARCHIVE),
     ["-Z", "A.ZIP", "MISSING.RIF"], 1, "Error compressing ZIP file.  File not found",
     same("A.ZIP", OLD_ARCHIVE))
case("failed -Z keeps a file that is no archive", lambda d: write("A.ZIP", b"precious"),
     ["-Z", "A.ZIP", "MISSING.RIF"], 1, "Error compressing ZIP file.  File not found",
     same("A.ZIP", b"precious"))


def new_archive_holds_image(d):
    assert members(os.path.join(d, "A.ZIP")) == {"X.RIF": IMAGE}
    assert unzip_ok(os.path.join(d, "A.ZIP"))
    assert sorted(os.listdir(d)) == ["A.ZIP", "X.RIF"], os.listdir(d)


case("successful -Z replaces the archive", lambda d: (write("A.ZIP", OLD_ARCHIVE),
                                                      write("X.RIF", IMAGE)),
     ["-Z", "A.ZIP", "X.RIF"], 0, "", all_of(new_archive_holds_image, same("X.RIF", IMAGE)))
case("missing directory", lambda d: write("X.RIF", IMAGE), ["-Z", "NODIR/A.ZIP", "X.RIF"], 1,
     "Error creating ZIP file.  Path not found", same("X.RIF", IMAGE))

# 4. A corrupt member never replaces an existing file; where there was none, it stays.
case("bad CRC over an existing file",
     lambda d: (write("M.ZIP", bad_crc_archive("M.RIF", IMAGE)), write("M.RIF", b"old image")),
     ["-U", "M.ZIP"], 1, "Bad CRC, file is probably corrupted", same("M.RIF", b"old image"))


def undecodable_archive(name, data):
    """A deflated member whose first block has the invalid type 11."""
    raw = bytearray(archive_of({name: data}))
    raw[30 + len(name)] |= 0x06
    return bytes(raw)


case("undecodable member over an existing file",
     lambda d: (write("M.ZIP", undecodable_archive("M.RIF", IMAGE)), write("M.RIF", b"old image")),
     ["-U", "M.ZIP"], 1, "Bad archive file format", same("M.RIF", b"old image"))


def suspect_file_stays(d):
    got = read(os.path.join(d, "M.RIF"))
    assert len(got) == len(IMAGE) and got != IMAGE


case("bad CRC without a file", lambda d: write("M.ZIP", bad_crc_archive("M.RIF", IMAGE)),
     ["-U", "M.ZIP"], 1, "Bad CRC, file is probably corrupted", suspect_file_stays)

# 5. A planted link at the target is replaced, never written through.
case("planted link", lambda d: (write("outside/VICTIM", b"victim"),
                                write("in/M.ZIP", archive_of({"M.RIF": IMAGE})),
                                os.symlink("../outside/VICTIM", "in/M.RIF")),
     ["-U", "in/M.ZIP"], 0, "",
     all_of(same("outside/VICTIM", b"victim"), same("in/M.RIF", IMAGE),
            lambda d: None if not os.path.islink(os.path.join(d, "in/M.RIF")) else 1 / 0))

# A link planted at the archive's name is replaced by the new archive, never written through,
# wherever it leads (an existing file, or a name that does not exist yet).
def archive_replaces_link(link_end):
    def check(d):
        assert not os.path.islink(os.path.join(d, "in/A.ZIP"))
        assert members(os.path.join(d, "in/A.ZIP")) == {"IN/X.RIF": IMAGE}
        assert sorted(os.listdir(os.path.join(d, "outside"))) == sorted(link_end), \
            os.listdir(os.path.join(d, "outside"))
    return check


for name, target, outside in (("planted link at the archive", "VICTIM", ["VICTIM"]),
                              ("dangling link at the archive", "NEW.ZIP", ["VICTIM"])):
    case(name, lambda d, target=target: (write("outside/VICTIM", b"victim"),
                                         write("in/X.RIF", IMAGE),
                                         os.symlink("../outside/" + target, "in/A.ZIP")),
         ["-Z", "in/A.ZIP", "in/X.RIF"], 0, "",
         all_of(same("outside/VICTIM", b"victim"), same("in/X.RIF", IMAGE),
                archive_replaces_link(outside)))

# 9. Names: outside code page 437, longer than 79 characters.
case("name outside code page 437", lambda d: write("\u20ac.RIF", IMAGE),
     ["-Z", "A.ZIP", "\u20ac.RIF"], 1,
     "Error! The name ?.RIF holds characters outside code page 437.",
     lambda d: None if os.listdir(d) == ["\u20ac.RIF"] else 1 / 0)
case("archive name outside code page 437", lambda d: write("X.RIF", IMAGE),
     ["-Z", "\u20ac.ZIP", "X.RIF"], 0, "",
     lambda d: None if members(os.path.join(d, "\u20ac.ZIP")) == {"X.RIF": IMAGE} else 1 / 0)
LONG = "L" * 90 + ".RIF"


def long_name_cut(d):
    names = list(members(os.path.join(d, "A.ZIP")))
    assert names == [LONG[:79]], names
    assert unzip_ok(os.path.join(d, "A.ZIP"))


case("long name cut to 79", lambda d: write(LONG, IMAGE), ["-Z", "A.ZIP", LONG], 0, "",
     long_name_cut)

if failures:
    print("\n".join("FAIL: " + f for f in failures))
    sys.exit(1)
print("every file that had to survive did")

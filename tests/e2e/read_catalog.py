#!/usr/bin/env python3
"""Reads a catalog's TARVOLIN.DAT and TARVOLIN.IX straight from their documented layout, sharing
no code with the program, and checks them against each other.

    read_catalog.py DIR [INDEX]

Prints one line per record in the order of INDEX (1-7, default 1), as `tarvolin-catalog export`
prints them: record number, filename, location, descriptions 1 to 10, disk type, compressed and
day added, separated by tabs. Exits 1 with the problems on standard error when the files disagree:
a slot in use missing from an index or listed twice, a key that is not the record's own, entries
out of order, or header counts that do not add up.
"""
import os
import struct
import sys

RECORD_LENGTH = 662
KEY_COUNT = 7
PAGE_SIZE = 62

# Upper-casing of code page 437 characters 128-165 (others stay as they are).
UPPER = {129: 154, 130: 69, 131: 65, 132: 142, 133: 65, 134: 143, 135: 128, 136: 69, 137: 69,
         138: 69, 139: 73, 140: 73, 141: 73, 145: 146, 147: 79, 148: 153, 149: 79, 150: 85,
         151: 85, 152: 89, 160: 65, 161: 73, 162: 79, 163: 85, 164: 165}


def counted(data, offset, capacity):
    return data[offset + 1:offset + 1 + min(data[offset], capacity)]


def upper(text):
    return bytes(c - 32 if 97 <= c <= 122 else UPPER.get(c, c) for c in text)


def fields(image):
    descriptions = [counted(image, 146 + 51 * n, 50) for n in range(10)]
    return [counted(image, 4, 12), counted(image, 17, 128)] + descriptions


def key_of(image, index):
    return upper(fields(image)[index - 1])[:12 if index == 1 else 30]


def read_data(path, problems):
    with open(path, "rb") as f:
        data = f.read()
    first_free, free_count, slot_count, record_length, key_count = struct.unpack_from("<5i", data)
    if record_length != RECORD_LENGTH or key_count & 0xFF != KEY_COUNT:
        problems.append(f"data header: record length {record_length}, {key_count} keys")
        return {}
    if len(data) < (slot_count + 1) * record_length:
        problems.append(f"data file holds fewer than {slot_count} slots")
        return {}
    free = set()
    slot = first_free
    while slot != -1:
        if slot in free or not 1 <= slot <= slot_count:
            problems.append(f"free chain broken at slot {slot}")
            break
        free.add(slot)
        slot = struct.unpack_from("<i", data, slot * record_length)[0]
    if len(free) != free_count:
        problems.append(f"free count {free_count}, chain holds {len(free)}")
    records = {}
    for ref in range(1, slot_count + 1):
        if ref in free:
            continue
        image = data[ref * record_length:(ref + 1) * record_length]
        if struct.unpack_from("<i", image)[0] != 0:
            problems.append(f"slot {ref} is in use but its first four bytes are not zero")
        records[ref] = image
    return records


def read_index(path, problems):
    """The entries (key, ref) of every index in key order."""
    with open(path, "rb") as f:
        data = f.read()
    headers, offset = [], 0
    for _ in range(KEY_COUNT):
        (first_free, free_count, page_count, page_length, root, duplicates, _reserved,
         entry_count, page_size) = struct.unpack_from("<5i2BiH", data, offset)
        headers.append((offset, page_count, page_length, root, entry_count, page_size or PAGE_SIZE))
        offset += page_length
    row_length = offset
    entries = []
    for k, (key_offset, page_count, page_length, root, entry_count, page_size) in enumerate(headers):
        key_len = (page_length - 6) // page_size - 9
        walked = []
        seen_pages = set()

        def walk(page):
            if page == 0:
                return
            if page in seen_pages or not 1 <= page <= page_count:
                problems.append(f"index {k + 1}: page {page} met twice or out of range")
                return
            seen_pages.add(page)
            at = page * row_length + key_offset
            item_count, left = struct.unpack_from("<Hi", data, at)
            walk(left)
            for i in range(item_count):
                item = at + 6 + i * (key_len + 9)
                ref, right = struct.unpack_from("<ii", data, item)
                walked.append((counted(data, item + 8, key_len), ref))
                walk(right)

        walk(root)
        if len(walked) != entry_count:
            problems.append(f"index {k + 1}: header counts {entry_count} entries, tree holds {len(walked)}")
        entries.append(walked)
    return entries


def text(value):
    return value.decode("cp437")


def main():
    directory = sys.argv[1]
    shown = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    problems = []
    records = read_data(os.path.join(directory, "TARVOLIN.DAT"), problems)
    entries = read_index(os.path.join(directory, "TARVOLIN.IX"), problems)
    for k, walked in enumerate(entries, start=1):
        refs = [ref for _, ref in walked]
        if sorted(refs) != sorted(records):
            problems.append(f"index {k}: lists records {sorted(refs)}, data file holds {sorted(records)}")
        for key, ref in walked:
            if ref in records and key != key_of(records[ref], k):
                problems.append(f"index {k}: key {key!r} of record {ref} is not its own")
        if walked != sorted(walked):
            problems.append(f"index {k}: entries out of order")
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        return 1
    for _, ref in entries[shown - 1]:
        image = records[ref]
        disk_type, compressed, day = struct.unpack_from("<BBi", image, 656)
        line = [str(ref)] + [text(f) for f in fields(image)] + [str(disk_type), str(compressed), str(day)]
        print("\t".join(line))
    return 0


if __name__ == "__main__":
    sys.exit(main())

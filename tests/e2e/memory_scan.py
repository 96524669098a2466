#!/usr/bin/env python3
"""Looks for texts in another process's memory.

Usage: memory_scan.py [--pieces N] PID TEXT...

Every readable mapping of PID (its /proc/PID/maps and /proc/PID/mem) is
searched for each TEXT as UTF-8, UTF-16 (little-endian) and Latin-1. The
writable ones are also searched for the text spread out, one character every
few bytes, as a list of records each holding one character keeps it (an undo
history, say), and, with --pieces, for every piece of N characters of it (a
processor register of 8 bytes written out to memory holds no more). Each copy found is printed as "TEXT FORM ADDRESS MAPPING", and
the exit status is 1 when there was one, 0 when there was none, and 77 when
the memory cannot be read (reading another process's memory takes root, or a
tracer's rights).
"""
import re
import sys

# Records of up to this many bytes, each holding one character.
LARGEST_RECORD = 40


def forms(text):
    found = {"utf-8": text.encode("utf-8"), "utf-16": text.encode("utf-16-le")}
    try:
        found["latin-1"] = text.encode("latin-1")
    except UnicodeEncodeError:
        pass
    # ASCII is the same in UTF-8 and Latin-1: searched once.
    if found.get("latin-1") == found["utf-8"]:
        del found["latin-1"]
    return found


def spread_out(text):
    """Patterns of TEXT with each character (a UTF-16 unit, or a byte) at
    the start of a record of STRIDE bytes."""
    found = []
    units = [(c.encode("utf-16-le"), "utf-16") for c in text]
    if all(ord(c) < 256 for c in text):
        units8 = [(bytes([ord(c)]), "byte") for c in text]
    else:
        units8 = []
    for chars in (units, units8):
        if not chars:
            continue
        for stride in range(3, LARGEST_RECORD + 1):
            gap = b".{%d}" % (stride - len(chars[0][0]))
            pattern = gap.join(re.escape(c) for c, _ in chars)
            found.append((f"{chars[0][1]} every {stride} bytes", re.compile(pattern, re.S)))
    return found


def regions(pid):
    with open(f"/proc/{pid}/maps") as maps:
        for line in maps:
            fields = line.split()
            start, end = (int(x, 16) for x in fields[0].split("-"))
            name = fields[5] if len(fields) > 5 else "[anonymous]"
            if fields[1][0] != "r" or name in ("[vvar]", "[vvar_vclock]", "[vsyscall]"):
                continue
            yield start, end, name, fields[1][1] == "w"


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    args = sys.argv[1:]
    piece = 0
    if args[0] == "--pieces":
        piece, args = int(args[1]), args[2:]
    pid, texts = args[0], args[1:]
    patterns = [(text, form, bytes_) for text in texts for form, bytes_ in forms(text).items()]
    pieces = {(text[i:i + piece], form, bytes_) for text in texts if piece and len(text) > piece
              for i in range(len(text) - piece + 1) for form, bytes_ in forms(text[i:i + piece]).items()}
    spread = [(text, form, pattern) for text in texts if len(text) >= 4 for form, pattern in spread_out(text)]
    try:
        mem = open(f"/proc/{pid}/mem", "rb", buffering=0)
        mem.seek(next(regions(pid))[0])
        mem.read(1)
    except (OSError, StopIteration) as e:
        print(f"the memory of process {pid} cannot be read: {e}", file=sys.stderr)
        return 77
    scanned = 0
    copies = 0
    with mem:
        for start, end, name, writable in regions(pid):
            try:
                mem.seek(start)
                data = mem.read(end - start)
            except OSError:
                continue  # a mapping that has no pages behind it (a guard, a device)
            scanned += len(data)
            for text, form, pattern in patterns:
                at = data.find(pattern)
                while at >= 0:
                    print(f"{text} {form} {start + at:#x} {name}")
                    copies += 1
                    at = data.find(pattern, at + 1)
            if not writable:
                continue
            for text, form, pattern in pieces:
                at = data.find(pattern)
                while at >= 0:
                    print(f"{text} {form}-piece {start + at:#x} {name}")
                    copies += 1
                    at = data.find(pattern, at + 1)
            for text, form, pattern in spread:
                for match in pattern.finditer(data):
                    print(f"{text} {form} {start + match.start():#x} {name}")
                    copies += 1
    if scanned == 0:
        print(f"nothing of process {pid}'s memory could be read", file=sys.stderr)
        return 77
    return 1 if copies else 0


if __name__ == "__main__":
    sys.exit(main())

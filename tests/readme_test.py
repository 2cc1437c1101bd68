#!/usr/bin/env python3
"""README.md's examples, run as a reader runs them from the project's folder, the programs on the PATH.

Every indented example whose first line begins with "$ " is a transcript: its commands run one after another in
one bash, in a fresh copy of the project's examples, and what they print (standard output and standard error, the
Shift-JIS of the Japanese messages read as a UTF-8 terminal shows it) must be the lines README prints under them.
Every other example line that runs a program on examples/example.d88 alone must run and exit 0. Whatever any of
them writes must land in out/, which git ignores. The <script> tags README quotes must be those d88info --html
writes, and every member of d88info's JSON documents (-t -l -j, a container that cannot be opened, --diff -j) must
be named in README.md and in man/d88info.1.in.

    tests/readme_test.py --source DIR --programs DIR...   the test (the folders of sectorcut, dirpull, d88info)
    tests/readme_test.py --pair DIR                       writes the README's changed.d88 and removed.d88 into DIR
    tests/readme_test.py --passes DIR                     writes the README's pass1.d88 to pass4.d88 into DIR
"""
import argparse
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what, file=sys.stderr)


def le16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def le32(data, at):
    return struct.unpack_from("<i", data, at)[0]


TABLE_TRACKS = 164


def record_at(data, t, index):
    """Where the header of record index of track t of the first disk begins, by the container's own bytes."""
    at = le32(data, 0x20 + 4 * t)
    for _ in range(index):
        at += 16 + le16(data, at + 14)
    return at


def without_record(data, t, index):
    """The container without record index of track t of its first disk: the track table's entries after it and
    the disk's size shrink by its length; the headers' sector counts stay."""
    data = bytearray(data)
    at = record_at(data, t, index)
    length = 16 + le16(data, at + 14)
    del data[at:at + length]
    for k in range(TABLE_TRACKS):
        if le32(data, 0x20 + 4 * k) > at:
            struct.pack_into("<i", data, 0x20 + 4 * k, le32(data, 0x20 + 4 * k) - length)
    struct.pack_into("<i", data, 0x1C, le32(data, 0x1C) - length)
    return bytes(data)


def make_pair(folder, example):
    """README's two dumps: the example with byte 100 of track 1 sector 3 changed, and without the record of
    track 4 sector 1."""
    data = open(example, "rb").read()
    changed = bytearray(data)
    changed[record_at(data, 1, 2) + 16 + 100] ^= 0x55
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "changed.d88"), "wb") as stream:
        stream.write(changed)
    with open(os.path.join(folder, "removed.d88"), "wb") as stream:
        stream.write(without_record(data, 4, 0))


def with_crc_error(data, t, index):
    """The container with a data CRC error in record index of track t of its first disk: status 0xB0, and a
    byte of its data read wrong."""
    data = bytearray(data)
    at = record_at(data, t, index)
    data[at + 8] = 0xB0
    data[at + 16 + 9] ^= 0xFF
    return bytes(data)


def make_passes(folder, example):
    """README's four reads of the example for d88merge: the first with a data CRC error in track 1 sector 3,
    the second without track 4's first record, the third with both and a CRC error in track 60 sector 2, the
    fourth with the first's CRC error."""
    data = open(example, "rb").read()
    first = with_crc_error(data, 1, 2)
    second = without_record(data, 4, 0)
    third = with_crc_error(with_crc_error(second, 1, 2), 60, 1)
    os.makedirs(folder, exist_ok=True)
    for name, content in (("pass1.d88", first), ("pass2.d88", second), ("pass3.d88", third), ("pass4.d88", first)):
        with open(os.path.join(folder, name), "wb") as stream:
            stream.write(content)


def examples(readme):
    """README's indented blocks outside lists and tables, each a list of lines without the indent."""
    blocks, block, previous = [], None, ""
    for line in readme.split("\n"):
        if block is not None:
            if line.startswith("    ") or line == "":
                block.append(line[4:])
                continue
            while block and block[-1] == "":
                block.pop()
            blocks.append(block)
            block = None
        if line.startswith("    ") and previous == "":
            block = [line[4:]]
        previous = line
    return blocks


def scratch_project(source):
    """A fresh folder with a copy of examples/ and the tests/ of the project, as a fresh clone has them."""
    source = os.path.abspath(source)
    folder = tempfile.mkdtemp(prefix="readme.")
    shutil.copytree(os.path.join(source, "examples"), os.path.join(folder, "examples"))
    os.symlink(os.path.join(source, "tests"), os.path.join(folder, "tests"))
    return folder


def files_in(folder):
    found = set()
    for top, folders, names in os.walk(folder):
        for name in names + [f for f in folders if os.path.islink(os.path.join(top, f))]:
            found.add(os.path.relpath(os.path.join(top, name), folder))
        folders[:] = [f for f in folders if not os.path.islink(os.path.join(top, f))]
    return found


def run_block(source, env, commands):
    """The commands in one bash in a fresh copy of the project: what they printed, and the files made outside
    out/."""
    folder = scratch_project(source)
    try:
        before = files_in(folder)
        script = "exec 2>&1\n" + "\n".join(commands) + "\n"
        result = subprocess.run(["bash", "-c", script], cwd=folder, env=env, stdout=subprocess.PIPE, timeout=120)
        stray = sorted(f for f in files_in(folder) - before if not f.startswith("out/"))
        return result.returncode, result.stdout.decode("cp932", "backslashreplace"), stray
    finally:
        shutil.rmtree(folder)


RUNNABLE = re.compile(r"^\(?(mkdir -p \S+ && )?(cd \S+ && )?(sectorcut|dirpull|d88info|d88merge) ")


def runs_on_the_example(line):
    """An example line that runs a program on examples/example.d88 alone."""
    containers = re.findall(r"\S*\.d88\b", line)
    return RUNNABLE.match(line) is not None and containers and all(
        c.endswith("examples/example.d88") for c in containers)


def check_examples(source, env):
    readme = open(os.path.join(source, "README.md"), encoding="utf-8").read()
    transcripts = others = 0
    for block in examples(readme):
        if block[0].startswith("$ "):
            transcripts += 1
            commands = [line[2:] for line in block if line.startswith("$ ")]
            expected = "".join(line + "\n" for line in block if not line.startswith("$ "))
            _, printed, stray = run_block(source, env, commands)
            check(printed == expected,
                  "README's transcript of %s prints:\n%s\nnot:\n%s" % (" ; ".join(commands), printed, expected))
            check(not stray, "%s writes outside out/: %s" % (" ; ".join(commands), stray))
            continue
        # A line that makes a folder stands before the ones after it.
        setup = []
        for line in block:
            command = line.split("  #")[0].rstrip()
            if re.fullmatch(r"mkdir -p \S+", command):
                setup.append(command)
            if runs_on_the_example(command):
                others += 1
                status, printed, stray = run_block(source, env, setup + [command])
                check(status == 0, "README's %s exits %d:\n%s" % (command, status, printed[:2000]))
                check(not stray, "%s writes outside out/: %s" % (command, stray))
    check(transcripts >= 5, "only %d transcripts found in README.md" % transcripts)
    check(others >= 10, "only %d example lines found in README.md" % others)
    print("README.md: %d transcripts as printed, %d more example lines run" % (transcripts, others))


def check_script_tags(source, env, folder):
    """The <script> tags README quotes, N standing for a number and OFFSET+SIZE ... for the spans."""
    readme = open(os.path.join(source, "README.md"), encoding="utf-8").read()
    quoted = [re.sub(r"\s+", " ", tag) for tag in re.findall(r"`(<script\s[^`]*>)`", readme)]
    check(len(quoted) >= 2, "README quotes %d <script> tags" % len(quoted))
    # The example's page, and 33 copies of its two disks: a page past its first 64 disks, whose later disks
    # wait packed.
    written = set()
    for copies in (1, 33):
        page = subprocess.run(["d88info"] + ["examples/example.d88"] * copies + ["--html"], cwd=folder, env=env,
                              stdout=subprocess.PIPE, check=True).stdout.decode("utf-8")
        written |= set(re.findall(r"<script [^>]*>", page))
    for tag in quoted:
        pattern = re.escape(tag).replace("N", r"\d+").replace(re.escape('"OFFSET+SIZE ..."'), r'"[0-9+ ]+"')
        check(any(re.fullmatch(pattern, w) for w in written),
              "README quotes %s; the page writes %s" % (tag, sorted(written)))


def members(value, found):
    if isinstance(value, dict):
        for key, inner in value.items():
            found.add(key)
            members(inner, found)
    elif isinstance(value, list):
        for inner in value:
            members(inner, found)
    return found


def check_json_members(source, env, folder):
    """Every member d88info's documents hold, named in README.md and in the manual page."""
    make_pair(os.path.join(folder, "pair"), os.path.join(folder, "examples/example.d88"))
    # A record of the directory's track flagged and one of a file's gone: flags and unread places.
    data = bytearray(open(os.path.join(folder, "pair/removed.d88"), "rb").read())
    data[record_at(data, 1, 0) + 8] = 0xB0
    with open(os.path.join(folder, "pair/flagged.d88"), "wb") as stream:
        stream.write(data)
    runs = [["examples/example.d88", "pair/flagged.d88", "missing.d88", "-t", "-l", "-j"],
            ["pair/changed.d88", "pair/removed.d88", "--diff", "-j"],
            ["examples/example.d88", "pair/flagged.d88", "--diff", "-j"]]
    found = set()
    for args in runs:
        result = subprocess.run(["d88info"] + args, cwd=folder, env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)
        for line in result.stdout.decode("utf-8").splitlines():
            members(json.loads(line), found)
    readme = open(os.path.join(source, "README.md"), encoding="utf-8").read()
    manual = open(os.path.join(source, "man/d88info.1.in"), encoding="utf-8").read()
    for name in sorted(found):
        check("`%s`" % name in readme or re.search(r'`"%s"' % name, readme) or
              re.search(r"[`{(,] ?\"?%s\"?[,:)} `]" % name, readme),
              "README.md does not name the JSON member %s" % name)
        check(re.search(r"(?<![A-Za-z0-9_])%s(?![A-Za-z0-9_])" % re.escape(name), manual),
              "man/d88info.1.in does not name the JSON member %s" % name)
    print("d88info's JSON: %d members, each named in README.md and the manual page" % len(found))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source")
    parser.add_argument("--programs", nargs="*", default=[])
    parser.add_argument("--pair")
    parser.add_argument("--passes")
    args = parser.parse_args()
    example = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../examples/example.d88")
    if args.pair:
        make_pair(args.pair, example)
        return 0
    if args.passes:
        make_passes(args.passes, example)
        return 0
    env = dict(os.environ)
    env["PATH"] = os.pathsep.join([os.path.abspath(p) for p in args.programs] + [env.get("PATH", "")])
    # Pipes, not a terminal: the programs write their bytes; the C locale, whatever the test's.
    env["LANG"] = "C"
    for name in ("LC_ALL", "LC_CTYPE", "LANGUAGE"):
        env.pop(name, None)
    check_examples(args.source, env)
    folder = scratch_project(args.source)
    try:
        check_script_tags(args.source, env, folder)
        check_json_members(args.source, env, folder)
    finally:
        shutil.rmtree(folder)
    if failures:
        print("%d failures" % len(failures), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

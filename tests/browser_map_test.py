#!/usr/bin/env python3
"""d88info --html in a real browser: Debian's chromium, headless, driven by
selenium through chromium-driver.

Pages of the example container, a damaged container and a container whose
path, disk name and file name are markup (both made by make_damaged), and two
real-world containers with one that does not exist. Each page must load with
no request outside itself and no console error; its embedded JSON must be
what d88info -t -l -j says; every cell's state must be the one that its
disk's bytes give; focusing a file must outline exactly the sector places its
directory entry's bytes name; a screenshot of it must not be blank; and the
names must read back from the page as the text they are.

Exits 77 (CTest's skip) with the reason when the browser cannot be had."""
import argparse
import base64
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SKIP = 77


def skip(reason):
    print("browser_map_test: Skipped")
    print(reason)
    sys.exit(SKIP)


try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.keys import Keys
except ImportError:
    skip("python3-selenium is missing (Debian: apt-get install python3-selenium)")

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
DRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"

# The fixed layout and the volume, written here on their own: the tracks and their bytes, the directory's track,
# its entries, the records of a track that a search looks through, the track table's entries and the last
# position a reader reaches.
TRACKS, TRACK_BYTES, UNIT_BYTES = 84, 5632, 512
DIRECTORY_TRACK, ENTRY_BYTES = 37, 16
SEARCHED, TABLE_TRACKS, REACH = 256, 164, 0x7FFFFFFF
STATUS_STATES = {0xA0: "id_crc", 0xB0: "data_crc", 0xC0: "no_data", 0xE0: "no_id_mark", 0xF0: "no_data_mark",
                 0x10: "control_mark"}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what)


def place(t, r):
    """Where sector r's place of track t lies in the volume image, and its bytes."""
    return t * TRACK_BYTES + (r - 1) * 1024, 512 if r == 6 else 1024


def le16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def le32(data, at):
    return struct.unpack_from("<i", data, at)[0]


class Record:
    """A sector record of a track: where its header begins, its C, H, R, N, header count, marks and data size."""

    def __init__(self, data, at):
        self.at = at
        self.c, self.h, self.r, self.n = data[at:at + 4]
        self.count, self.deleted, self.status = le16(data, at + 4), data[at + 7], data[at + 8]
        self.size = le16(data, at + 14)


def record_state(record, short):
    if short:
        return "short"
    if record.status != 0:
        return STATUS_STATES.get(record.status, "status")
    return "deleted" if record.deleted != 0 else "whole"


class DiskBytes:
    """A disk of a container as dirpull's run reads it, from the container's own bytes: where its tracks begin,
    the records a lookup walks through, and what each sector's place holds."""

    def __init__(self, data, base):
        self.data, self.base = data, base
        self.size = le32(data, base + 0x1C)

    def entry(self, t):
        return le32(self.data, self.base + 0x20 + 4 * t)

    def track_start(self, t):
        entry = self.entry(t)
        if entry <= 0 or entry > self.size or self.base + entry > REACH:
            return None
        return self.base + entry

    def lookup(self, t, r):
        """The record that a lookup of sector r finds: the walk ends after the record whose count is its place,
        at a header that counts 0 sectors, and where the container ends."""
        at = self.track_start(t)
        place = 1
        while at is not None and at + 16 <= len(self.data):
            record = Record(self.data, at)
            if record.count == 0:
                return None
            if (record.c, record.h, record.r, record.n) == (t // 2, t % 2, r, 2 if r == 6 else 3):
                return record
            at += 16 + record.size
            if record.count == place:
                break
            place += 1
        return None

    def walk(self, t, counted):
        """The first SEARCHED records of track t as stored, and whether the walk met the container's end.
        Counted, it ends after the record whose count is its place; otherwise at the first record whose data
        would begin past the next track of the table or the disk's end."""
        first = self.track_start(t)
        end = self.base + self.size
        for other in range(TABLE_TRACKS):
            start = self.track_start(other)
            if start is not None and first < start < end:
                end = start
        records, at = [], first
        while len(records) < SEARCHED:
            if at + 16 > len(self.data):
                return records, True
            if not counted and at + 16 > end:
                break
            records.append(Record(self.data, at))
            at += 16 + records[-1].size
            if counted and len(records) == records[-1].count:
                break
        return records, False

    def whole(self, t, r):
        record = self.lookup(t, r)
        place = 512 if r == 6 else 1024
        return record is not None and min(record.size, place, len(self.data) - record.at - 16) == place

    def directory_complete(self):
        return all(self.whole(DIRECTORY_TRACK, r) for r in (3, 4, 5, 6))

    def sector_state(self, t, r):
        """The one state of sector r's place of track t."""
        entry = self.entry(t)
        if entry <= 0 or entry > self.size:
            return "track_absent"
        if self.base + entry > REACH:
            return "beyond_reach"
        n, place = (2, 512) if r == 6 else (3, 1024)
        record = self.lookup(t, r)
        if record is not None:
            return record_state(record, min(record.size, place, len(self.data) - record.at - 16) < place)
        counted, counted_ends = self.walk(t, True)
        disk_ends, other_code = False, False
        for record in counted:
            if record.at >= self.base + self.size:
                disk_ends = True
                break
            if (record.c, record.h, record.r) == (t // 2, t % 2, r):
                if record.n == n:
                    return "after_zero_count"
                other_code = True
        if other_code:
            return "size_code"
        counted_ends = counted_ends or bool(counted) and counted[-1].at + 16 + counted[-1].size > len(self.data)
        if not disk_ends and len(counted) == SEARCHED and not counted_ends:
            return "not_searched"
        stored, stored_ends = self.walk(t, False)
        for record in stored[len(counted):]:
            if (record.c, record.h, record.r, record.n) == (t // 2, t % 2, r, n):
                return "past_count"
        if len(stored) == SEARCHED and not stored_ends:
            return "not_searched"
        return "missing"

    def listed_record(self, t, k):
        """Record k of a track of a disk of another geometry, as the map lists them: the counted records up to
        the first header that counts 0 sectors."""
        records, _ = self.walk(t, True)
        for i, record in enumerate(records):
            if record.count == 0:
                records = records[:i]
                break
        return records[k]


def disks_of(data):
    """Each disk of the container as the chain of disk sizes gives them, at most 64, and whether dirpull's run
    reaches it: no disk before it has an incomplete directory."""
    disks, at = [], 0
    while len(disks) < 64 and 0 <= at <= REACH and at + 688 <= len(data):
        disks.append(DiskBytes(data, at))
        at += disks[-1].size
    reached, going = [], True
    for disk in disks:
        reached.append(going)
        going = going and disk.directory_complete()
    return disks, reached


def expected_state(disk, reached, cell):
    """The state of a cell by its disk's bytes."""
    if not reached:
        return "not_reached"
    if cell["k"] is not None:  # a record of a disk of another geometry
        record = disk.listed_record(cell["t"], cell["k"])
        return record_state(record, record.n <= 7 and record.size < 128 << record.n)
    return disk.sector_state(cell["t"], cell["r"])


def directory_bytes(container, disk_offset):
    """The 3584 directory bytes of a disk of the fixed layout, from the container's own bytes."""
    entry = struct.unpack_from("<i", container, disk_offset + 0x20 + 4 * DIRECTORY_TRACK)[0]
    at = disk_offset + entry
    found = {}
    while at + 16 <= len(container) and len(found) < 6:
        c, h, r, n = container[at:at + 4]
        size = struct.unpack_from("<H", container, at + 14)[0]
        if (c, h) == (DIRECTORY_TRACK // 2, DIRECTORY_TRACK % 2) and r not in found:
            found[r] = container[at + 16:at + 16 + size]
        at += 16 + size
    return b"".join(found.get(r, b"") for r in (3, 4, 5, 6))


def expected_file_cells(entry_bytes):
    """The places that the file's bytes take: none when they lie outside the volume."""
    track, unit = entry_bytes[10], entry_bytes[11]
    size = struct.unpack_from("<H", entry_bytes, 14)[0]
    start = track * TRACK_BYTES + (unit - 1) * UNIT_BYTES
    cells = set()
    if start < 0 or start + size > TRACKS * TRACK_BYTES:
        return cells
    for t in range(TRACKS):
        for r in range(1, 7):
            begin, length = place(t, r)
            if begin < start + size and begin + length > start:
                cells.add((t, r))
    return cells


def png_not_blank(path):
    """Whether the PNG's pixels take more than a few values."""
    data = open(path, "rb").read()
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        if kind == b"IDAT":
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    return len(set(zlib.decompress(idat))) > 16


def browser():
    options = webdriver.ChromeOptions()
    for argument in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--window-size=1200,960", "--user-data-dir=" + tempfile.mkdtemp(prefix="d88chromium")):
        options.add_argument(argument)
    options.binary_location = CHROMIUM
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    return webdriver.Chrome(service=Service(DRIVER), options=options)


CELLS = """
return Array.from(document.querySelectorAll('section.disk')).map(function (s) {
  return {container: Number(s.dataset.container), disk: Number(s.dataset.disk),
    cells: Array.from(s.querySelectorAll('.map i[data-s]')).map(function (i) {
      return {t: Number(i.dataset.t), r: Number(i.dataset.r), k: i.dataset.k === undefined ? null : Number(i.dataset.k),
        s: i.dataset.s, label: i.getAttribute('aria-label')};
    }),
    files: Array.from(s.querySelectorAll('table.files tbody tr')).map(function (row) {
      return {entry: Number(row.dataset.entry), state: row.dataset.state};
    })};
});"""

OUTLINED = """
var section = document.querySelectorAll('section.disk')[arguments[0]];
var row = section.querySelector('table.files tr[data-entry="' + arguments[1] + '"]');
row.focus();
return Array.from(section.querySelectorAll('.map i.of-file')).map(function (i) {
  return [Number(i.dataset.t), Number(i.dataset.r)];
});"""

DOCUMENTS = """
return Array.from(document.querySelectorAll('script.d88info-json')).map(function (s) {
  return [Number(s.dataset.container), s.dataset.encoding, s.textContent];
});"""


def unpacked(encoding, text):
    """A JSON document as the page holds it: packed by raw deflate, in base64, as a JSON string."""
    if encoding != "deflate-raw base64":
        failures.append("a JSON document packed as %r" % encoding)
        return None
    return json.loads(zlib.decompress(base64.b64decode(json.loads(text)), -15))


def check_page(driver, args, name, paths, expect_rc):
    page = os.path.join(args.out, name + ".html")
    with open(page, "wb") as out:
        run = subprocess.run([args.d88info] + paths + ["--html"], stdout=out, stderr=subprocess.PIPE, cwd=args.out)
    check(run.returncode == expect_rc, "%s: exit code %d, not %d" % (name, run.returncode, expect_rc))
    opened = [p for p in paths if os.path.exists(os.path.join(args.out, p))]
    for p in paths:
        if p not in opened:
            check(("d88info: %s: " % p).encode() in run.stderr, "%s: %s not named on standard error" % (name, p))
    driver.get_log("browser")  # what came before this page
    driver.get_log("performance")
    driver.get("file://" + os.path.abspath(page))
    ready = "return document.documentElement.dataset.ready === '1'"
    for _ in range(100):
        if driver.execute_script(ready):
            break
        time.sleep(0.05)
    check(driver.execute_script(ready), name + ": the page's script did not finish")

    errors = [e for e in driver.get_log("browser") if e["level"] in ("SEVERE", "WARNING")]
    check(not errors, "%s: console messages %s" % (name, errors))
    url = "file://" + os.path.abspath(page)
    seen = 0
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        # Every request the page's document makes, its own load included.
        if message["method"] == "Network.requestWillBeSent" and message["params"].get("documentURL") == url:
            requested = message["params"]["request"]["url"]
            seen += 1
            check(requested == url, "%s: a request outside the page: %s" % (name, requested))

    check(seen > 0, name + ": the browser's log shows not even the page's own load")

    index = driver.execute_script("return document.getElementById('index').textContent")
    for p in paths:
        check(p in index, "%s: the index does not name %s" % (name, p))

    # Containers are numbered in the order of the command line.
    documents = {number: unpacked(encoding, text) for number, encoding, text in driver.execute_script(DOCUMENTS)}
    check(sorted(documents) == [paths.index(p) for p in opened],
          "%s: JSON documents of containers %s" % (name, sorted(documents)))
    for number, document in documents.items():
        path = paths[number]
        survey = json.loads(subprocess.run([args.d88info, path, "-t", "-l", "-j"], stdout=subprocess.PIPE,
                                           cwd=args.out).stdout)
        check(document == survey, "%s: the embedded JSON of %s is not d88info -t -l -j's" % (name, path))

    disks = driver.execute_script(CELLS)
    for number, section in enumerate(disks):
        disk = documents[section["container"]]["disks"][section["disk"]]
        container = open(os.path.join(args.out, paths[section["container"]]), "rb").read()
        stored, reached = disks_of(container)
        for cell in section["cells"]:
            expected = expected_state(stored[section["disk"]], reached[section["disk"]], cell)
            check(cell["s"] == expected, "%s: container %d disk %d track %d %s %d is %s, not %s" % (
                name, section["container"], section["disk"], cell["t"], "record" if cell["k"] is not None else
                "sector", cell["k"] if cell["k"] is not None else cell["r"], cell["s"], expected))
            check(bool(cell["label"]), "%s: a cell of track %d without a label" % (name, cell["t"]))
        directory = directory_bytes(container, disk["offset"]) if section["files"] else b""
        for row in section["files"]:
            entry = directory[row["entry"] * ENTRY_BYTES:(row["entry"] + 1) * ENTRY_BYTES]
            files = {f["entry"]: f for f in disk["files"]}
            check(row["state"] == files[row["entry"]]["state"], "%s: disk %d entry %d is %s in the list" % (
                name, section["disk"], row["entry"], row["state"]))
            outlined = {tuple(c) for c in driver.execute_script(OUTLINED, number, row["entry"])}
            check(outlined == expected_file_cells(entry), "%s: disk %d entry %d outlines %s" % (
                name, section["disk"], row["entry"], sorted(outlined)))
        if section["cells"]:
            detail = driver.execute_script(
                "var s = document.querySelectorAll('section.disk')[arguments[0]];"
                "s.querySelector('.map i[data-s]').focus(); return s.querySelector('.detail').textContent", number)
            check(detail.startswith("Track "), "%s: a focused cell shows no detail: %r" % (name, detail))
            # The arrow keys go from the focused cell to the next track's and sector's.
            first = section["cells"][0]
            driver.switch_to.active_element.send_keys(Keys.ARROW_DOWN, Keys.ARROW_RIGHT)
            moved = driver.execute_script("var c = document.activeElement; return [c.dataset.t, c.dataset.r];")
            below = [c for c in section["cells"] if c["t"] > first["t"]]
            if below:
                check(int(moved[0]) == below[0]["t"], "%s: the arrow down went to %s" % (name, moved))

    # The picture: the first container's first disk, a damaged file chosen,
    # its sectors outlined, and the detail of its first damaged sector.
    driver.execute_script("""
        var row = document.querySelector('table.files tbody tr[data-state=unread]') ||
            document.querySelector('table.files tbody tr:not([data-state=ok])');
        if (row) {
          row.focus();
          var cell = row.closest('section.disk').querySelector('.map i.of-file:not([data-s=whole])');
          if (cell) { cell.dispatchEvent(new MouseEvent('mouseover', {bubbles: true})); }
        }
        var top = document.querySelector('section.container');
        if (top) { top.scrollIntoView(); }""")
    shot = os.path.join(args.out, name + ".png")
    check(driver.save_screenshot(shot), name + ": no screenshot")
    check(png_not_blank(shot), name + ": the screenshot is blank")
    print("%s: %d disks, %d cells checked" % (name, len(disks), sum(len(s["cells"]) for s in disks)))


# The names of make_damaged's second container: a path, a disk name and a file name (stored, and as built) that
# a page which took them for markup would show otherwise, or not at all.
NAMES_PATH = '<b>"><i&amp;.d88'
NAMES_DISK = '<b>"><i&amp;'
NAMES_STORED = '&amp;".<b>'
NAMES_FILE = '&amp;".#b#'

NAME_TEXTS = """
var text = function (selector) { var e = document.querySelector(selector); return e ? e.textContent : null; };
var cell = document.querySelector('section.disk table.files tbody tr td:nth-child(2)');
var row = document.querySelector('section.disk table.files tbody tr');
if (row) { row.focus(); }
return {heading: text('section.container h2'), index: text('#index tr.container th a'),
  disk: text('section.disk h3 q'), index_disk: text('#index tr.disk q'), file: cell && cell.textContent,
  title: cell && cell.getAttribute('title'), facts: text('section.disk pre.facts'),
  detail: text('section.disk .detail')};"""


def check_names(driver):
    """The page of the names container, loaded: every name reads back as its bytes."""
    texts = driver.execute_script(NAME_TEXTS)
    stored = " ".join("%02x" % byte for byte in NAMES_STORED.encode())
    expected = {"heading": NAMES_PATH, "index": NAMES_PATH, "disk": "[%s]" % NAMES_DISK,
                "index_disk": "[%s]" % NAMES_DISK, "file": NAMES_FILE,
                "title": "stored bytes %s, read as %s" % (stored, NAMES_STORED)}
    for key, value in expected.items():
        check(texts[key] == value, "names: the page's %s reads %r, not %r" % (key, texts[key], value))
    check("[%s]" % NAMES_DISK in (texts["facts"] or ""), "names: the disk's line reads %r" % texts["facts"])
    check((texts["detail"] or "").startswith(NAMES_FILE + " (entry 0)"),
          "names: the chosen file's detail reads %r" % texts["detail"])


def main():
    parser = argparse.ArgumentParser()
    for option in ("--d88info", "--make-damaged", "--example", "--realworld", "--out"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    for program, package in ((CHROMIUM, "chromium"), (DRIVER, "chromium-driver")):
        if not os.access(program, os.X_OK):
            skip("%s is missing (Debian: apt-get install %s)" % (program, package))
    realworld = [os.path.join(args.realworld, n) for n in ("x1ndp_sample_2d.d88", "captainys-TOWNSEMU_FPUTEST.D77")]
    absent = [path for path in realworld if not os.path.exists(path)]
    os.makedirs(args.out, exist_ok=True)
    # Named as a user names a container in the folder where d88info runs.
    damaged = "damaged.d88"
    subprocess.run([args.make_damaged, os.path.join(args.out, damaged), os.path.join(args.out, NAMES_PATH)],
                   check=True)

    driver = browser()
    try:
        check_page(driver, args, "example", [os.path.abspath(args.example)], 0)
        check_page(driver, args, "damaged", [damaged], 0)
        check_page(driver, args, "names", [NAMES_PATH], 0)
        check_names(driver)
        if not absent:
            check_page(driver, args, "several", realworld + ["no-such.d88", os.path.abspath(args.example)], 1)
    finally:
        driver.quit()
    if failures:
        print("%d failures" % len(failures))
        sys.exit(1)
    if absent:
        skip("the real-world container %s is not there; the example's and the damaged container's pages "
             "were checked" % absent[0])
    print("all pages checked")


if __name__ == "__main__":
    main()

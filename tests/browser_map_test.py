#!/usr/bin/env python3
"""d88info --html in a real browser: Debian's chromium, headless, driven by
selenium through chromium-driver.

Pages of the example container, a damaged container, a container whose path,
disk name and file name are markup, two containers cut short (one of the fixed
layout, one of another geometry; all made by make_damaged), a page of several
that holds more than the page carries bytes of, and two real-world containers
with one that does not exist. Each page must load with no request outside
itself and no console error; its embedded JSON must be what d88info -t -l -j
says; every cell's state, and on a disk of another geometry every track's
row of cells, must be what the disk's bytes give; a file's row must name the
places that spoil it, its directory entry's record among them; choosing a
file must outline exactly the places its directory entry's bytes name and
the place of the record that holds the entry, and choosing a cell must mark
exactly the rows of the files with bytes there or entries in its record,
both let go on Escape and when chosen again;
the hexdump of a place must be the container's bytes at its record, or the
detail must say where they lie and how to cut them, a record stored past the
headers' count or after a header counting 0 with its header; and the names
must read back as the text they are. A container whose first disk ends
dirpull's run shows every later disk's damage as its bytes give it: its
share and index counts as its cells and files give them, the container's
files as the facts line counts them, n reaching every cell not whole, each
disk said not reached once and each of its files not extracted. Enter on a
chosen cell or file row keeps it and moves into its detail; Escape lets go.

The look: at 390, 683 (at a zoom of 200%, as on a 1366-pixel laptop), 1024
and 1400 CSS pixels, and with a 16-pixel minimum font, no element's box may
overlap another's, no element may stand outside the window at the sides, no
cell's glyph may overflow it, a legend's count stands after its words, the
sector numbers stand over their columns, the page needs no sideways
scrolling and the detail of a chosen cell, from the keyboard or tapped at
the window's foot, stands in view beside it; a screenshot of each is kept in the
output folder. Every glyph has a contrast of 4.5:1 at least on its state's
colour, as the page's style computes them, and every two states differ by the
shape of their glyph or by their colour under simulated protanopia,
deuteranopia and tritanopia. The README's picture of the page is taken here
too (picture.png).

Exits 77 (CTest's skip) with the reason when the browser cannot be had."""
import argparse
import base64
import json
import os
import re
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
# position a reader reaches; and the most bytes of containers of which a page carries every byte.
TRACKS, TRACK_BYTES, UNIT_BYTES = 84, 5632, 512
DIRECTORY_TRACK, ENTRY_BYTES = 37, 16
SEARCHED, TABLE_TRACKS, REACH = 256, 164, 0x7FFFFFFF
EVERY_BYTE = 2 << 20
STATUS_STATES = {0xA0: "id_crc", 0xB0: "data_crc", 0xC0: "no_data", 0xE0: "no_id_mark", 0xF0: "no_data_mark",
                 0x10: "control_mark"}
# States that say nothing of a sector's bytes, which a file's row does not name as spoiling it.
NOT_SPOILING = ("whole",)
# The states of records stored where no lookup reaches them.
UNREACHED = ("past_count", "after_zero_count")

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
        # The data bytes the container holds.
        self.held = max(0, min(self.size, len(data) - at - 16))


def record_state(record, short):
    if short:
        return "short"
    if record.status != 0:
        return STATUS_STATES.get(record.status, "status")
    return "deleted" if record.deleted != 0 else "whole"


def record_short(record):
    """Whether a record holds fewer bytes than it should: the container ends inside its data, or its header gives
    fewer than its size code says."""
    return record.held < record.size or record.n <= 7 and record.size < 128 << record.n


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

    def gives(self, t, r):
        """The bytes sector r gives into its place."""
        record = self.lookup(t, r)
        return 0 if record is None else min(record.held, 512 if r == 6 else 1024)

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
        return self.gives(t, r) == (512 if r == 6 else 1024)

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
            return record_state(record, min(record.held, place) < place)
        counted, counted_ends = self.walk(t, True)
        disk_ends, other_code, zero_count = False, False, False
        for record in counted:
            if record.at >= self.base + self.size:
                disk_ends = True
                break
            zero_count = zero_count or record.count == 0
            if (record.c, record.h, record.r) == (t // 2, t % 2, r):
                if record.n == n:
                    return "after_zero_count"
                other_code = True
        if other_code:
            return "size_code"
        # Lookups stop at a count of 0: no record after it is the track's.
        if zero_count:
            return "missing"
        counted_ends = counted_ends or bool(counted) and counted[-1].held < counted[-1].size
        counted_out = bool(counted) and counted[-1].count == len(counted)
        if not disk_ends and counted_ends and not counted_out:
            return "past_end"
        if not disk_ends and len(counted) == SEARCHED and not counted_ends:
            return "not_searched"
        stored, stored_ends = self.walk(t, False)
        for record in stored[len(counted):]:
            if (record.c, record.h, record.r, record.n) == (t // 2, t % 2, r, n):
                return "past_count"
        if len(stored) == SEARCHED and not stored_ends:
            return "not_searched"
        return "missing"

    def listed(self, t):
        """The records of track t as the map lists them: the counted records up to the first header that counts 0
        sectors; the first header's count, or -1 when the container does not hold it whole; where a header
        counts 0, or -1; and whether the container ends among the records."""
        records, ends = self.walk(t, True)
        first_count = records[0].count if records else -1
        zero_at = next((i for i, record in enumerate(records) if record.count == 0), -1)
        if zero_at >= 0:
            records = records[:zero_at]
            ends = bool(records) and records[-1].held < records[-1].size
        else:
            ends = ends or bool(records) and records[-1].held < records[-1].size
        return records, first_count, zero_at, ends

    def stored_after(self, t):
        """The records of track t stored after those listed: from a header that counts 0 sectors on, or past the
        end the headers' counts set, up to where the next track of the table or the disk begins."""
        records, _, _, _ = self.listed(t)
        stored, _ = self.walk(t, False)
        return stored[len(records):]

    def unreached_record(self, t, r):
        """The record that a place past the count or after a header counting 0 stands for: the first stored
        after those listed with the place's C, H, R and N."""
        wanted = (t // 2, t % 2, r, 2 if r == 6 else 3)
        return next((k for k in self.stored_after(t) if (k.c, k.h, k.r, k.n) == wanted), None)

    def usual_count(self, tracks):
        """The count of records that most of the tracks' first headers give (the smallest of equals), or 1."""
        counts = {}
        for t in tracks:
            _, first_count, _, _ = self.listed(t)
            if first_count > 0:
                key = min(first_count, SEARCHED)
                counts[key] = counts.get(key, 0) + 1
        return min(counts, key=lambda k: (-counts[k], k)) if counts else 1

    def record_row(self, t, usual):
        """The states of the cells of track t on a disk of another geometry: its records as listed, then the
        records its first header counts (at most SEARCHED) that it lacks, after a header that counts 0, past the
        container's end or missing; a track whose first header the container lacks has usual cells."""
        records, first_count, zero_at, ends = self.listed(t)
        states = [record_state(record, record_short(record)) for record in records]
        states += ["after_zero_count" if zero_at >= 0 else "past_count"] * len(self.stored_after(t))
        cells = usual if first_count < 0 else max(len(states), min(first_count, SEARCHED), 1)
        lacking = "after_zero_count" if zero_at >= 0 else "past_end" if ends else "missing"
        return states + [lacking] * (cells - len(states))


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


def file_span(entry_bytes):
    """Where the file's bytes lie in the volume image: start and end, or None when outside it."""
    track, unit = entry_bytes[10], entry_bytes[11]
    size = struct.unpack_from("<H", entry_bytes, 14)[0]
    start = track * TRACK_BYTES + (unit - 1) * UNIT_BYTES
    return None if start < 0 or start + size > TRACKS * TRACK_BYTES else (start, start + size)


def file_places(entry_bytes):
    """The places that the file's bytes take, in order: none when they lie outside the volume."""
    span = file_span(entry_bytes)
    if span is None:
        return []
    start, end = span
    return [(t, r) for t in range(TRACKS) for r in range(1, 7)
            if place(t, r)[0] < end and place(t, r)[0] + place(t, r)[1] > start]


def entry_place(index):
    """The place whose record holds directory entry index: sectors 3 to 5 of 1024 bytes, then 6 of 512."""
    at = index * ENTRY_BYTES
    return DIRECTORY_TRACK, 3 + at // 1024 if at < 3 * 1024 else 6


def spoiling_places(disk, entry_bytes, index):
    """The places that -l names for a file: the record of its directory entry when it carries a status or
    deleted-data byte, each whose record gave some of its bytes and carries one, and the first whose part of the
    file the disk does not give whole."""
    flagged, first_unread = [], None
    holder = disk.lookup(*entry_place(index))
    if holder is not None and (holder.status or holder.deleted):
        flagged.append(entry_place(index))
    span = file_span(entry_bytes)
    if span is None:
        return flagged, None
    start, end = span
    for t, r in file_places(entry_bytes):
        begin, length = place(t, r)
        got = disk.gives(t, r)
        record = disk.lookup(t, r)
        if record is not None and (record.status or record.deleted) and begin < end and begin + got > start:
            flagged.append((t, r))
        if first_unread is None and begin + got < min(begin + length, end):
            first_unread = (t, r)
    return flagged, first_unread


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


def browser(minimum_font=0):
    options = webdriver.ChromeOptions()
    for argument in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--hide-scrollbars", "--window-size=1200,960",
                     "--user-data-dir=" + tempfile.mkdtemp(prefix="d88chromium")):
        options.add_argument(argument)
    if minimum_font:
        options.add_experimental_option("prefs", {"webkit.webprefs.minimum_font_size": minimum_font})
    options.binary_location = CHROMIUM
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    return webdriver.Chrome(service=Service(DRIVER), options=options)


def viewport(driver, width, height, scale=1):
    """A window of width by height CSS pixels, scale device pixels to each (2: a zoom of 200%)."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": False})


def load(driver, page):
    driver.get("file://" + os.path.abspath(page))
    ready = "return document.documentElement.dataset.ready === '1'"
    for _ in range(200):
        if driver.execute_script(ready):
            return True
        time.sleep(0.05)
    return driver.execute_script(ready)


CELLS = """
return Array.from(document.querySelectorAll('section.disk')).map(function (s) {
  var map = s.querySelector('.map');
  return {container: Number(s.dataset.container), disk: Number(s.dataset.disk), layout: map.dataset.layout,
    rows: Array.from(map.querySelectorAll('.row:not(.head)')).map(function (row) {
      return Number(row.querySelector('b').textContent);
    }),
    cells: Array.from(map.querySelectorAll('i[data-s]')).map(function (i) {
      return {t: Number(i.dataset.t), r: i.dataset.r === undefined ? null : Number(i.dataset.r),
        k: i.dataset.k === undefined ? null : Number(i.dataset.k), s: i.dataset.s,
        label: i.getAttribute('aria-label')};
    }),
    legend: Array.from(s.querySelectorAll('.side ul.legend li')).map(function (li) {
      return [li.dataset.s, Number(li.querySelector('b').textContent)];
    }),
    run: Array.from(s.querySelectorAll('p.run')).map(function (p) { return [p.className, p.textContent]; }),
    back: (s.querySelector('h3 a.back') || {}).hash || null,
    files: Array.from(s.querySelectorAll('table.files tbody tr')).map(function (row) {
      return {entry: Number(row.dataset.entry), state: row.dataset.state, said: row.cells[6].textContent};
    })};
});"""

OUTLINED = """
var section = document.querySelectorAll('section.disk')[arguments[0]];
var row = section.querySelector('table.files tr[data-entry="' + arguments[1] + '"]');
row.focus();
return {cells: Array.from(section.querySelectorAll('.map i.of-file')).map(function (i) {
    return [Number(i.dataset.t), Number(i.dataset.r)];
  }), detail: document.querySelector('#detail').textContent};"""

# Chooses cell k of disk section s with a click, and tells what that marks.
CHOOSE_CELL = """
var cell = document.querySelectorAll('section.disk')[arguments[0]].querySelectorAll('.map i[data-s]')[arguments[1]];
cell.scrollIntoView({block: 'center'});
['mousedown', 'mouseup', 'click'].forEach(function (kind) {
  cell.dispatchEvent(new MouseEvent(kind, {bubbles: true, cancelable: true, view: window}));
});
cell.focus();
var dump = document.querySelector('#detail pre.hexdump');
// The hex of each line of the dump: what stands between its offset and its text.
var hex = dump ? Array.from(dump.querySelectorAll('.hd-line')).map(function (line) {
  return Array.from(line.childNodes).filter(function (node) {
    return !(node.classList && (node.classList.contains('hd-at') || node.classList.contains('hd-text')));
  }).map(function (node) { return node.textContent; }).join('');
}).join(' ') : null;
var commands = document.querySelector('#detail pre.commands');
return {holds: Array.from(document.querySelectorAll('table.files tr.holds')).map(function (row) {
    return [row.closest('section.disk') === cell.closest('section.disk'), Number(row.dataset.entry)];
  }), chosen: document.querySelectorAll('.chosen').length, text: document.querySelector('#detail .text').textContent,
  bytes: document.querySelector('#detail .bytes').textContent, dump: hex,
  commands: commands ? commands.textContent : null};"""

MARKED = "return document.querySelectorAll('.chosen, .holds, .of-file').length"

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


def dumped_bytes(text):
    """The bytes of a hexdump's hex digits."""
    return bytes.fromhex(text.replace(" ", ""))


def record_of_cell(disk, cell):
    """The record a cell stands for, by the disk's bytes: a place's, as a lookup finds it or as it is stored past
    the lookups' reach, or a record stored."""
    if cell["k"] is not None:
        records, _, _, _ = disk.listed(cell["t"])
        records = records + disk.stored_after(cell["t"])
        return records[cell["k"]] if cell["k"] < len(records) else None
    if cell["s"] in UNREACHED:
        return disk.unreached_record(cell["t"], cell["r"])
    return disk.lookup(cell["t"], cell["r"])


def check_bytes(name, where, data, record, chosen, every_byte, unreached=False):
    """The bytes the detail shows of a chosen cell: a hexdump of its record's data as the container holds it,
    where the page carries every byte or the record (one a lookup reaches) is not whole, otherwise where they
    lie and the commands that cut them. A record no lookup reaches gives its header too, and sectorcut, which
    looks it up, does not cut it."""
    offset, held = record.at + 16, record.held
    carried = every_byte or not unreached and (record.status or record.deleted or record_short(record))
    if unreached:
        header = "C H R N: %02X %02X %02X %02X; the header counts %d sectors" % (
            record.c, record.h, record.r, record.n, record.count)
        check(header in chosen["text"], "%s: %s: the detail does not give its header %r: %r" % (
            name, where, header, chosen["text"]))
        check(chosen["commands"] is None or "sectorcut" not in chosen["commands"],
              "%s: %s: sectorcut offered for a record no lookup reaches: %r" % (name, where, chosen["commands"]))
    if held == 0:
        check("no data bytes" in chosen["bytes"], "%s: %s: the detail of a record of no bytes: %r" % (
            name, where, chosen["bytes"]))
        return
    if carried:
        check(chosen["dump"] is not None and dumped_bytes(chosen["dump"]) == data[offset:offset + held],
              "%s: %s: the hexdump is not the container's %d bytes at %d" % (name, where, held, offset))
        return
    check("%d bytes at container offset 0x%X (%d)" % (held, offset, offset) in chosen["bytes"],
          "%s: %s: the detail does not say where its bytes lie: %r" % (name, where, chosen["bytes"]))
    check(chosen["commands"] is not None and "tail -c +%d " % (offset + 1) in chosen["commands"] and
          "| head -c %d >" % held in chosen["commands"],
          "%s: %s: no command cuts its bytes: %r" % (name, where, chosen["commands"]))


def check_page(driver, args, name, paths, expect_rc):
    page = os.path.join(args.out, name + ".html")
    with open(page, "wb") as out:
        run = subprocess.run([args.d88info] + paths + ["--html"], stdout=out, stderr=subprocess.PIPE, cwd=args.out)
    check(run.returncode == expect_rc, "%s: exit code %d, not %d" % (name, run.returncode, expect_rc))
    opened = [p for p in paths if os.path.exists(os.path.join(args.out, p))]
    for p in paths:
        if p not in opened:
            check(("d88info: %s: " % p).encode() in run.stderr, "%s: %s not named on standard error" % (name, p))
    viewport(driver, 1200, 900)
    driver.get_log("browser")  # what came before this page
    driver.get_log("performance")
    check(load(driver, page), name + ": the page's script did not finish")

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

    # The index first, a link past it, and from every disk a link back to its row.
    order = driver.execute_script("""
        var index = document.getElementById('index'), main = document.getElementById('maps');
        var skip = document.querySelector('body > a.skip');
        return {first: !!(index.compareDocumentPosition(main) & Node.DOCUMENT_POSITION_FOLLOWING),
          skip: skip ? skip.hash : null, focusable: document.querySelector('a, button, [tabindex]') === skip,
          text: index.textContent};""")
    check(order["first"], name + ": the index does not come before the maps")
    check(order["skip"] == "#maps" and order["focusable"], name + ": the first link does not skip to the maps")
    for p in paths:
        check(p in order["text"], "%s: the index does not name %s" % (name, p))

    # Containers are numbered in the order of the command line.
    documents = {number: unpacked(encoding, text) for number, encoding, text in driver.execute_script(DOCUMENTS)}
    check(sorted(documents) == [paths.index(p) for p in opened],
          "%s: JSON documents of containers %s" % (name, sorted(documents)))
    for number, document in documents.items():
        path = paths[number]
        survey = json.loads(subprocess.run([args.d88info, path, "-t", "-l", "-j"], stdout=subprocess.PIPE,
                                           cwd=args.out).stdout)
        check(document == survey, "%s: the embedded JSON of %s is not d88info -t -l -j's" % (name, path))
    carried = sum(os.path.getsize(os.path.join(args.out, p)) for p in opened) <= EVERY_BYTE

    disks = driver.execute_script(CELLS)
    for number, section in enumerate(disks):
        where = "%s: container %d disk %d" % (name, section["container"], section["disk"])
        disk = documents[section["container"]]["disks"][section["disk"]]
        data = open(os.path.join(args.out, paths[section["container"]]), "rb").read()
        stored, reached = disks_of(data)
        truth, is_reached = stored[section["disk"]], reached[section["disk"]]
        check(section["back"] == "#i-c%d-d%d" % (section["container"], section["disk"]),
              "%s: the disk links back to %s" % (where, section["back"]))
        states = {}
        if section["layout"] == "records":
            usual = truth.usual_count(section["rows"])
            for t in section["rows"]:
                row = [c for c in section["cells"] if c["t"] == t]
                expected = truth.record_row(t, usual)
                check([c["s"] for c in row] == expected, "%s track %d: cells %s, not %s" % (
                    where, t, [c["s"] for c in row], expected))
        for cell in section["cells"]:
            states[cell["s"]] = states.get(cell["s"], 0) + 1
            if section["layout"] == "fixed":
                expected = truth.sector_state(cell["t"], cell["r"])
                check(cell["s"] == expected, "%s track %d sector %d is %s, not %s" % (
                    where, cell["t"], cell["r"], cell["s"], expected))
            check(bool(cell["label"]), "%s: a cell of track %d without a label" % (where, cell["t"]))
        check(sorted(section["legend"]) == sorted(list(i) for i in states.items()), "%s: the legend counts %s, the map %s" % (
            where, section["legend"], sorted(states.items())))
        if section["layout"] == "records" and is_reached and any(run[0] == "run" for run in section["run"]):
            check("dirpull does not extract this disk" in section["run"][0][1],
                  "%s: the quiet line of a disk of another geometry reads %r" % (where, section["run"]))
        check(section["layout"] == "fixed" or all(run[0] == "run" for run in section["run"]),
              "%s: a disk of another geometry carries a loud line: %s" % (where, section["run"]))
        # A disk the run does not reach says so once, above its map, and each of its files says it is not
        # extracted beside its state.
        end = next((k for k, other in enumerate(stored) if not other.directory_complete()), None)
        unreached_line = "not reached by dirpull, which ends its run at disk %s" % end
        check([run[1] for run in section["run"]].count(unreached_line) == (0 if is_reached else 1),
              "%s: the disk's lines %s" % (where, section["run"]))
        for row in section["files"]:
            said = "; not extracted: the run stops at disk %s" % end
            check(row["said"].endswith(said) != is_reached, "%s: entry %d reads %r" % (where, row["entry"], row["said"]))

        # Files: their state, the places that spoil them named in the row, the places outlined.
        directory = directory_bytes(data, disk["offset"]) if section["files"] else b""
        for row in section["files"]:
            entry = directory[row["entry"] * ENTRY_BYTES:(row["entry"] + 1) * ENTRY_BYTES]
            files = {f["entry"]: f for f in disk["files"]}
            check(row["state"] == files[row["entry"]]["state"], "%s: entry %d is %s in the list" % (
                where, row["entry"], row["state"]))
            check(row["said"].startswith(row["state"]), "%s: entry %d reads %r" % (where, row["entry"], row["said"]))
            flagged, first_unread = spoiling_places(truth, entry, row["entry"])
            for t, r in flagged:
                check("track %d sector %d " % (t, r) in row["said"], "%s: entry %d does not name its flagged "
                      "track %d sector %d: %r" % (where, row["entry"], t, r, row["said"]))
            if first_unread is not None:
                check("(first: track %d sector %d)" % first_unread in row["said"], "%s: entry %d does not name its "
                      "first unread place %s: %r" % (where, row["entry"], first_unread, row["said"]))
            outlined = driver.execute_script(OUTLINED, number, row["entry"])
            check({tuple(c) for c in outlined["cells"]} == set(file_places(entry)) | {entry_place(row["entry"])},
                  "%s: entry %d outlines %s" % (where, row["entry"], sorted(outlined["cells"])))
            for t, r in flagged:
                check("track %d sector %d: " % (t, r) in outlined["detail"], "%s: the detail of entry %d does not "
                      "name track %d sector %d: %r" % (where, row["entry"], t, r, outlined["detail"]))
        driver.find_element("tag name", "body").send_keys(Keys.ESCAPE)
        check(driver.execute_script(MARKED) == 0, where + ": Escape does not let the chosen file go")

        # Cells: every one that is not whole, and the first whole one; the rows of the files with bytes there
        # marked, its bytes shown, and all let go on Escape and when chosen again.
        chosen_cells = [k for k, c in enumerate(section["cells"]) if c["s"] not in NOT_SPOILING][:40]
        chosen_cells += [k for k, c in enumerate(section["cells"]) if c["s"] == "whole"][:1]
        for k in chosen_cells:
            cell = section["cells"][k]
            what = "%s track %d %s" % (where, cell["t"], "record %d" % cell["k"] if cell["k"] is not None else
                                       "sector %d" % cell["r"])
            chosen = driver.execute_script(CHOOSE_CELL, number, k)
            check(chosen["text"].startswith("Disk %d, track %d " % (section["disk"], cell["t"])),
                  "%s: the detail reads %r" % (what, chosen["text"]))
            if section["layout"] == "fixed":
                holders = {row["entry"] for row in section["files"] if (cell["t"], cell["r"]) in
                           file_places(directory[row["entry"] * ENTRY_BYTES:(row["entry"] + 1) * ENTRY_BYTES]) or
                           (cell["t"], cell["r"]) == entry_place(row["entry"])}
                check(sorted(chosen["holds"]) == sorted([True, e] for e in holders),
                      "%s: marks the rows %s, not %s" % (what, chosen["holds"], sorted(holders)))
            record = record_of_cell(truth, cell)
            check(record is not None or cell["s"] not in UNREACHED, "%s: %s stands for no stored record" % (
                what, cell["s"]))
            if record is not None and cell["s"] != "size_code":
                check_bytes(name, what, data, record, chosen, carried, cell["s"] in UNREACHED)
            again = driver.execute_script(CHOOSE_CELL, number, k)
            check(again["chosen"] == 0 and not again["holds"], what + ": choosing it again does not let it go")
        if chosen_cells:
            driver.execute_script(CHOOSE_CELL, number, chosen_cells[0])
            driver.switch_to.active_element.send_keys(Keys.ESCAPE)
            check(driver.execute_script(MARKED) == 0, where + ": Escape does not let the chosen cell go")
            # The arrow keys go from the focused cell to the next track's and sector's.
            driver.execute_script("document.querySelectorAll('section.disk')[arguments[0]]"
                                  ".querySelector('.map i[data-s]').focus()", number)
            first = section["cells"][0]
            driver.switch_to.active_element.send_keys(Keys.ARROW_DOWN, Keys.ARROW_RIGHT)
            moved = driver.execute_script("var c = document.activeElement; return [c.dataset.t, c.dataset.r];")
            below = [c for c in section["cells"] if c["t"] > first["t"]]
            if below:
                check(int(moved[0]) == below[0]["t"], "%s: the arrow down went to %s" % (where, moved))
    driver.find_element("tag name", "body").send_keys(Keys.ESCAPE)
    print("%s: %d disks, %d cells checked" % (name, len(disks), sum(len(s["cells"]) for s in disks)))
    return page, disks


# The boxes of a page as it is laid out: what overlaps, what overflows, where the sector numbers stand, and
# whether the detail of a chosen cell stands in view beside it.
LAYOUT = """
var problems = [];
function near(a, b) { return Math.abs(a - b) <= 1; }
function overlap(a, b) {
  return Math.min(a.right, b.right) - Math.max(a.left, b.left) > 0.5 &&
    Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 0.5;
}
function named(e) {
  return e.tagName.toLowerCase() + (e.className ? '.' + String(e.className).replace(/ /g, '.') : '') +
    ' "' + e.textContent.slice(0, 30) + '"';
}
// Any two boxes that overlap, neither holding the other, among elements.
// An inline element that wraps has a box on each line.
function apart(elements) {
  var boxes = [];
  elements.forEach(function (e) {
    Array.from(e.getClientRects()).forEach(function (r) {
      if (r.width > 0 && r.height > 0) {
        boxes.push({e: e, r: r});
      }
    });
  });
  boxes.sort(function (a, b) { return a.r.top - b.r.top; });
  var open = [];
  boxes.forEach(function (box) {
    open = open.filter(function (o) { return o.r.bottom > box.r.top + 0.5; });
    open.forEach(function (o) {
      if (overlap(o.r, box.r) && !o.e.contains(box.e) && !box.e.contains(o.e)) {
        problems.push('overlap: ' + named(o.e) + ' and ' + named(box.e));
      }
    });
    open.push(box);
  });
}
var doc = document.documentElement;
if (doc.scrollWidth > window.innerWidth + 1) {
  problems.push('the page is ' + doc.scrollWidth + ' pixels wide in a window of ' + window.innerWidth);
}
// No element is wider than the window, nor stands outside it at the sides: a table that would be stands as lines
// of label and value.
document.querySelectorAll('body *').forEach(function (e) {
  var r = e.getBoundingClientRect();
  if (r.width > 0 && r.height > 0 && (r.left < -1 || r.right > window.innerWidth + 1)) {
    problems.push('outside the window at the side: ' + named(e) + ' ' + r.left + '-' + r.right);
  }
});
var texts = 'h1, h2, h3, h4, p, pre, caption, th, td, li, button, a, q, small, code, kbd, .map .row > *';
apart(Array.from(document.querySelectorAll('header, nav, main')).reduce(function (all, part) {
  return all.concat(Array.from(part.querySelectorAll(texts)));
}, []));
document.querySelectorAll('.map, ul.legend').forEach(function (map) {
  map.querySelectorAll('i[data-s], .row > b').forEach(function (e) {
    if (e.scrollWidth > e.clientWidth || e.scrollHeight > e.clientHeight) {
      problems.push('overflows its box: ' + named(e) + ' in track ' + (e.dataset.t || e.textContent));
    }
  });
});
// A legend's count stands right after its words' last, however they wrap.
document.querySelectorAll('ul.legend li b').forEach(function (b) {
  var text = b.previousSibling, at = b.getBoundingClientRect();
  if (at.width === 0) {
    return;
  }
  var end = text && text.nodeType === 3 ? text.textContent.trimEnd().length : 0;
  if (end === 0) {
    problems.push('a legend count without words before it: ' + named(b.parentNode));
    return;
  }
  var range = document.createRange();
  range.setStart(text, end - 1);
  range.setEnd(text, end);
  var last = range.getBoundingClientRect();
  if (Math.abs(last.top - at.top) > at.height / 2 || at.left - last.right > 2 * last.width + 4) {
    problems.push('a legend count stands away from its words: ' + named(b.parentNode));
  }
});
document.querySelectorAll('.map.fixed .group').forEach(function (group) {
  var numbers = Array.from(group.querySelectorAll('.row.head > b')).slice(1);
  var cells = Array.from(group.querySelector('.row:not(.head)').querySelectorAll('i'));
  numbers.forEach(function (number, k) {
    var a = number.getBoundingClientRect(), b = cells[k].getBoundingClientRect();
    if (!near((a.left + a.right) / 2, (b.left + b.right) / 2) || !near(a.width, b.width)) {
      problems.push('sector number ' + number.textContent + ' stands ' + a.left + '-' + a.right + ' over ' + b.left +
        '-' + b.right);
    }
  });
});
// The detail of a cell that is not whole, chosen from the keyboard, stands in view beside the cell.
var cell = document.querySelector('main .map i[data-s]:not([data-s=whole])') || document.querySelector('main .map i');
if (cell) {
  cell.focus();
  var panel = document.getElementById('detail').getBoundingClientRect();
  var at = cell.getBoundingClientRect();
  if (panel.top < -0.5 || panel.bottom > window.innerHeight + 0.5 || panel.left < -0.5 ||
      panel.right > window.innerWidth + 0.5) {
    problems.push('the detail lies outside the window: ' + JSON.stringify(panel));
  }
  if (at.top < 0 || at.bottom > window.innerHeight || overlap(at, panel)) {
    problems.push('the chosen cell is hidden: ' + JSON.stringify(at) + ' under ' + JSON.stringify(panel));
  }
  if (!document.querySelector('#detail .text').textContent.startsWith('Disk ')) {
    problems.push('the detail does not show the chosen cell');
  }
}
// A cell tapped at the foot of the window, where the detail opens, scrolls up into view above it.
var cells = document.querySelectorAll('main .map i[data-s]:not([data-s=whole])');
var tapped = cells.length > 0 ? cells[cells.length - 1] : null;
if (tapped) {
  document.body.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}));
  tapped.scrollIntoView({block: 'end'});
  ['mousedown', 'mouseup', 'click'].forEach(function (kind) {
    tapped.dispatchEvent(new MouseEvent(kind, {bubbles: true, cancelable: true, view: window}));
  });
  var shown = document.getElementById('detail').getBoundingClientRect();
  var it = tapped.getBoundingClientRect();
  if (!tapped.classList.contains('chosen') || it.top < -1 || it.bottom > window.innerHeight + 1 || overlap(it, shown)) {
    problems.push('the tapped cell is hidden: ' + JSON.stringify(it) + ' under ' + JSON.stringify(shown));
  }
}
return problems;"""


def check_layout(driver, args, name, page, width, height, scale, label):
    """The page laid out in a window of width by height CSS pixels at scale: no boxes overlap, nothing
    overflows, the detail of a chosen cell in view; a screenshot of it kept."""
    viewport(driver, width, height, scale)
    check(load(driver, page), "%s at %s: the page's script did not finish" % (name, label))
    problems = driver.execute_script(LAYOUT)
    check(not problems, "%s at %s: %d problems of layout, first %s" % (name, label, len(problems), problems[:5]))
    shot = os.path.join(args.out, "%s-%s.png" % (name, label))
    check(driver.save_screenshot(shot), "%s at %s: no screenshot" % (name, label))
    check(png_not_blank(shot), "%s at %s: the screenshot is blank" % (name, label))


def take_picture(driver, args):
    """The picture of the page in the README (docs/d88info-map.png): the damaged container's disk 0, its cell of
    a data CRC error chosen, the file it spoils named and its bytes beside it."""
    viewport(driver, 1280, 720)
    load(driver, os.path.join(args.out, "damaged.html"))
    driver.execute_script("""
        var cell = document.querySelector('section.disk .map i[data-s=data_crc]');
        cell.click();
        document.querySelector('section.disk h3').scrollIntoView();""")
    shot = os.path.join(args.out, "picture.png")
    check(driver.save_screenshot(shot) and png_not_blank(shot), "no picture of the damaged page")


def check_layouts(driver, args, name, page):
    for width, height, scale, label in ((390, 844, 1, "390px"), (683, 330, 2, "683px-zoom200"),
                                        (1024, 700, 1, "1024px"), (1400, 900, 1, "1400px")):
        check_layout(driver, args, name, page, width, height, scale, label)


# The colours of the states as the page's style gives them: each state's background, glyph and glyph's colour.
STATE_LOOKS = """
return Array.from(document.querySelectorAll('#key li[data-s] > i[data-s]')).map(function (i) {
  var after = getComputedStyle(i, '::after');
  return [i.dataset.s, getComputedStyle(i).backgroundColor, after.color, after.content];
});"""


def rgb(text):
    values = [float(v) for v in re.findall(r"[\d.]+", text)]
    return tuple(v / 255 for v in values[:3]) if len(values) < 4 or values[3] > 0 else None


def linear(channel):
    return channel / 12.92 if channel <= 0.04045 else ((channel + 0.055) / 1.055) ** 2.4


def luminance(colour):
    r, g, b = (linear(c) for c in colour)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


# Protanopia, deuteranopia and tritanopia at full severity (Machado, Oliveira and Fernandes, 2009), on linear RGB.
SIMULATIONS = {
    "protanopia": ((0.152286, 1.052583, -0.204868), (0.114503, 0.786281, 0.099216), (-0.003882, -0.048116, 1.051998)),
    "deuteranopia": ((0.367322, 0.860646, -0.227968), (0.280085, 0.672501, 0.047413), (-0.011820, 0.042940, 0.968881)),
    "tritanopia": ((1.255528, -0.076749, -0.178779), (-0.078411, 0.930809, 0.147602), (0.004733, 0.691367, 0.303900)),
}


def lab(linear_rgb):
    """CIE L*a*b* (D65) of a colour in linear RGB."""
    r, g, b = (min(1.0, max(0.0, c)) for c in linear_rgb)
    xyz = (0.4124 * r + 0.3576 * g + 0.1805 * b, 0.2126 * r + 0.7152 * g + 0.0722 * b,
           0.0193 * r + 0.1192 * g + 0.9505 * b)
    f = [(v / w) ** (1 / 3) if v / w > 0.008856 else 7.787 * v / w + 16 / 116
         for v, w in zip(xyz, (0.95047, 1.0, 1.08883))]
    return 116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2])


def seen_as(colour, matrix):
    values = [linear(c) for c in colour]
    return lab([sum(m * v for m, v in zip(row, values)) for row in matrix])


# Glyphs made of dots alone differ only in their count: one shape.
DOTS = set("\u00b7.:\u2026\u2025\u22ef\u205d\u22ee")


def shape(glyph):
    return "dots" if glyph and set(glyph) <= DOTS else glyph


def check_colours(driver, states=11):
    """The states of the page's key, at least states of them: each glyph's contrast, and every two apart."""
    looks = driver.execute_script(STATE_LOOKS)
    check(len(looks) >= states, "the key shows %d states" % len(looks))
    glyphs = {}
    for state, background, ink, content in looks:
        glyph = json.loads(content) if content.startswith('"') else ""
        glyphs[state] = (shape(glyph), rgb(background))
        if glyph:
            paper, letter = rgb(background), rgb(ink)
            check(paper is not None and letter is not None and contrast(paper, letter) >= 4.5,
                  "the glyph of %s has a contrast of %.2f:1 (%s on %s)" % (
                      state, contrast(paper, letter) if paper and letter else 0, ink, background))
    for name, matrix in SIMULATIONS.items():
        for a in glyphs:
            for b in glyphs:
                if a >= b or glyphs[a][0] != glyphs[b][0]:
                    continue
                ca, cb = glyphs[a][1], glyphs[b][1]
                apart = ca is not None and cb is not None and sum(
                    (x - y) ** 2 for x, y in zip(seen_as(ca, matrix), seen_as(cb, matrix))) ** 0.5 >= 10
                check(apart, "under %s, %s and %s share their glyph's shape and look alike" % (name, a, b))


def check_keys_and_sorting(driver, page, disks):
    """n and p go to the next and the previous cell that is not whole; the index sorts damaged first."""
    viewport(driver, 1200, 900)
    load(driver, page)
    bad = [(s["container"], s["disk"], c["t"], c["r"], c["k"]) for s in disks for c in s["cells"]
           if c["s"] not in NOT_SPOILING]
    where = """var c = document.activeElement; var s = c.closest('section.disk');
        return s ? [Number(s.dataset.container), Number(s.dataset.disk), Number(c.dataset.t),
          c.dataset.r === undefined ? null : Number(c.dataset.r), c.dataset.k === undefined ? null : Number(c.dataset.k)]
          : null;"""
    body = driver.find_element("tag name", "body")
    body.send_keys("n")
    check(tuple(driver.execute_script(where) or ()) == bad[0], "n went to %s, not %s" % (
        driver.execute_script(where), bad[0]))
    driver.switch_to.active_element.send_keys("n")
    check(tuple(driver.execute_script(where) or ()) == bad[min(1, len(bad) - 1)], "n again went to %s" % (
        driver.execute_script(where),))
    driver.switch_to.active_element.send_keys("p", "p")
    check(tuple(driver.execute_script(where) or ()) == bad[-1], "p before the first went to %s, not %s" % (
        driver.execute_script(where), bad[-1]))
    shares = driver.execute_script("""
        document.querySelector('#index button[data-sort=share]').click();
        return Array.from(document.querySelectorAll('#index tbody')).map(function (body) {
          return [Number(body.dataset.share)].concat(Array.from(body.querySelectorAll('tr.disk')).map(function (row) {
            return Number(row.dataset.share);
          }));
        });""")
    check([s[0] for s in shares] == sorted(s[0] for s in shares), "damaged first sorts containers %s" % shares)
    check(all(s[1:] == sorted(s[1:]) for s in shares), "damaged first sorts disks %s" % shares)


INDEX_ROWS = """
return Array.from(document.querySelectorAll('#index tr[id]')).map(function (tr) {
  return {id: tr.id, container: tr.classList.contains('container'), share: tr.cells[1].textContent,
    data_share: Number((tr.classList.contains('container') ? tr.parentNode : tr).dataset.share),
    files: tr.cells[3].textContent, unreached: tr.querySelector('small.unreached') !== null};
});"""

# Presses n count times from no cell, and tells where each press went.
PRESS_N = """
document.activeElement.blur();
var seen = [];
for (var k = 0; k < arguments[0]; ++k) {
  (document.activeElement || document.body).dispatchEvent(new KeyboardEvent('keydown', {key: 'n', bubbles: true,
    cancelable: true}));
  var c = document.activeElement, s = c.closest('section.disk');
  seen.push(s ? [Number(s.dataset.disk), Number(c.dataset.t), c.dataset.r === undefined ? null : Number(c.dataset.r),
    c.dataset.k === undefined ? null : Number(c.dataset.k)] : null);
}
return seen;"""


def file_words(counts):
    """Files by state as the index and the facts line give them: each state with any, in the states' order."""
    return ", ".join("%d %s" % (counts[state], state) for state in ("ok", "flagged", "unread", "outside", "reserved")
                     if counts.get(state))


def check_unreached(driver, page, disks, data):
    """The container whose first disk ends dirpull's run, its page loaded: every later disk shows its damage (its
    cells were checked against its bytes), is said not reached once and in its index row, and is counted in the
    index as its cells and its files give it; the container's row counts the files as the facts line does; n
    goes to every cell that is not whole, on every disk; a disk cut short reads short."""
    stored, reached = disks_of(data)
    check(len(disks) == len(stored) == 4 and reached == [True, False, False, False],
          "unreached: the fixture's disks are reached %s" % reached)
    rows = {row["id"]: row for row in driver.execute_script(INDEX_ROWS)}
    extracted, not_reached = {}, 0
    for section in disks:
        d = section["disk"]
        row = rows["i-c0-d%d" % d]
        whole = sum(c["s"] == "whole" for c in section["cells"])
        check(row["share"] == "%.1f%%" % (100.0 * whole / len(section["cells"])) and
              abs(row["data_share"] - whole / len(section["cells"])) < 1e-4,
              "unreached: disk %d's share reads %s for %d whole of %d" % (d, row["share"], whole, len(section["cells"])))
        check(row["unreached"] != reached[d], "unreached: disk %d's index row marks it reached: %s" % (d, not reached[d]))
        counts = {}
        for f in section["files"]:
            counts[f["state"]] = counts.get(f["state"], 0) + 1
        if reached[d]:
            expected = file_words(counts)
            for state, count in counts.items():
                extracted[state] = extracted.get(state, 0) + count
        else:
            files = len(section["files"])
            not_reached += files
            expected = "%d %s not reached by dirpull (%s)" % (files, "file" if files == 1 else "files",
                                                              file_words(counts)) if files else ""
        check(row["files"] == expected, "unreached: disk %d's files read %r, not %r" % (d, row["files"], expected))
    # The container's row and the facts line: the files dirpull extracts by state, and apart how many it does not
    # reach.
    facts = driver.execute_script("return document.querySelector('section.container > pre.facts').textContent")
    wanted = "%d files dirpull extracts" % sum(extracted.values())
    check(wanted in facts and "(%d files) not reached" % not_reached in facts,
          "unreached: the facts line reads %r" % facts)
    expected = "; ".join(part for part in (file_words(extracted), "%d files not reached by dirpull" % not_reached)
                         if part)
    check(rows["i-c0"]["files"] == expected, "unreached: the container's files read %r, not %r" % (
        rows["i-c0"]["files"], expected))
    # n goes to every cell that is not whole, disk after disk, and around to the first.
    bad = [[s["disk"], c["t"], c["r"], c["k"]] for s in disks for c in s["cells"] if c["s"] != "whole"]
    check(any(b[0] > 0 for b in bad), "unreached: no damage shown on the disks the run does not reach")
    went = driver.execute_script(PRESS_N, len(bad) + 1)
    check(went == bad + bad[:1], "unreached: n went to %d cells, first apart at %s" % (
        len(went), next(((k, a, b) for k, (a, b) in enumerate(zip(went, bad)) if a != b), None)))
    # The disk cut short reads short.
    cut = [c["s"] for c in disks[3]["cells"]]
    check("past_end" in cut and "short" in cut, "unreached: the disk cut short shows no cells past the end")
    for state in ("past_count", "after_zero_count"):
        for layout in ("fixed", "records"):
            check(any(c["s"] == state for s in disks if s["layout"] == layout for c in s["cells"]),
                  "unreached: no %s cell on a map of %s" % (state, layout))
    driver.find_element("tag name", "body").send_keys(Keys.ESCAPE)


# The state of choosing: the cells and rows chosen, the focused element's place, and the detail's first line.
CHOSEN = """
var active = document.activeElement;
return {chosen: Array.from(document.querySelectorAll('.chosen')).map(function (e) {
    return e.matches('tr') ? 'entry ' + e.dataset.entry : 'track ' + e.dataset.t + ' ' + (e.dataset.r || e.dataset.k);
  }), in_detail: active !== null && active.closest('#detail') !== null,
  text: document.querySelector('#detail .text').textContent.split('\\n')[0]};"""


def check_enter(driver, page):
    """Enter on a chosen cell or file row keeps it, and moves into its detail where the detail names files or
    cells; Enter on one without them keeps it and the focus; Escape lets it go, back from the detail to it."""
    load(driver, page)
    hint = driver.execute_script("return document.querySelector('#detail .text').textContent")
    for what, focus, inside in (("cell", "section.disk .map i[data-s=data_crc]", True),
                                ("row", "table.files tr[data-state=flagged]", True),
                                ("cell of no file", "section.disk .map i[data-s][data-t='0'][data-r='1']", False)):
        driver.execute_script("document.activeElement.blur(); document.querySelector(arguments[0]).focus()", focus)
        first = driver.execute_script(CHOSEN)
        check(len(first["chosen"]) == 1, "Enter: focus on a %s chooses %s" % (what, first["chosen"]))
        driver.switch_to.active_element.send_keys(Keys.ENTER)
        kept = driver.execute_script(CHOSEN)
        check(kept["chosen"] == first["chosen"] and kept["text"] == first["text"] and kept["in_detail"] == inside,
              "Enter on the chosen %s: %s, not %s" % (what, kept, first))
        if not inside:
            driver.switch_to.active_element.send_keys(Keys.ENTER, Keys.ENTER)
            again = driver.execute_script(CHOSEN)
            check(again["chosen"] == first["chosen"] and not again["in_detail"],
                  "Enter twice more on the chosen %s: %s" % (what, again))
        driver.switch_to.active_element.send_keys(Keys.ESCAPE)
        gone = driver.execute_script(CHOSEN)
        back = driver.execute_script("return document.activeElement.matches(arguments[0])", focus)
        check(gone["chosen"] == [] and gone["text"] == hint.split("\n")[0] and back,
              "Escape after Enter on a %s: %s, the focus back on it: %s" % (what, gone, back))


def check_truncated(driver, disks, name, cut_record):
    """A container cut short, its page loaded: the places it lacks lie past its end, the record the end cuts
    (where it cuts one) is short, and its whole share stays below 100%."""
    cells = [c for s in disks for c in s["cells"]]
    check(any(c["s"] == "past_end" for c in cells), name + ": no cell past the container's end")
    check(not cut_record or any(c["s"] == "short" for c in cells), name + ": the record the end cuts is not short")
    share = driver.execute_script("return document.querySelector('#index tr.container td').textContent")
    whole = sum(c["s"] == "whole" for c in cells)
    check(share == "%.1f%%" % (100.0 * whole / len(cells)) and whole < len(cells),
          "%s: the index gives a share of %s for %d whole of %d cells" % (name, share, whole, len(cells)))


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
return {heading: text('section.container h2').replace(/ to the index$/, ''), index: text('#index tr.container th a'),
  disk: text('section.disk h3 q'), index_disk: text('#index tr.disk q'), file: cell && cell.textContent,
  title: cell && cell.getAttribute('title'), facts: text('section.disk pre.facts'),
  detail: text('#detail .text')};"""


def check_names(driver):
    """The page of the names container, loaded: every name reads back as its bytes."""
    texts = driver.execute_script(NAME_TEXTS)
    stem, extension = (" ".join("%02x" % byte for byte in part.encode()) for part in NAMES_STORED.split("."))
    expected = {"heading": NAMES_PATH, "index": NAMES_PATH, "disk": "[%s]" % NAMES_DISK,
                "index_disk": "[%s]" % NAMES_DISK, "file": NAMES_FILE,
                "title": "name %s, extension %s; read as %s" % (stem, extension, NAMES_STORED)}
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
    truncated_real = os.path.join(args.realworld, "Legacy89DiskKit_test.d88")
    absent = [path for path in realworld + [truncated_real] if not os.path.exists(path)]
    os.makedirs(args.out, exist_ok=True)
    # Named as a user names a container in the folder where d88info runs.
    damaged, cut_fixed, cut_other, unreached = "damaged.d88", "cut-fixed.d88", "cut-other.d88", "unreached.d88"
    subprocess.run([args.make_damaged] + [os.path.join(args.out, n) for n in (damaged, NAMES_PATH, cut_fixed, cut_other,
                                                                              unreached)], check=True)
    example = os.path.abspath(args.example)

    driver = browser()
    try:
        check_page(driver, args, "example", [example], 0)
        check_page(driver, args, "damaged", [damaged], 0)
        unreached_page, unreached_disks = check_page(driver, args, "unreached", [unreached], 0)
        check_unreached(driver, unreached_page, unreached_disks, open(os.path.join(args.out, unreached), "rb").read())
        check_enter(driver, unreached_page)
        check_layout(driver, args, "unreached", unreached_page, 390, 844, 1, "390px")
        check_page(driver, args, "names", [NAMES_PATH], 0)
        check_names(driver)
        for name, path in (("cut-fixed", cut_fixed), ("cut-other", cut_other)):
            check_truncated(driver, check_page(driver, args, name, [path], 0)[1], name, True)
        # More than the page carries every byte of: the detail says where a whole place's bytes lie.
        mixed, mixed_disks = check_page(driver, args, "mixed", [damaged, example, cut_fixed], 0)
        check_colours(driver)
        check_keys_and_sorting(driver, mixed, mixed_disks)
        check_layouts(driver, args, "damaged", os.path.join(args.out, "damaged.html"))
        take_picture(driver, args)
        check_layouts(driver, args, "cut-other", os.path.join(args.out, "cut-other.html"))
        if os.path.exists(truncated_real):
            # It ends after the first record of its last track.
            check_truncated(driver, check_page(driver, args, "legacy89", [truncated_real], 0)[1], "legacy89", False)
            check_layout(driver, args, "legacy89", os.path.join(args.out, "legacy89.html"), 683, 330, 2,
                         "683px-zoom200")
        if all(os.path.exists(path) for path in realworld):
            check_page(driver, args, "several", realworld + ["no-such.d88", example], 1)
    finally:
        driver.quit()
    # A minimum font of 16 pixels: cells grow with it, and nothing overlaps.
    driver = browser(minimum_font=16)
    try:
        for width, height, scale, label in ((683, 330, 2, "683px-zoom200-font16"), (390, 844, 1, "390px-font16")):
            check_layout(driver, args, "damaged", os.path.join(args.out, "damaged.html"), width, height, scale, label)
    finally:
        driver.quit()
    if failures:
        print("%d failures" % len(failures))
        sys.exit(1)
    if absent:
        skip("the real-world container %s is not there; the pages of the example and of the containers made "
             "here were checked" % absent[0])
    print("all pages checked")


if __name__ == "__main__":
    main()

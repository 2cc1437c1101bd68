#!/usr/bin/env python3
"""d88info A B --diff --html in a real browser, as browser_map_test.py drives it.

Two copies of the example: A with a byte of track 1 sector 3 changed, B with the status byte of track 1 sector 1
changed and the record of track 4 sector 1 taken out. Each cell's outcome, its column (its R, under the row of
sector numbers) and each file's outcome must be what the two containers' own bytes give; choosing the cell whose
data differ must show both sides' bytes as two hexdumps with exactly the bytes that differ marked, which scroll
together; n goes to the places that differ, Escape lets go; the page loads with no request outside itself and no
console error, its states keep their contrast and stay apart under simulated colour blindness; and the example
against itself is a page of places all the same, exit code 0. The example against a copy without track 4's first
record, its track's headers counting 5: sector 1 in column 1 only in A, one note for the track's sector count and
no other place differing, SCORE.DAT naming track 4 sector 1, the cell naming SCORE.DAT and the file outlining its
places; Tab reaches every disk's map, and the list of disks leads to each. The example against a copy with track
2's records stored in reverse: the records that moved are marked, and n reaches them. Screenshots at 1366 and 390
CSS pixels are kept in the output folder.

Exits 77 (CTest's skip) with the reason when the browser cannot be had."""
import argparse
import json
import os
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_map_test as page  # noqa: E402  (skips, exit 77, where selenium is missing)
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402

check, failures = page.check, page.failures
DATA_CHANGED, STATUS_CHANGED, REMOVED, REORDERED, ADDED = (1, 3, 100), (1, 1), (4, 0), 2, 5


def le16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def le32(data, at):
    return struct.unpack_from("<i", data, at)[0]


def record_at(data, base, t, index):
    at = base + le32(data, base + 0x20 + 4 * t)
    for _ in range(index):
        at += 16 + le16(data, at + 14)
    return at


def without_record(data, t, index):
    """The container without record index of track t of its first disk: the track table's entries after it and
    the disk's size shrink by its length."""
    data = bytearray(data)
    at = record_at(data, 0, t, index)
    length = 16 + le16(data, at + 14)
    del data[at:at + length]
    for k in range(page.TABLE_TRACKS):
        if le32(data, 0x20 + 4 * k) > at:
            struct.pack_into("<i", data, 0x20 + 4 * k, le32(data, 0x20 + 4 * k) - length)
    struct.pack_into("<i", data, 0x1C, le32(data, 0x1C) - length)
    return bytes(data)


def stored(disk, t):
    """Track t's records as stored, up to where the next track begins, with their data bytes."""
    if disk.track_start(t) is None:
        return []
    records, _ = disk.walk(t, False)
    for record in records:
        record.bytes = disk.data[record.at + 16:record.at + 16 + record.held]
        record.id = (record.c, record.h, record.r, record.n)
        record.density = disk.data[record.at + 6]
    return records


def own_counts(a, b):
    """Whether each side's headers of a track count that side's records, and the counts differ."""
    return bool(a) and bool(b) and len(a) != len(b) and all(x.count == len(a) for x in a) and \
        all(y.count == len(b) for y in b)


def outcome(a, b, counts_own=False):
    """What became of a place; a sector count that differs only as each side counts its records is no mark."""
    if a is None or b is None:
        return "only_b" if a is None else "only_a"
    if a.size != b.size or a.held != b.held:
        return "size"
    if a.bytes != b.bytes:
        return "data"
    marks = [(x.status, x.deleted, None if counts_own else x.count, x.density) for x in (a, b)]
    return "same" if marks[0] == marks[1] else "marks"


def moved(places):
    """The paired places whose record stands at another rank among the paired records in B's stored order than
    in A's."""
    paired = [(x, y) for x, y in places if x is not None and y is not None]
    order_b = sorted(paired, key=lambda pair: pair[1].at)
    return {id(pair[0]) for k, pair in enumerate(paired) if order_b[k] is not pair}


def track_places(a, b):
    """The places of a track, A's records in stored order and then B's that A lacks, each paired by its ID and
    its number among the records of that ID: (record of A, record of B)."""
    def numbered(records):
        seen, keys = {}, []
        for record in records:
            seen[record.id] = seen.get(record.id, -1) + 1
            keys.append((record.id, seen[record.id]))
        return keys
    keys_b = dict(zip(numbered(b), b))
    keys_a = numbered(a)
    places = [(record, keys_b.get(key)) for key, record in zip(keys_a, a)]
    return places + [(None, record) for key, record in zip(numbered(b), b) if key not in set(keys_a)]


def expected_rows(data_a, data_b):
    """Each disk's rows, for every track either side stores records in: the track, its columns (each R of
    either side's records, rising, with the outcome of each place of that R and whether its record moved) and
    whether the track's headers count each side's records."""
    disks_a, _ = page.disks_of(data_a)
    disks_b, _ = page.disks_of(data_b)
    rows = []
    for disk_a, disk_b in zip(disks_a, disks_b):
        disk_rows = []
        for t in range(page.TABLE_TRACKS):
            a, b = stored(disk_a, t), stored(disk_b, t)
            if a or b:
                places = track_places(a, b)
                counts_own = own_counts(a, b)
                moving = moved(places)
                columns = []
                for x, y in sorted(places, key=lambda pair: (pair[0] or pair[1]).r):
                    r = (x or y).r
                    if not columns or columns[-1][0] != r:
                        columns.append((r, []))
                    columns[-1][1].append((outcome(x, y, counts_own), x is not None and id(x) in moving))
                disk_rows.append((t, columns, counts_own))
        rows.append(disk_rows)
    return rows


def expected_cells(data_a, data_b):
    """Each disk's rows: the track and its cells' outcomes, column by column."""
    return [[(t, [o for _, cells in columns for o, _ in cells]) for t, columns, _ in disk]
            for disk in expected_rows(data_a, data_b)]


def changed_places(data_a, data_b):
    """Each disk's files by entry, with the places their data fill (by A's entry or B's) that are not the same,
    as "track T sector R (WORDS)"."""
    disks_a, _ = page.disks_of(data_a)
    disks_b, _ = page.disks_of(data_b)
    words = dict(zip(["same", "data", "marks", "size", "only_a", "only_b"], PLACE_WORDS))
    result = []
    for d, (disk_a, disk_b) in enumerate(zip(disks_a, disks_b)):
        outcomes = {}
        for t, columns, _ in expected_rows(data_a, data_b)[d]:
            for r, cells in columns:
                outcomes[(t, r)] = [o for o, _ in cells if o != "same"]
        files = {}
        for data, disk in ((data_a, disk_a), (data_b, disk_b)):
            directory = page.directory_bytes(data, disk.base)
            for entry in range(len(directory) // page.ENTRY_BYTES):
                entry_bytes = directory[entry * page.ENTRY_BYTES:(entry + 1) * page.ENTRY_BYTES]
                if entry_bytes[0] not in (0x00, 0xFF):
                    files.setdefault(entry, set()).update(page.file_places(entry_bytes))
        result.append({entry: ["track %d sector %d (%s)" % (t, r, words[o]) for t, r in sorted(places)
                               for o in outcomes.get((t, r), [])] for entry, places in files.items()})
    return result


def expected_files(data_a, data_b):
    """Each disk's files by entry: different bytes where a place of the file gives other bytes or only one side
    has its record, state changed where only the records' marks differ, else the same."""
    disks_a, _ = page.disks_of(data_a)
    disks_b, _ = page.disks_of(data_b)
    files = []
    for disk_a, disk_b in zip(disks_a, disks_b):
        directory = page.directory_bytes(data_a, disk_a.base)
        outcomes = {}
        for entry in range(len(directory) // page.ENTRY_BYTES):
            entry_bytes = directory[entry * page.ENTRY_BYTES:(entry + 1) * page.ENTRY_BYTES]
            if entry_bytes[0] in (0x00, 0xFF):
                continue
            start, end = page.file_span(entry_bytes)
            differ = False
            for t, r in page.file_places(entry_bytes):
                begin, length = page.place(t, r)
                part = slice(max(start - begin, 0), min(end - begin, length))
                given = []
                for disk in (disk_a, disk_b):
                    x = disk.lookup(t, r)
                    given.append(None if x is None else disk.data[x.at + 16:x.at + 16 + x.held][part])
                differ = differ or given[0] != given[1]
            marks = [page.spoiling_places(d, entry_bytes, entry) for d in (disk_a, disk_b)]
            outcomes[entry] = "bytes" if differ else "state" if marks[0] != marks[1] else "same"
        files.append(outcomes)
    return files


PLACE_WORDS = ["same", "data differ", "status or marks differ", "stored in another size", "only in A", "only in B"]

# Each disk's rows: the track, its cells' outcomes, and its columns: the sector number above each (the row of
# numbers nearest above it), and each of its cells' R, outcome and whether it is marked as moved.
CELLS = """
return Array.from(document.querySelectorAll('section.disk')).map(function (s) {
  var head = null;
  return {rows: Array.from(s.querySelectorAll('.map .row')).filter(function (row) {
      if (row.classList.contains('head')) {
        head = Array.from(row.querySelectorAll('b')).slice(1).map(function (b) { return Number(b.textContent); });
        return false;
      }
      return true;
    }).map(function (row) {
      var columns = Array.from(row.children).slice(1).map(function (column, k) {
        var cells = column.matches('i') ? [column] : Array.from(column.querySelectorAll('i'));
        return [head === null ? null : head[k], cells.map(function (i) {
          return [Number(i.dataset.r), i.dataset.s, i.dataset.moved !== undefined];
        })];
      });
      return [Number(row.querySelector('b').textContent),
        Array.from(row.querySelectorAll('i[data-s]')).map(function (i) { return i.dataset.s; }), columns];
    }),
    notes: s.querySelector('pre.facts').textContent,
    moved: Array.from(s.querySelectorAll('.side ul.legend li[data-moved] b')).map(function (b) {
      return Number(b.textContent);
    }),
    legend: Array.from(s.querySelectorAll('.side ul.legend li[data-s]')).map(function (li) {
      return [li.dataset.s, Number(li.querySelector('b').textContent)];
    }),
    files: Array.from(s.querySelectorAll('table.files tbody tr')).map(function (row) {
      return [Number(row.dataset.entry), row.dataset.outcome, row.cells[2].textContent];
    })};
});"""

# Chooses a cell by a click and gives each hexdump's side, first offset, bytes and the bytes marked in it.
DUMPS = """
var cell = document.querySelector(arguments[0]);
cell.scrollIntoView({block: 'center'});
['mousedown', 'mouseup', 'click'].forEach(function (kind) {
  cell.dispatchEvent(new MouseEvent(kind, {bubbles: true, cancelable: true, view: window}));
});
return Array.from(document.querySelectorAll('#detail pre.hexdump')).map(function (dump) {
  var bytes = [], marked = [];
  dump.querySelectorAll('.hd-line').forEach(function (line) {
    Array.from(line.childNodes).forEach(function (node) {
      if (node.classList && (node.classList.contains('hd-at') || node.classList.contains('hd-text'))) {
        return;
      }
      node.textContent.split(/\\s+/).filter(Boolean).forEach(function (token) {
        if (node.nodeName === 'MARK') {
          marked.push(bytes.length);
        }
        bytes.push(parseInt(token, 16));
      });
    });
  });
  return {side: dump.dataset.side, bytes: bytes, marked: marked};
});"""

ACTIVE = """var c = document.activeElement;
return c && c.dataset.s ? [Number(c.closest('section.disk').dataset.disk), Number(c.dataset.t), c.dataset.s] : null;"""


def make_pair(out, example):
    data = open(example, "rb").read()
    changed = bytearray(data)
    t, k, offset = DATA_CHANGED
    changed[record_at(data, 0, t, k - 1) + 16 + offset] ^= 0x55
    marked = bytearray(data)
    t, r = STATUS_CHANGED
    marked[record_at(data, 0, t, r - 1) + 8] = 0xB0
    marked = without_record(bytes(marked), *REMOVED)
    paths = [os.path.join(out, name) for name in ("diff-a.d88", "diff-b.d88")]
    for path, contents in zip(paths, (changed, marked)):
        with open(path, "wb") as stream:
            stream.write(contents)
    return paths, bytes(changed), marked


def recounted(data, t, index):
    """The container without record index of track t of its first disk, the track's other headers counting the
    records left."""
    data = bytearray(without_record(data, t, index))
    at = record_at(data, 0, t, 0)
    count = le16(data, at + 4) - 1
    for k in range(count):
        struct.pack_into("<H", data, record_at(data, 0, t, k) + 4, count)
    return bytes(data)


def reversed_track(data, t):
    """The container with track t of its first disk's records stored in reverse, up to where the next track
    begins."""
    disks, _ = page.disks_of(data)
    records = stored(disks[0], t)
    start, end = records[0].at, records[-1].at + 16 + records[-1].size
    pieces = [data[r.at:r.at + 16 + r.size] for r in records]
    return data[:start] + b"".join(reversed(pieces)) + data[end:]


def with_record(data, t, header, size, fill):
    """The container with a record more at the end of track t of its first disk (its headers' count unchanged):
    the track table's entries after it and the disk's size grow by its length."""
    disks, _ = page.disks_of(data)
    last = stored(disks[0], t)[-1]
    at = last.at + 16 + last.size
    count = stored(disks[0], t)[0].count
    record = bytes(header) + struct.pack("<H", count) + bytes(8) + struct.pack("<H", size) + bytes([fill]) * size
    data = bytearray(data[:at] + record + data[at:])
    for k in range(page.TABLE_TRACKS):
        if le32(data, 0x20 + 4 * k) >= at:
            struct.pack_into("<i", data, 0x20 + 4 * k, le32(data, 0x20 + 4 * k) + len(record))
    struct.pack_into("<i", data, 0x1C, le32(data, 0x1C) + len(record))
    return bytes(data)


def write(out, name, contents):
    path = os.path.join(out, name)
    with open(path, "wb") as stream:
        stream.write(contents)
    return path


def written(args, paths, name, expect_rc):
    html = os.path.join(args.out, name)
    with open(html, "wb") as stream:
        rc = subprocess.run([args.d88info] + paths + ["--diff", "--html"], stdout=stream).returncode
    check(rc == expect_rc, "%s: exit code %d, not %d" % (name, rc, expect_rc))
    return html


def load_alone(driver, html):
    """Loads the page: no request outside it and no console message."""
    driver.get_log("browser")
    driver.get_log("performance")
    check(page.load(driver, html), "%s: the page's script did not finish" % html)
    errors = [e for e in driver.get_log("browser") if e["level"] in ("SEVERE", "WARNING")]
    check(not errors, "%s: console messages %s" % (html, errors))
    url = "file://" + os.path.abspath(html)
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent" and message["params"].get("documentURL") == url:
            requested = message["params"]["request"]["url"]
            check(requested == url, "%s: a request outside the page: %s" % (html, requested))


DISK_LIST = """
return Array.from(document.querySelectorAll('nav#disks li')).map(function (li) {
  return [li.querySelector('a').getAttribute('href'), li.dataset.differ];
});"""

CLICK = """
var target = document.querySelector(arguments[0]);
target.scrollIntoView({block: 'center'});
['mousedown', 'mouseup', 'click'].forEach(function (kind) {
  target.dispatchEvent(new MouseEvent(kind, {bubbles: true, cancelable: true, view: window}));
});
return {
  holds: Array.from(document.querySelectorAll('table.files tr.holds')).map(function (row) {
    return [Number(row.closest('section.disk').dataset.disk), Number(row.dataset.entry)];
  }),
  outlined: Array.from(document.querySelectorAll('.map i.of-file')).map(function (i) {
    return [Number(i.closest('section.disk').dataset.disk), Number(i.dataset.t), Number(i.dataset.r)];
  }),
  buttons: Array.from(document.querySelectorAll('#detail .holders button')).map(function (b) { return b.textContent; })
};"""


def header_differs(data_a, data_b):
    """Each disk's header fields as the comparison takes them: name, write protect, media and size."""
    disks_a, _ = page.disks_of(data_a)
    disks_b, _ = page.disks_of(data_b)

    def fields(data, base):
        return data[base:base + 17].split(b"\0")[0], data[base + 0x1A], data[base + 0x1B], le32(data, base + 0x1C)
    return [fields(data_a, a.base) != fields(data_b, b.base) for a, b in zip(disks_a, disks_b)]


def check_page(driver, name, data_a, data_b):
    """The page loaded: every cell in its R's column under the row of numbers, with its outcome and whether it
    moved; each track whose headers count each side's records noted once, and no other; the places that differ
    named by each file they change; the list of disks, each leading to its section and saying whether it
    differs."""
    shown = driver.execute_script(CELLS)
    truth = expected_rows(data_a, data_b)
    changes = changed_places(data_a, data_b)
    check(len(shown) == len(truth), "%s: %d disks shown, not %d" % (name, len(shown), len(truth)))
    for disk, (got, rows) in enumerate(zip(shown, truth)):
        columns = [(row[0], row[2]) for row in got["rows"]]
        want = [(t, [[r, [[r, o, m] for o, m in cells]] for r, cells in cols]) for t, cols, _ in rows]
        check(columns == want, "%s disk %d: the columns are %s" % (name, disk, [
            c for c, w in zip(columns, want) if c != w][:3]))
        moving = sum(m for _, cols, _ in rows for _, cells in cols for _, m in cells)
        check(got["moved"] == ([moving] if moving else []),
              "%s disk %d: the legend counts %s moved, not %d" % (name, disk, got["moved"], moving))
        for t, _, counts_own in rows:
            notes = [line for line in got["notes"].split("\n")
                     if line.startswith("disk %d track %d: sector count " % (disk, t))]
            check(len(notes) == (1 if counts_own else 0), "%s disk %d track %d: the notes of its sector count are %s"
                  % (name, disk, t, notes))
        for entry, outcome_of, words in got["files"]:
            named = words.split("places that differ: ")[1].split("; sha256")[0].split(", ") \
                if "places that differ: " in words else []
            if outcome_of != "same":
                check(named == changes[disk][entry], "%s disk %d entry %d names %s, not %s" % (
                    name, disk, entry, named, changes[disk][entry]))
    files = expected_files(data_a, data_b)
    headers = header_differs(data_a, data_b)
    differs = []
    for disk, rows in enumerate(truth):
        cells = [x for _, cols, _ in rows for _, cells in cols for x in cells]
        differs.append("1" if any(o != "same" or m for o, m in cells) or headers[disk] or
                       any(o != "same" for o in files[disk].values()) else "0")
    check(driver.execute_script(DISK_LIST) == [["#d%d" % d, differs[d]] for d in range(len(truth))],
          "%s: the list of disks is %s, not %s" % (name, driver.execute_script(DISK_LIST), differs))


def check_tab_reaches_every_map(driver, disks):
    """From the top of the page, Tab alone reaches a cell of each disk's map."""
    driver.execute_script("document.activeElement && document.activeElement.blur(); window.scrollTo(0, 0);")
    reached = set()
    for _ in range(80):
        ActionChains(driver).send_keys(page.Keys.TAB).perform()
        at = driver.execute_script(ACTIVE)
        if at is not None:
            reached.add(at[0])
    check(reached == set(range(disks)), "Tab reached the maps of disks %s, not of %d" % (sorted(reached), disks))


SCROLL_ONE = """
var dumps = document.querySelectorAll('#detail pre.hexdump');
dumps[0].scrollTop = dumps[0].scrollHeight;
return new Promise(function (done) {
  setTimeout(function () { done([dumps[0].scrollTop, dumps[1].scrollTop]); }, 300);
}).then(function (tops) { return tops; });"""


WIDER_THAN_SCREEN = """
return Array.from(document.querySelectorAll('nav#disks, .map, .map .group, .map .row')).filter(function (e) {
  var box = e.getBoundingClientRect();
  return box.left < 0 || box.right > document.documentElement.clientWidth;
}).map(function (e) { return e.className || e.id; }).slice(0, 5);"""


def check_removed(driver, html, example, removed):
    """The example against a copy without track 4's first record, its headers counting 5."""
    load_alone(driver, html)
    check_page(driver, "removed.html", example, removed)
    t, index = REMOVED
    disks, _ = page.disks_of(example)
    first = stored(disks[0], t)[index]
    rows = driver.execute_script(CELLS)[0]["rows"]
    row = [r for r in rows if r[0] == t]
    check(bool(row) and row[0][2][0] == [first.r, [[first.r, "only_a", False]]],
          "track %d's first column is %s" % (t, row[0][2][:1] if row else None))
    check({o for r in rows for o in r[1]} == {"same", "only_a"}, "another outcome than only in A: %s" % [
        r[:2] for r in rows if set(r[1]) != {"same"}])
    # The file whose data fill the place: its row names it, the cell names the file, the row outlines its places.
    directory = page.directory_bytes(example, 0)
    holders = [(e, directory[e * 16:e * 16 + 16]) for e in range(len(directory) // 16)
               if directory[e * 16] not in (0x00, 0xFF) and (t, first.r) in page.file_places(directory[e * 16:e * 16 + 16])]
    check(len(holders) == 1, "the place is filled by the entries %s" % [e for e, _ in holders])
    entry, entry_bytes = holders[0]
    name = "%s.%s" % (entry_bytes[0:6].decode().rstrip(), entry_bytes[6:9].decode().rstrip())
    check(name == "SCORE.DAT", "the place's file is %s" % name)
    words = [w for e, _, w in driver.execute_script(CELLS)[0]["files"] if e == entry]
    check(bool(words) and "places that differ: track %d sector %d (only in A)" % (t, first.r) in words[0],
          "%s's row says %s" % (name, words))
    chosen = driver.execute_script(CLICK, ".map i[data-t='%d'][data-r='%d']" % (t, first.r))
    check(chosen["holds"] == [[0, entry]], "the cell marks the files %s" % chosen["holds"])
    check(any(name + " (entry %d)" % entry in b for b in chosen["buttons"]), "the cell names %s" % chosen["buttons"])
    chosen = driver.execute_script(CLICK, "section.disk[data-disk='0'] tr[data-entry='%d']" % entry)
    want = sorted([0, pt, pr] for pt, pr in page.file_places(entry_bytes))
    check(sorted(chosen["outlined"]) == want, "%s outlines %s, not %s" % (name, chosen["outlined"], want))
    check(any(b.startswith("track %d sector %d: only in A" % (t, first.r)) for b in chosen["buttons"]),
          "%s's detail leads to %s" % (name, chosen["buttons"]))
    page.load(driver, html)
    check_tab_reaches_every_map(driver, len(disks))


def check_reordered(driver, html, example, reordered):
    """The example against a copy with a track's records stored in reverse: its moved records marked, n
    reaching them, and the page saying they differ."""
    load_alone(driver, html)
    check_page(driver, "reordered.html", example, reordered)
    rows = driver.execute_script(CELLS)[0]["rows"]
    moved = [(t, c[0]) for t, _, columns in rows for c in columns if any(m for _, _, m in c[1])]
    check(moved and {t for t, _ in moved} == {REORDERED}, "the moved places are %s" % moved)
    driver.find_element("tag name", "body").send_keys("n")
    at = driver.execute_script(ACTIVE + "")
    check(at is not None and at[1] == REORDERED and driver.execute_script(
        "return document.activeElement.dataset.moved !== undefined"), "n went to %s" % at)
    check(driver.execute_script("return document.querySelector('p.verdict').dataset.differ") == "1",
          "reordered.html: the verdict is not that they differ")
    # The record B adds shares R 1's column with the record both hold, below it.
    added = [c for t, _, columns in rows if t == ADDED for c in columns if c[0] == 1]
    check(added == [[1, [[1, "same", False], [1, "only_b", False]]]], "track %d's column 1 is %s" % (ADDED, added))


def main():
    parser = argparse.ArgumentParser()
    for option in ("--d88info", "--example", "--out"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    for program, package in ((page.CHROMIUM, "chromium"), (page.DRIVER, "chromium-driver")):
        if not os.access(program, os.X_OK):
            page.skip("%s is missing (Debian: apt-get install %s)" % (program, package))
    os.makedirs(args.out, exist_ok=True)
    paths, data_a, data_b = make_pair(args.out, args.example)
    differ = written(args, paths, "diff.html", 1)
    same = written(args, [args.example, args.example], "same.html", 0)
    example = open(args.example, "rb").read()
    removed = recounted(example, *REMOVED)
    removed_page = written(args, [args.example, write(args.out, "removed.d88", removed)], "removed.html", 1)
    # Track 2 stored in reverse, and track 5 with a record of R 1 more, another size code: one above the other.
    reordered = with_record(reversed_track(example, REORDERED), ADDED, (ADDED // 2, ADDED % 2, 1, 2), 512, 0x5A)
    reordered_page = written(args, [args.example, write(args.out, "reordered.d88", reordered)], "reordered.html", 1)

    driver = page.browser()
    try:
        page.viewport(driver, 1366, 800)
        load_alone(driver, differ)
        shown = driver.execute_script(CELLS)
        for disk, (rows, files) in enumerate(zip(expected_cells(data_a, data_b), expected_files(data_a, data_b))):
            got = shown[disk]
            check([(row[0], row[1]) for row in got["rows"]] == rows,
                  "disk %d: the cells' outcomes are %s" % (disk, [r[:2] for r in got["rows"] if set(r[1]) != {"same"}]))
            counts = {}
            for _, cells in rows:
                for cell in cells:
                    counts[cell] = counts.get(cell, 0) + 1
            check(dict(got["legend"]) == counts, "disk %d: the legend counts %s, not %s" % (disk, got["legend"], counts))
            check({e: o for e, o, _ in got["files"]} == files,
                  "disk %d: the files' outcomes are %s, not %s" % (disk, got["files"], files))
        check_page(driver, "diff.html", data_a, data_b)
        # The fixture's three changes, one outcome each, as the bytes gave them above.
        outcomes = sorted(c for _, cells in expected_cells(data_a, data_b)[0] for c in cells if c != "same")
        check(outcomes == ["data", "marks", "only_a"], "the fixture's changes give %s" % outcomes)

        t, k, offset = DATA_CHANGED
        dumps = driver.execute_script(DUMPS, ".map i[data-s=data][data-t='%d'][data-r='%d']" % (t, k))
        want = {"a": data_a, "b": data_b}
        sides = {}
        for side in ("a", "b"):
            at = record_at(want[side], 0, t, k - 1)
            sides[side] = want[side][at + 16:at + 16 + le16(want[side], at + 14)]
        truth = [i for i, (x, y) in enumerate(zip(sides["a"], sides["b"])) if x != y]
        check(truth == [offset], "the data cell's bytes differ at %s" % truth)
        check([d["side"] for d in dumps] == ["a", "b"], "the data cell shows the dumps %s" % [d["side"] for d in dumps])
        for dump in dumps:
            check(bytes(dump["bytes"]) == sides[dump["side"]], "%s's dump is not its record's bytes" % dump["side"])
            check(dump["marked"] == truth, "%s's dump marks %s, not %s" % (dump["side"], dump["marked"], truth))
        # The two dumps scroll together.
        scrolled = driver.execute_script(SCROLL_ONE)
        check(scrolled[0] > 0 and scrolled[0] == scrolled[1], "the dumps' scroll positions are %s" % scrolled)
        shot = os.path.join(args.out, "diff-1366px.png")
        check(driver.save_screenshot(shot) and page.png_not_blank(shot), "no screenshot at 1366 px")
        page.check_colours(driver, 6)

        # n and p go over the places that differ, Escape lets go.
        page.load(driver, differ)
        body = driver.find_element("tag name", "body")
        body.send_keys("n")
        check(driver.execute_script(ACTIVE) == [0, 1, "marks"], "n went to %s" % driver.execute_script(ACTIVE))
        driver.switch_to.active_element.send_keys("n")
        check(driver.execute_script(ACTIVE) == [0, 1, "data"], "n again went to %s" % driver.execute_script(ACTIVE))
        driver.switch_to.active_element.send_keys("p", "p")
        check(driver.execute_script(ACTIVE) == [0, 4, "only_a"], "p before the first went to %s" % (
            driver.execute_script(ACTIVE),))
        # Enter on the chosen cell keeps it, twice over; Escape lets it go.
        driver.switch_to.active_element.send_keys(page.Keys.ENTER, page.Keys.ENTER)
        check(driver.execute_script("return document.querySelectorAll('.map i.chosen').length") == 1 and
              driver.execute_script("return document.activeElement.classList.contains('chosen')"),
              "Enter let the chosen cell go")
        driver.switch_to.active_element.send_keys(page.Keys.ESCAPE)
        check(driver.execute_script("return document.querySelectorAll('.chosen, #detail pre.hexdump').length") == 0,
              "Escape left a cell chosen")

        # At 200% zoom of a 1366-pixel laptop the first row that differs stands in view in the panel.
        page.viewport(driver, 683, 330, 2)
        page.load(driver, differ)
        driver.execute_script(DUMPS, ".map i[data-s=data]")
        seen = driver.execute_script("""
            var panel = document.getElementById('detail').getBoundingClientRect();
            return Array.from(document.querySelectorAll('#detail pre.hexdump')).map(function (dump) {
              var mark = dump.querySelector('mark');
              if (mark === null) { return null; }
              var at = mark.getBoundingClientRect(), box = dump.getBoundingClientRect();
              return at.top >= Math.max(panel.top, box.top) - 1 && at.bottom <= Math.min(panel.bottom, box.bottom) + 1 &&
                at.bottom <= window.innerHeight + 1;
            });""")
        check(bool(seen) and seen[0] is True, "at 200%% the first differing row is in view in the dumps: %s" % seen)

        check_removed(driver, removed_page, example, removed)
        check_reordered(driver, reordered_page, example, reordered)

        page.viewport(driver, 390, 844)
        page.load(driver, differ)
        driver.execute_script(DUMPS, ".map i[data-s=data]")
        shot = os.path.join(args.out, "diff-390px.png")
        check(driver.save_screenshot(shot) and page.png_not_blank(shot), "no screenshot at 390 px")
        # The maps, their rows and the list of disks stay within the screen.
        for html in (differ, reordered_page):
            page.load(driver, html)
            wide = driver.execute_script(WIDER_THAN_SCREEN)
            check(not wide, "%s at 390 px: wider than the screen: %s" % (os.path.basename(html), wide))

        load_alone(driver, same)
        shown = driver.execute_script(CELLS)
        check(all(set(row[1]) == {"same"} for s in shown for row in s["rows"]), "same.html: a cell is not the same")
        check_page(driver, "same.html", example, example)
        check(driver.execute_script("return document.querySelector('p.verdict').dataset.differ") == "0",
              "same.html: the verdict is not the same")
    finally:
        driver.quit()
    if failures:
        print("%d failures" % len(failures))
        sys.exit(1)
    print("the pages of the comparison checked")


if __name__ == "__main__":
    main()

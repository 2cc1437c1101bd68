#!/usr/bin/env python3
"""d88info A B --diff --html in a real browser, as browser_map_test.py drives it.

Two copies of the example: A with a byte of track 1 sector 3 changed, B with the status byte of track 1 sector 1
changed and the record of track 4 sector 1 taken out. Each cell's outcome and each file's must be what the two
containers' own bytes give; choosing the cell whose data differ must show both sides' bytes as two hexdumps with
exactly the bytes that differ marked; n goes to the places that differ, Escape lets go; the page loads with no
request outside itself and no console error, its states keep their contrast and stay apart under simulated
colour blindness; and the example against itself is a page of places all the same, exit code 0. Screenshots at
1366 and 390 CSS pixels are kept in the output folder.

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

check, failures = page.check, page.failures
DATA_CHANGED, STATUS_CHANGED, REMOVED = (1, 3, 100), (1, 1), (4, 0)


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


def outcome(a, b):
    if a is None or b is None:
        return "only_b" if a is None else "only_a"
    if a.size != b.size or a.held != b.held:
        return "size"
    if a.bytes != b.bytes:
        return "data"
    marks = [(x.status, x.deleted, x.count, x.density) for x in (a, b)]
    return "same" if marks[0] == marks[1] else "marks"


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


def expected_cells(data_a, data_b):
    """Each disk's rows: the track and its cells' outcomes, for every track either side stores records in."""
    disks_a, _ = page.disks_of(data_a)
    disks_b, _ = page.disks_of(data_b)
    rows = []
    for disk_a, disk_b in zip(disks_a, disks_b):
        disk_rows = []
        for t in range(page.TABLE_TRACKS):
            a, b = stored(disk_a, t), stored(disk_b, t)
            if a or b:
                disk_rows.append((t, [outcome(x, y) for x, y in track_places(a, b)]))
        rows.append(disk_rows)
    return rows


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


CELLS = """
return Array.from(document.querySelectorAll('section.disk')).map(function (s) {
  return {rows: Array.from(s.querySelectorAll('.map .row')).map(function (row) {
      return [Number(row.querySelector('b').textContent),
        Array.from(row.querySelectorAll('i[data-s]')).map(function (i) { return i.dataset.s; })];
    }),
    legend: Array.from(s.querySelectorAll('.side ul.legend li')).map(function (li) {
      return [li.dataset.s, Number(li.querySelector('b').textContent)];
    }),
    files: Array.from(s.querySelectorAll('table.files tbody tr')).map(function (row) {
      return [Number(row.dataset.entry), row.dataset.outcome];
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

    driver = page.browser()
    try:
        page.viewport(driver, 1366, 800)
        load_alone(driver, differ)
        shown = driver.execute_script(CELLS)
        for disk, (rows, files) in enumerate(zip(expected_cells(data_a, data_b), expected_files(data_a, data_b))):
            got = shown[disk]
            check([tuple(row) for row in got["rows"]] == rows,
                  "disk %d: the cells' outcomes are %s" % (disk, [r for r in got["rows"] if set(r[1]) != {"same"}]))
            counts = {}
            for _, cells in rows:
                for cell in cells:
                    counts[cell] = counts.get(cell, 0) + 1
            check(dict(got["legend"]) == counts, "disk %d: the legend counts %s, not %s" % (disk, got["legend"], counts))
            check(dict(got["files"]) == files, "disk %d: the files' outcomes are %s, not %s" % (disk, got["files"], files))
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

        page.viewport(driver, 390, 844)
        page.load(driver, differ)
        driver.execute_script(DUMPS, ".map i[data-s=data]")
        shot = os.path.join(args.out, "diff-390px.png")
        check(driver.save_screenshot(shot) and page.png_not_blank(shot), "no screenshot at 390 px")

        load_alone(driver, same)
        shown = driver.execute_script(CELLS)
        check(all(set(cells) == {"same"} for s in shown for _, cells in s["rows"]), "same.html: a cell is not the same")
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

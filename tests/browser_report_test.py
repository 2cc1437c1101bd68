#!/usr/bin/env python3
"""d88info --report in a real browser: Debian's chromium, headless, driven by
selenium through chromium-driver.

A collection in nested folders (the example, the containers make_damaged
writes, copies of them, a file that is no container) becomes a report. Its
index must load with no request outside the folder and no console error; the
rows it shows, sorted by path, by damage, by places not whole and by files not
ok, filtered to containers with unread files and found by a disk's name, must
be those that index.csv (read with Python's csv) gives; the keyboard must move
in the list and open a container's page, which must load with its shared style
and scripts and draw the cells its legend counts. And an index of many
containers must open within its bound, and so must the single page (--html) of
1,000 containers, whose disks past the 64th are drawn as they come into view.

Exits 77 (CTest's skip) with the reason when the browser cannot be had."""
import argparse
import base64
import csv
import html
import json
import os
import re
import shutil
import subprocess
import sys
import time
import urllib.parse
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_map_test as page  # noqa: E402  (the browser, its loading and skipping)

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what)


def make_collection(args, root):
    """The collection's folder tree; returns the containers' paths as -r is to find them."""
    if os.path.exists(root):
        shutil.rmtree(root)
    os.makedirs(os.path.join(root, "club", "x1"))
    os.makedirs(os.path.join(root, "shelf", "deep", "er"))
    made = [os.path.join(root, "club", name) for name in ("damaged.d88", "names.D88", "cut-fixed.d77",
                                                           "cut-other.d88", "unreached.1dd")]
    subprocess.run([args.make_damaged] + made, check=True)
    shutil.copy(args.example, os.path.join(root, "club", "x1", "example.d88"))
    shutil.copy(args.example, os.path.join(root, "shelf", "deep", "er", "EXAMPLE-COPY.88D"))
    shutil.copy(made[0], os.path.join(root, "shelf", "again.d68"))
    with open(os.path.join(root, "shelf", "readme.txt"), "w") as stream:
        stream.write("not a container\n")
    with open(os.path.join(root, "shelf", "junk.d98"), "wb") as stream:
        stream.write(b"no container at all")
    containers = made + [os.path.join(root, "club", "x1", "example.d88"),
                         os.path.join(root, "shelf", "deep", "er", "EXAMPLE-COPY.88D"),
                         os.path.join(root, "shelf", "again.d68"), os.path.join(root, "shelf", "junk.d98")]
    return sorted(containers, key=lambda p: p.encode())


def rows_of(report):
    """index.csv's rows as dictionaries, the byte-order mark gone."""
    with open(os.path.join(report, "index.csv"), encoding="utf-8-sig", newline="") as stream:
        return list(csv.DictReader(stream))


def containers_of(rows):
    """Per container, in the order of the file: places, whole places, places not whole, files not ok, names."""
    found = {}
    for row in rows:
        c = found.setdefault(row["path"], {"places": 0, "whole": 0, "lacking": 0, "not_ok": 0, "unread": 0,
                                           "names": [], "note": row["note"]})
        if row["disk"] == "":
            continue
        places = int(row["places"])
        c["places"] += places
        c["whole"] += int(row["places_whole"])
        c["lacking"] += places - int(row["places_whole"])
        c["not_ok"] += int(row["files"]) - int(row["files_ok"])
        c["unread"] += int(row["files_unread"])
        c["names"].append(row["name"])
    return found


SHOWN = """
return Array.from(document.querySelectorAll('#rows .item.container')).sort(function (a, b) {
  return Number(a.dataset.row) - Number(b.dataset.row);
}).map(function (item) { return item.firstChild.firstChild.textContent; });
"""


def choose(driver, box, value):
    driver.execute_script("var s = document.getElementById(arguments[0]); s.value = arguments[1];"
                          "s.dispatchEvent(new Event('change'));", box, value)


# A disk's cells as the page draws them, with its legend's count, once its section is drawn.
STEPPED = """
var sections = Array.from(document.querySelectorAll('main section.disk'));
var cell = document.activeElement;
return {section: sections.indexOf(cell.closest('section.disk')), state: cell.dataset.s};"""


INDEX_PARTS = """
var tables = Array.from(document.querySelectorAll('#index table'));
return {parts: tables.map(function (t) { return t.tBodies.length; }),
  columns: tables.map(function (t) {
    return Array.from(t.tBodies[0].rows[0].cells).map(function (cell) { return Math.round(cell.getBoundingClientRect().left); });
  }),
  order: Array.from(document.querySelectorAll('#index tbody.container')).map(function (body) {
    return [Number(body.dataset.share), Number(body.dataset.order)];
  })};"""


DRAWN = """
var section = document.querySelectorAll('main section.disk')[arguments[0]];
if (section.querySelector('div.later') !== null) { return null; }
return {cells: Array.from(section.querySelectorAll('.map i[data-s]')).map(function (i) {
  return [i.dataset.s, i.dataset.t, i.dataset.r || '', i.dataset.k || '', i.dataset.why || ''];
}), counted: Array.from(section.querySelectorAll('.side ul.legend b')).reduce(function (s, b) {
  return s + Number(b.textContent); }, 0)};
"""


def waiting_cells(markup):
    """The cells of a disk that waits, from the page's embedded data as README tells a script to read it."""
    cells = []
    the_map = markup[markup.index('<div class="map'):markup.index('<div class="side">')]
    for attributes in re.findall(r"<i (data-s=[^>]*)>", the_map):
        value = dict((name, html.unescape(a or b)) for name, a, b in
                     re.findall(r'data-([a-z]+)=(?:"([^"]*)"|([^ "]+))', attributes))
        cells.append([value["s"], value["t"], value.get("r", ""), value.get("k", ""), value.get("why", "")])
    return cells


def check_single_page(driver, args, containers, count=1000, bound=5.0):
    """--html over count containers (the collection's, over and over): the page opens within bound seconds, draws
    the first 64 disks at load and each later one when it comes into view, as the same container's disk drawn at
    load and as the page's embedded data give it; past the limit d88info refuses and names --report."""
    names = [containers[k % len(containers)] for k in range(count)]
    with open("single-list", "wb") as stream:
        stream.write(b"".join(os.path.abspath(n).encode() + b"\0" for n in names))
    with open("single.html", "wb") as stream:
        rc = subprocess.run([args.d88info, "--files0-from=single-list", "--html"], stdout=stream).returncode
    check(rc == 0, "the single page of %d containers: exit code %d" % (count, rc))
    took = []
    for _ in range(2):  # the better of two loads, as the machine's other work allows
        start = time.time()
        check(page.load(driver, "single.html"), "the single page of %d containers did not finish" % count)
        took.append(time.time() - start)
    print("the single page of %d containers (%d bytes) opened in %s s" % (
        count, os.path.getsize("single.html"), ", ".join("%.2f" % t for t in took)))
    check(min(took) < bound, "the single page of %d containers took %.2f s to open" % (count, min(took)))
    sections = driver.execute_script("return Array.from(document.querySelectorAll('main section.disk')).map("
                                     "function (s) { return [Number(s.dataset.container), Number(s.dataset.disk), "
                                     "s.querySelector('div.later') !== null]; })")
    drawn = [k for k, (_, _, waiting) in enumerate(sections) if not waiting]
    check(drawn == list(range(min(64, len(sections)))), "drawn at load: the disks %s" % drawn[:70])
    # A disk far down the page, scrolled to, is drawn; its cells are those of the same container's disk drawn at
    # load, and those its packed markup holds.
    with open("single.html", encoding="utf-8") as stream:
        text = stream.read()
    packed = re.findall(r'<script type="application/json" class="d88info-disk" data-encoding="deflate-raw base64">'
                        r'("[^"]*")</script>', text)
    check(len(packed) == len(sections) - len(drawn), "%d disks wait, %d packed" % (
        len(sections) - len(drawn), len(packed)))
    target = len(sections) * 3 // 4
    c, d, _ = sections[target]
    twin = next(k for k in drawn if names[sections[k][0]] == names[c] and sections[k][1] == d)
    check(driver.execute_script(DRAWN, target) is None, "the disk scrolled to is drawn before it is in view")
    driver.execute_script("document.querySelectorAll('main section.disk')[arguments[0]].scrollIntoView()", target)
    shown = None
    for _ in range(100):
        shown = driver.execute_script(DRAWN, target)
        if shown is not None:
            break
        time.sleep(0.05)
    check(shown is not None, "the disk scrolled to is not drawn")
    if shown is not None:
        check(shown["cells"] and len(shown["cells"]) == shown["counted"], "the disk drawn late shows %d cells, its "
              "legend counts %d" % (len(shown["cells"]), shown["counted"]))
        check(shown["cells"] == driver.execute_script(DRAWN, twin)["cells"],
              "the disk drawn late differs from the same container's disk drawn at load")
        markup = zlib.decompress(base64.b64decode(json.loads(packed[target - len(drawn)])), -15).decode("utf-8")
        check(waiting_cells(markup) == shown["cells"], "the page's embedded data give other cells than it draws")
    # n from the last disk drawn at load passes over the waiting disks whose every place is whole (by the index)
    # and comes to a cell not whole of the next one that has such places, drawn for it.
    lacking = driver.execute_script("return Array.from(document.querySelectorAll('main section.disk')).map("
                                    "function (s) { return Number(document.getElementById('i-' + s.id)"
                                    ".dataset.lacking); })")
    after = next((k for k in range(len(drawn), len(sections)) if lacking[k] > 0), None)
    driver.execute_script("var cells = document.querySelectorAll('main section.disk')[arguments[0]]"
                          ".querySelectorAll('.map i[data-s]'); cells[cells.length - 1].focus();", len(drawn) - 1)
    driver.switch_to.active_element.send_keys("n")
    landed = None
    for _ in range(100):
        landed = driver.execute_script(STEPPED)
        if landed["section"] != len(drawn) - 1:
            break
        time.sleep(0.05)
    check(after is not None and landed["section"] == after and landed["state"] != "whole",
          "n from disk %d: to disk %s (%s), the next with places not whole is %s" % (
              len(drawn) - 1, landed["section"], landed["state"], after))
    # The index stands in parts that the browser lays out apart: their columns line up, and sorting orders the
    # containers across all of them, each part keeping as many as it had.
    before = driver.execute_script(INDEX_PARTS)
    driver.execute_script("document.querySelector('#index button[data-sort=share]').click()")
    after = driver.execute_script(INDEX_PARTS)
    check(len(before["parts"]) > 2 and len(set(map(tuple, before["columns"]))) == 1,
          "the index's parts: %d, their columns at %s" % (len(before["parts"]), set(map(tuple, before["columns"]))))
    check(after["parts"] == before["parts"] and sorted(after["order"]) == sorted(before["order"]),
          "sorting moved containers between parts: %s, then %s" % (before["parts"], after["parts"]))
    check(after["order"] == sorted(after["order"]), "sorted by share, the index's containers stand %s" % after["order"])
    # Past the limit, d88info says so and names --report.
    with open("single-list", "wb") as stream:
        stream.write(b"".join(os.path.abspath(containers[0]).encode() + b"\0" for _ in range(2001)))
    refused = subprocess.run([args.d88info, "--files0-from=single-list", "--html"], capture_output=True)
    check(refused.returncode == 1 and refused.stdout == b"" and b"--report" in refused.stderr,
          "a page of 2,001 containers: exit code %d, %d bytes out, %r" % (
              refused.returncode, len(refused.stdout), refused.stderr))


def main():
    parser = argparse.ArgumentParser()
    for option in ("--d88info", "--make-damaged", "--example", "--out"):
        parser.add_argument(option, required=True)
    parser.add_argument("--many", type=int, default=10000)
    args = parser.parse_args()
    for name in ("d88info", "make_damaged", "example", "out"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    for program, package in ((page.CHROMIUM, "chromium"), (page.DRIVER, "chromium-driver")):
        if not os.access(program, os.X_OK):
            page.skip("%s is missing (Debian: apt-get install %s)" % (program, package))
    os.makedirs(args.out, exist_ok=True)
    os.chdir(args.out)
    found = make_collection(args, "collection")
    shutil.rmtree("report", ignore_errors=True)
    rc = subprocess.run([args.d88info, "-r", "collection", "--report", "report"]).returncode
    check(rc == 0, "the report's exit code is %d" % rc)
    rows = rows_of("report")
    expected = containers_of(rows)
    paths = list(expected)
    check(paths == found, "the spreadsheet holds %s, not %s" % (paths, found))

    def share(path):
        c = expected[path]
        return -1 if c["note"] not in ("", "no disk") else 1 if c["places"] == 0 else c["whole"] / c["places"]

    order = {p: k for k, p in enumerate(paths)}
    by_damage = sorted(paths, key=lambda p: (share(p), order[p]))
    by_lacking = sorted(paths, key=lambda p: (-expected[p]["lacking"], order[p]))
    by_files = sorted(paths, key=lambda p: (-expected[p]["not_ok"], order[p]))
    unread = [p for p in paths if expected[p]["unread"] > 0]
    check(unread, "no container of the fixture has an unread file")

    index = os.path.abspath("report/index.html")
    folder = "file://" + os.path.dirname(index) + "/"
    driver = page.browser()
    try:
        page.viewport(driver, 1366, 2000)
        driver.get_log("browser")
        driver.get_log("performance")
        check(page.load(driver, index), "the index's script did not finish")
        errors = [e for e in driver.get_log("browser") if e["level"] in ("SEVERE", "WARNING")]
        check(not errors, "the index's console says %s" % errors)
        for entry in driver.get_log("performance"):
            message = page.json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                url = message["params"]["request"]["url"]
                check(url.startswith(folder), "a request outside the report: %s" % url)

        check(driver.execute_script(SHOWN) == paths, "by path the index shows %s" % driver.execute_script(SHOWN))
        for value, want in (("damage", by_damage), ("lacking", by_lacking), ("files", by_files)):
            choose(driver, "sort", value)
            got = driver.execute_script(SHOWN)
            check(got == want, "sorted by %s the index shows %s, not %s" % (value, got, want))
        choose(driver, "sort", "path")
        kinds = driver.execute_script("return JSON.parse(document.getElementById('legend').textContent).files"
                                      ".map(function (f) { return f[0]; })")
        choose(driver, "show", "f%d" % kinds.index("unread"))
        got = driver.execute_script(SHOWN)
        check(got == unread, "with unread files the index shows %s, not %s" % (got, unread))
        choose(driver, "show", "")

        # A disk's name found, typed into the search: the example's second disk.
        name = "TOOLS"
        with_name = [p for p in paths if any(name.lower() in n.lower() for n in expected[p]["names"])]
        body = driver.find_element("tag name", "body")
        body.send_keys("/")
        driver.switch_to.active_element.send_keys(name.lower())
        got = driver.execute_script(SHOWN)
        check(got == with_name, "finding %s shows %s, not %s" % (name, got, with_name))
        driver.switch_to.active_element.send_keys(page.Keys.ESCAPE)
        check(driver.execute_script(SHOWN) == paths, "Escape did not empty the search")

        # The keyboard: down twice from the first row, then Enter opens that row's page.
        rows_list = driver.find_element("id", "rows")
        rows_list.click()
        driver.execute_script("document.getElementById('rows').focus()")
        driver.switch_to.active_element.send_keys(page.Keys.HOME, page.Keys.ARROW_DOWN, page.Keys.ARROW_DOWN)
        active = driver.execute_script("var a = document.querySelector('#rows .item.active a');"
                                       "return a ? a.getAttribute('href') : null")
        check(active is not None, "no row is active after the arrow keys")
        driver.switch_to.active_element.send_keys(page.Keys.ENTER)
        time.sleep(0.5)
        check(driver.current_url == folder + (active or ""), "Enter opened %s, not %s" % (driver.current_url, active))
        ready = "return document.documentElement.dataset.ready === '1'"
        for _ in range(100):
            if driver.execute_script(ready):
                break
            time.sleep(0.05)
        check(driver.execute_script(ready), "the container's page did not finish")
        counted = driver.execute_script(
            "return [document.querySelectorAll('.map i[data-s]').length, Array.from(document.querySelectorAll("
            "'.side ul.legend b')).reduce(function (s, b) { return s + Number(b.textContent); }, 0),"
            "getComputedStyle(document.querySelector('.map i[data-s]')).backgroundColor]")
        check(counted[0] > 0 and counted[0] == counted[1], "the page draws %d cells, its legends count %d" % (
            counted[0], counted[1]))
        check(counted[2] not in ("", "rgba(0, 0, 0, 0)"), "the shared style does not colour the cells")

        # Many containers: the index opens within its bound.
        many = os.path.abspath("many")
        shutil.rmtree(many, ignore_errors=True)
        os.makedirs(many)
        small = os.path.join("collection", "club", "names.D88")
        names = b""
        for k in range(args.many):
            names += small.encode() + b"\0"
        list_path = os.path.join(many, "list")
        with open(list_path, "wb") as stream:
            stream.write(names)
        start = time.time()
        rc = subprocess.run([args.d88info, "--files0-from=" + list_path, "--report", os.path.join(many, "r")]).returncode
        print("the report of %d containers took %.1f s" % (args.many, time.time() - start))
        check(rc == 0, "the report of many: exit code %d" % rc)
        start = time.time()
        check(page.load(driver, os.path.join(many, "r", "index.html")), "the index of many did not finish")
        took = time.time() - start
        print("the index of %d containers opened in %.2f s" % (args.many, took))
        check(took < 2.0, "the index of %d containers took %.2f s to open" % (args.many, took))
        shown = driver.execute_script("return document.querySelectorAll('#rows .item').length")
        check(0 < shown < 200, "the index of many draws %d rows" % shown)

        check_single_page(driver, args, [p for p in found if not p.endswith(".d98")])
    finally:
        driver.quit()
    if failures:
        print("%d failures" % len(failures))
        sys.exit(1)
    print("the report's index checked")


if __name__ == "__main__":
    main()

// d88info --report: the index's script. It reads the index's data (a row a
// container, its disks under it) and draws only the rows in view, so that an
// index of many thousands of containers opens at once; it sorts them, shows
// those of a state only, and finds a text in their paths and disks' names.
// In the list the arrow keys, Page Up, Page Down, Home and End move, Enter
// opens the page of the row; / goes to the search, Escape empties it.
(function () {
  "use strict";

  var legend = JSON.parse(document.getElementById("legend").textContent);
  var data = JSON.parse(document.getElementById("containers").textContent);
  var list = document.getElementById("rows");
  var space = document.getElementById("space");
  var sortBox = document.getElementById("sort");
  var showBox = document.getElementById("show");
  var findBox = document.getElementById("find");
  var summary = document.getElementById("summary");

  function indexOf(rows, id) {
    for (var k = 0; k < rows.length; ++k) {
      if (rows[k][0] === id) {
        return k;
      }
    }
    return -1;
  }
  var kWhole = indexOf(legend.states, "whole");
  var kOkFiles = indexOf(legend.files, "ok");

  function sum(counts) {
    var total = 0;
    for (var k = 0; k < counts.length; ++k) {
      total += counts[k];
    }
    return total;
  }

  // A container of the data as the list needs it, its counts summed over its
  // disks.
  var containers = data.map(function (row, order) {
    var c = {
      path: row[0], page: row[1], bytes: row[2], reason: row[3], order: order,
      states: legend.states.map(function () { return 0; }),
      files: legend.files.map(function () { return 0; }),
      disks: row[4].map(function (disk, d) {
        return { index: d, name: disk[0], states: disk[1], files: disk[2], reached: disk[3] === 1 };
      })
    };
    c.disks.forEach(function (disk) {
      disk.states.forEach(function (n, k) { c.states[k] += n; });
      disk.files.forEach(function (n, k) { c.files[k] += n; });
    });
    c.places = sum(c.states);
    c.lacking = c.places - c.states[kWhole];
    c.notOk = sum(c.files) - c.files[kOkFiles];
    // Unreadable first among the damaged, then the lowest share whole.
    c.share = c.reason !== "" ? -1 : c.places === 0 ? 1 : c.states[kWhole] / c.places;
    c.lower = (c.path + "\n" + c.disks.map(function (disk) { return disk.name; }).join("\n")).toLowerCase();
    return c;
  });

  // The choices of Show: the damaged, the unreadable, a file state, a place state.
  function option(value, text) {
    var o = document.createElement("option");
    o.value = value;
    o.textContent = text;
    showBox.appendChild(o);
  }
  option("damaged", "containers not whole or with files not ok");
  option("unread-container", "containers that cannot be read");
  legend.files.forEach(function (state, k) {
    if (k !== kOkFiles) {
      option("f" + k, "containers with " + state[1] + " files");
    }
  });
  legend.states.forEach(function (state, k) {
    if (k !== kWhole) {
      option("s" + k, "containers with places: " + state[1]);
    }
  });

  function shownBy(choice) {
    if (choice === "") {
      return function () { return true; };
    }
    if (choice === "damaged") {
      return function (c) { return c.reason !== "" || c.lacking > 0 || c.notOk > 0; };
    }
    if (choice === "unread-container") {
      return function (c) { return c.reason !== ""; };
    }
    var k = Number(choice.slice(1));
    if (choice[0] === "f") {
      return function (c) { return c.files[k] > 0; };
    }
    return function (c) { return c.states[k] > 0; };
  }

  var orders = {
    path: function (a, b) { return a.path < b.path ? -1 : a.path > b.path ? 1 : a.order - b.order; },
    damage: function (a, b) { return a.share - b.share || a.order - b.order; },
    lacking: function (a, b) { return b.lacking - a.lacking || a.order - b.order; },
    files: function (a, b) { return b.notOk - a.notOk || a.order - b.order; }
  };

  // The rows shown: a container, then its disks.
  var rows = [];
  var active = 0;

  function rebuild() {
    var shown = shownBy(showBox.value);
    var text = findBox.value.trim().toLowerCase();
    var chosen = containers.filter(function (c) {
      return shown(c) && (text === "" || c.lower.indexOf(text) >= 0);
    });
    chosen.sort(orders[sortBox.value] || orders.path);
    rows = [];
    chosen.forEach(function (c) {
      rows.push({ c: c, disk: null });
      c.disks.forEach(function (disk) { rows.push({ c: c, disk: disk }); });
    });
    summary.textContent = chosen.length + " of " + containers.length + " containers shown" +
      (chosen.length > 0 ? ", " + (rows.length - chosen.length) + " disks" : "");
    space.style.height = rows.length * rowHeight() + "px";
    list.scrollTop = 0;
    active = 0;
    draw();
  }

  var height = 0;
  function rowHeight() {
    if (height === 0) {
      var probe = document.createElement("div");
      probe.className = "item";
      probe.textContent = "x";
      list.appendChild(probe);
      height = probe.getBoundingClientRect().height || 28;
      list.removeChild(probe);
    }
    return height;
  }

  function percent(counts) {
    var places = sum(counts);
    return places === 0 ? "-" : (100 * counts[kWhole] / places).toFixed(1) + "%";
  }

  // The states of counts but the whole, with their counts.
  function stateWords(counts) {
    var parts = [];
    counts.forEach(function (n, k) {
      if (n > 0 && k !== kWhole) {
        parts.push(n + " " + legend.states[k][1]);
      }
    });
    return parts.length === 0 ? "none" : parts.join(", ");
  }

  function fileWords(counts) {
    var parts = [];
    counts.forEach(function (n, k) {
      if (n > 0) {
        parts.push(n + " " + legend.files[k][1]);
      }
    });
    return parts.length === 0 ? "no files" : parts.join(", ");
  }

  function pageOf(c) {
    var name = String(c.page);
    while (name.length < 5) {
      name = "0" + name;
    }
    return legend.pages + "/" + name + ".html";
  }

  function span(item, text, className) {
    var s = document.createElement("span");
    if (className) {
      s.className = className;
    }
    s.textContent = text;
    s.title = text;
    item.appendChild(s);
    return s;
  }

  function drawRow(k) {
    var row = rows[k];
    var c = row.c;
    var item = document.createElement("div");
    item.id = "row-" + k;
    item.setAttribute("role", "option");
    item.setAttribute("aria-selected", k === active ? "true" : "false");
    item.className = "item " + (row.disk ? "disk" : "container") + (c.reason !== "" ? " unopened" : "") +
      (k === active ? " active" : "");
    item.style.top = k * rowHeight() + "px";
    item.dataset.row = k;
    var first = document.createElement("span");
    if (c.page > 0) {
      var a = document.createElement("a");
      a.href = pageOf(c) + (row.disk ? "#c0-d" + row.disk.index : "");
      a.tabIndex = -1;
      a.textContent = row.disk ? "disk " + row.disk.index + " [" + row.disk.name + "]" : c.path;
      first.appendChild(a);
    } else {
      first.textContent = c.path;
    }
    if (!row.disk && c.reason === "") {
      var small = document.createElement("small");
      small.textContent = " " + c.disks.length + (c.disks.length === 1 ? " disk, " : " disks, ") + c.bytes + " bytes";
      first.appendChild(small);
    }
    first.title = first.textContent;
    item.appendChild(first);
    if (c.reason !== "") {
      span(item, "cannot be read: " + c.reason, "note").style.gridColumn = "2 / 5";
      return item;
    }
    var counts = row.disk ? row.disk.states : c.states;
    span(item, percent(counts), "share");
    span(item, stateWords(counts) + (row.disk && !row.disk.reached ? " (not reached by dirpull)" : ""));
    span(item, fileWords(row.disk ? row.disk.files : c.files));
    return item;
  }

  function draw() {
    var h = rowHeight();
    var first = Math.max(0, Math.floor(list.scrollTop / h) - 5);
    var last = Math.min(rows.length, Math.ceil((list.scrollTop + list.clientHeight) / h) + 5);
    var items = list.querySelectorAll(".item");
    for (var i = 0; i < items.length; ++i) {
      list.removeChild(items[i]);
    }
    var fragment = document.createDocumentFragment();
    for (var k = first; k < last; ++k) {
      fragment.appendChild(drawRow(k));
    }
    list.appendChild(fragment);
    if (rows.length > 0) {
      list.setAttribute("aria-activedescendant", "row-" + active);
    } else {
      list.removeAttribute("aria-activedescendant");
    }
  }

  function moveTo(k) {
    if (rows.length === 0) {
      return;
    }
    active = Math.max(0, Math.min(rows.length - 1, k));
    var h = rowHeight();
    var top = active * h;
    if (top < list.scrollTop) {
      list.scrollTop = top;
    } else if (top + h > list.scrollTop + list.clientHeight) {
      list.scrollTop = top + h - list.clientHeight;
    }
    draw();
  }

  function open(k) {
    var item = document.getElementById("row-" + k);
    var a = item && item.querySelector("a");
    if (a) {
      window.location.href = a.href;
    }
  }

  list.addEventListener("scroll", function () { window.requestAnimationFrame(draw); });
  window.addEventListener("resize", draw);
  list.addEventListener("click", function (event) {
    var item = event.target.closest(".item");
    if (item) {
      active = Number(item.dataset.row);
      draw();
    }
  });
  list.addEventListener("keydown", function (event) {
    var page = Math.max(1, Math.floor(list.clientHeight / rowHeight()) - 1);
    var moves = {
      ArrowDown: active + 1, ArrowUp: active - 1, PageDown: active + page, PageUp: active - page,
      Home: 0, End: rows.length - 1
    };
    if (event.key in moves) {
      moveTo(moves[event.key]);
    } else if (event.key === "Enter") {
      open(active);
    } else {
      return;
    }
    event.preventDefault();
  });
  document.addEventListener("keydown", function (event) {
    if (event.key === "/" && document.activeElement !== findBox) {
      findBox.focus();
      event.preventDefault();
    } else if (event.key === "Escape" && document.activeElement === findBox) {
      findBox.value = "";
      rebuild();
    }
  });
  sortBox.addEventListener("change", rebuild);
  showBox.addEventListener("change", rebuild);
  findBox.addEventListener("input", rebuild);
  rebuild();
  document.documentElement.dataset.ready = "1";
}());

// d88info --diff --html: the page's script. It reads the page only: the
// key's words, the data- attributes of the cells (the text's words of a
// place that differs and both sides' records of it) and each disk's bytes of
// the places that differ (hexdump.js). It gives every cell an accessible
// label and keyboard focus; shows the place of a cell pointed at or chosen
// in the panel that stays in view: its words, both sides' records and both
// sides' bytes, those that differ marked; keeps it on Enter and lets it go
// on Escape or a second click; and goes to the next and the previous place that differs
// (n, p).
(function () {
  "use strict";

  var hex = D88Page.hex;
  var words = {};
  document.querySelectorAll("#key li[data-s]").forEach(function (li) {
    words[li.dataset.s] = li.textContent;
  });
  var main = document.getElementById("maps");
  var paths = { a: main.dataset.pathA, b: main.dataset.pathB };
  var panel = document.getElementById("detail");
  var panelText = panel.querySelector(".text");
  var panelBytes = panel.querySelector(".bytes");
  var hint = panelText.textContent;
  var carried = {}; // each disk's and side's spans of bytes, by "DISK:SIDE"
  var chosen = null;

  // A side's record of a place, as the cell's data-a or data-b gives it.
  var kFields = ["c", "h", "r", "n", "density", "deleted", "status", "count", "size", "held", "data", "index"];
  function recordOf(cell, side) {
    var text = cell.dataset[side];
    if (text === undefined) {
      return null;
    }
    var values = text.split(" ").map(Number);
    var record = {};
    kFields.forEach(function (name, k) {
      record[name] = values[k];
    });
    return record;
  }

  function said(cell) {
    return cell.dataset.why || words[cell.dataset.s];
  }

  function byte(value) {
    return "0x" + hex(value, 2);
  }

  function recordLine(side, record) {
    if (record === null) {
      return side + " stores no record of it";
    }
    return side + ": record " + (record.index + 1) + " of the track, C H R N " +
      [record.c, record.h, record.r, record.n].map(function (v) { return hex(v, 2); }).join(" ") +
      ", density " + byte(record.density) + ", status " + byte(record.status) + ", deleted-data byte " +
      byte(record.deleted) + ", the header counts " + record.count + " sectors; " + record.size + " data bytes" +
      (record.held < record.size ? ", of which the container holds " + record.held : "");
  }

  // The offsets of the bytes of own that differ from other's, those past
  // other's end among them; none where the other side has no record.
  function differing(own, other) {
    var marks = new Set();
    if (other === null) {
      return marks;
    }
    for (var i = 0; i < own.length; ++i) {
      if (i >= other.length || own[i] !== other[i]) {
        marks.add(i);
      }
    }
    return marks;
  }

  // Both sides' bytes of a place: a hexdump each where the page carries
  // them, the bytes that differ marked; else where they lie and how to cut
  // them.
  function showBytes(cell, disk, records) {
    panelBytes.textContent = "";
    var bytes = {};
    ["a", "b"].forEach(function (side) {
      var record = records[side];
      var spans = carried[disk + ":" + side];
      bytes[side] = record !== null && spans ? D88Page.slice(spans, record.data, record.held) : null;
    });
    var perRow = D88Page.perRowIn(panelBytes);
    ["a", "b"].forEach(function (side) {
      var record = records[side];
      if (record === null) {
        return;
      }
      var name = side.toUpperCase();
      var caption = document.createElement("p");
      panelBytes.appendChild(caption);
      var where = record.held + " bytes at container offset 0x" + hex(record.data, 1) + " (" + record.data + ")";
      if (record.held === 0) {
        caption.textContent = name + "'s record holds no data bytes.";
        return;
      }
      if (bytes[side] !== null) {
        caption.textContent = name + "'s " + where + ", those that differ marked:";
        var other = bytes[side === "a" ? "b" : "a"];
        var dump = D88Page.hexdump(bytes[side], { perRow: perRow, marks: differing(bytes[side], other) });
        dump.dataset.side = side;
        panelBytes.appendChild(dump);
        // Each dump scrolls on its own, its first byte that differs in view.
        var mark = dump.querySelector("mark");
        if (mark !== null) {
          dump.scrollTop = mark.getBoundingClientRect().top - dump.getBoundingClientRect().top - dump.clientHeight / 3;
        }
        return;
      }
      caption.textContent = "This page does not carry " + name + "'s " + where + ". To cut them:";
      var t = Number(cell.dataset.t);
      var file = "track" + t + "-sector" + record.r + "-" + side + ".bin";
      // sectorcut cuts a place of the fixed layout whose record is whole.
      var layout = record.c === t >> 1 && record.h === (t & 1) && record.r >= 1 && record.r <= 6 &&
        record.n === (record.r === 6 ? 2 : 3) && record.held === record.size;
      panelBytes.appendChild(D88Page.cutCommands(paths[side], file, record.data, record.held,
        layout ? [disk, t, record.r] : null));
    });
  }

  function show(cell) {
    var disk = cell.closest("section.disk").dataset.disk;
    var records = { a: recordOf(cell, "a"), b: recordOf(cell, "b") };
    var lines = ["Disk " + disk + ", " + said(cell)];
    if (!cell.dataset.why) {
      lines[0] = "Disk " + disk + ", track " + cell.dataset.t + " sector " + cell.dataset.r + ": " + said(cell);
    }
    if (records.a !== null || records.b !== null) {
      lines.push(recordLine("A", records.a), recordLine("B", records.b));
    }
    panelText.textContent = lines.join("\n");
    showBytes(cell, disk, records);
    panel.classList.add("open");
    // The first row that differs stands in view in the panel, however tall.
    var mark = panelBytes.querySelector("pre.hexdump mark");
    if (mark !== null) {
      D88Page.showWithin(panel, mark);
    }
  }

  function clearPanel() {
    panelText.textContent = hint;
    panelBytes.textContent = "";
    panel.classList.remove("open");
  }

  function letGo() {
    if (chosen !== null) {
      chosen.classList.remove("chosen");
    }
    chosen = null;
    clearPanel();
  }

  function choose(cell) {
    letGo();
    chosen = cell;
    cell.classList.add("chosen");
    show(cell);
  }

  function restore() {
    if (chosen !== null) {
      show(chosen);
    } else {
      clearPanel();
    }
  }

  var first = true;
  document.querySelectorAll("section.disk .map").forEach(function (map) {
    var rows = Array.prototype.slice.call(map.querySelectorAll(".row"));
    map.setAttribute("role", "grid");
    rows.forEach(function (row) {
      row.setAttribute("role", "row");
      row.querySelector("b").setAttribute("role", "rowheader");
      row.querySelectorAll("i").forEach(function (cell) {
        var what = cell.dataset.r !== undefined ? "sector " + cell.dataset.r : "record " + (Number(cell.dataset.k) + 1);
        cell.setAttribute("role", "gridcell");
        cell.setAttribute("tabindex", first ? "0" : "-1");
        cell.setAttribute("aria-label", "track " + cell.dataset.t + " " + what + ": " + words[cell.dataset.s] +
          (cell.dataset.why ? "; " + cell.dataset.why : ""));
        first = false;
      });
    });
    map.addEventListener("mouseover", function (event) {
      if (event.target.matches("i[data-s]")) {
        show(event.target);
      }
    });
    map.addEventListener("mouseleave", restore);
    map.addEventListener("focusin", function (event) {
      if (event.target.matches("i[data-s]") && event.target !== chosen) {
        choose(event.target);
      }
    });
    map.addEventListener("keydown", function (event) {
      if (event.target.matches("i[data-s]")) {
        D88Page.moveInGrid(event, rows);
      }
    });
  });

  // A click on the chosen cell lets it go; the focus a click gives chooses.
  var wasChosen = false;
  document.addEventListener("mousedown", function (event) {
    wasChosen = chosen !== null && event.target.closest(".map i[data-s]") === chosen;
  });
  document.addEventListener("click", function (event) {
    var cell = event.target.closest(".map i[data-s]");
    if (cell === null) {
      return;
    }
    if (wasChosen) {
      letGo();
    } else if (cell !== chosen) {
      cell.focus();
      if (cell !== chosen) {
        choose(cell);
      }
    }
    wasChosen = false;
  });
  panel.querySelector(".close").addEventListener("click", letGo);

  document.addEventListener("keydown", function (event) {
    if (event.altKey || event.ctrlKey || event.metaKey || event.target.matches("input, textarea, select")) {
      return;
    }
    var cell = event.target.closest(".map i[data-s]");
    if (event.key === "Escape") {
      letGo();
    } else if ((event.key === "Enter" || event.key === " ") && cell !== null) {
      event.preventDefault();
      if (cell !== chosen) {
        choose(cell); // Enter never lets go: Escape does
      }
    } else if (event.key === "n" || event.key === "p") {
      event.preventDefault();
      var active = document.activeElement;
      D88Page.stepTo(Array.prototype.slice.call(document.querySelectorAll("main .map i[data-s]:not([data-s=same])")),
        event.key === "n", active !== null && active.matches(".map i[data-s]") ? active : chosen);
    }
  });

  var ready = [];
  document.querySelectorAll("script.d88info-bytes").forEach(function (script) {
    ready.push(D88Page.bytesOf(script).then(function (spans) {
      carried[script.dataset.disk + ":" + script.dataset.side] = spans;
    }));
  });
  Promise.all(ready).then(function () {
    document.documentElement.dataset.ready = "1";
  }, function (error) {
    console.error("d88info: the bytes of the places cannot be read: " + error);
  });
})();

// d88info --diff --html: the page's script. It reads the page only: the
// key's words, the data- attributes of the cells (the text's words of a
// place that differs or moved and both sides' records of it) and of the file
// rows (where each side's entry places the file), and each disk's bytes of
// the places that differ (hexdump.js). It gives every cell an accessible
// label and every map a stop of the keyboard's focus; shows the place of a
// cell pointed at or chosen in the panel that stays in view: its words, both
// sides' records, the files whose data fill it, and both sides' bytes, those
// that differ marked, the two dumps scrolling together; outlines the places
// of a chosen file and marks the files of a chosen cell; keeps a choice on
// Enter and lets it go on Escape or a second click; and goes to the next and the previous place
// that differs or moved (n, p).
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
  var panelHolders = panel.querySelector(".holders");
  var panelBytes = panel.querySelector(".bytes");
  var hint = panelText.textContent;
  var carried = {}; // each disk's and side's spans of bytes, by "DISK:SIDE"
  var chosenCell = null;
  var chosenRow = null;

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

  function button(text, action) {
    var element = document.createElement("button");
    element.type = "button";
    element.textContent = text;
    element.addEventListener("click", action);
    return element;
  }

  // A file's row in words: its name and entry.
  function fileName(row) {
    return row.cells[1].textContent + " (entry " + row.dataset.entry + ")";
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
    var dumps = [];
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
        dumps.push(dump);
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
    scrollTogether(dumps);
  }

  // The two sides' dumps scroll together, row by row, the first byte that
  // differs in view.
  function scrollTogether(dumps) {
    var top = 0;
    for (var k = 0; k < dumps.length; ++k) {
      var mark = dumps[k].querySelector("mark");
      if (mark !== null) {
        top = mark.getBoundingClientRect().top - dumps[k].getBoundingClientRect().top - dumps[k].clientHeight / 3;
        break;
      }
    }
    dumps.forEach(function (dump) {
      dump.scrollTop = top;
      // A scroll this sets on the other dump comes back as that dump's
      // event, which is not passed on: a shorter dump, which stops short,
      // does not hold the longer one back.
      dump.addEventListener("scroll", function () {
        if (dump.echo === dump.scrollTop + ":" + dump.scrollLeft) {
          dump.echo = null;
          return;
        }
        dumps.forEach(function (other) {
          if (other !== dump) {
            var before = other.scrollTop + ":" + other.scrollLeft;
            other.scrollTop = dump.scrollTop;
            other.scrollLeft = dump.scrollLeft;
            var after = other.scrollTop + ":" + other.scrollLeft;
            other.echo = after !== before ? after : null;
          }
        });
      });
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
    panelHolders.textContent = "";
    holdersOf(cell).forEach(function (holder) {
      panelHolders.appendChild(button("its data hold bytes " + holder.first + " to " + holder.last + " of " +
        fileName(holder.row), function () {
          holder.row.focus();
        }));
    });
    showBytes(cell, disk, records);
    panel.classList.add("open");
    // The first row that differs stands in view in the panel, however tall.
    var mark = panelBytes.querySelector("pre.hexdump mark");
    if (mark !== null) {
      D88Page.showWithin(panel, mark);
    }
  }

  // The files whose data fill a cell's place, by either side's entry.
  function holdersOf(cell) {
    var section = cell.closest("section.disk");
    return section.holders[cell.dataset.t + ":" + cell.dataset.r] || [];
  }

  // A file's row in the panel: what became of it and the places of its
  // data that are not the same, each leading to its cell.
  function showFile(row) {
    var cells = row.cellsOfFile;
    panelText.textContent = fileName(row) + ": " + (cells.length > 0 ? cells.length + " places outlined on the map" :
      "no place of its data on the map") + "; " + row.cells[2].textContent;
    panelHolders.textContent = "";
    panelBytes.textContent = "";
    cells.filter(function (cell) {
      return cell.dataset.s !== "same";
    }).forEach(function (cell) {
      panelHolders.appendChild(button("track " + cell.dataset.t + " sector " + cell.dataset.r + ": " +
        words[cell.dataset.s], function () {
          cell.focus();
        }));
    });
    panel.classList.add("open");
  }

  function clearPanel() {
    panelText.textContent = hint;
    panelHolders.textContent = "";
    panelBytes.textContent = "";
    panel.classList.remove("open");
  }

  // Choosing: a cell marks the rows of the files whose data fill it, a file
  // outlines its places; choosing one again, or Escape, lets it go.
  function unmark() {
    document.querySelectorAll(".of-file, .chosen, .holds").forEach(function (element) {
      element.classList.remove("of-file", "chosen", "holds");
    });
    chosenCell = null;
    chosenRow = null;
  }

  function letGo() {
    unmark();
    clearPanel();
  }

  function chooseCell(cell) {
    unmark();
    chosenCell = cell;
    cell.classList.add("chosen");
    holdersOf(cell).forEach(function (holder) {
      holder.row.classList.add("holds");
    });
    show(cell);
  }

  function chooseRow(row) {
    unmark();
    chosenRow = row;
    row.classList.add("chosen");
    row.cellsOfFile.forEach(function (cell) {
      cell.classList.add("of-file");
    });
    showFile(row);
  }

  function restore() {
    if (chosenCell !== null) {
      show(chosenCell);
    } else if (chosenRow !== null) {
      showFile(chosenRow);
    } else {
      clearPanel();
    }
  }

  // Chooses a cell or a file's row.
  function choose(target) {
    (target.matches("tr") ? chooseRow : chooseCell)(target);
  }

  document.querySelectorAll("section.disk").forEach(function (section) {
    // The files of each place, by the entry of each side that has the file.
    var files = Array.prototype.slice.call(section.querySelectorAll("table.files tbody tr"));
    var spans = [];
    files.forEach(function (row) {
      row.setAttribute("tabindex", "0");
      row.cellsOfFile = [];
      ["a", "b"].forEach(function (side) {
        if (row.dataset[side] !== undefined) {
          var values = row.dataset[side].split(" ").map(Number);
          spans.push({ row: row, track: values[0], unit: values[1], size: values[2] });
        }
      });
      row.addEventListener("focus", function () {
        if (chosenRow !== row) {
          chooseRow(row);
        }
      });
    });
    section.holders = D88Page.filesOfPlaces(spans);
    var map = section.querySelector(".map");
    if (map === null) {
      return;
    }
    map.querySelectorAll("i[data-s]").forEach(function (cell) {
      holdersOf(cell).forEach(function (holder) {
        holder.row.cellsOfFile.push(cell);
      });
    });
    var rows = Array.prototype.slice.call(map.querySelectorAll(".row:not(.head)"));
    map.setAttribute("role", "grid");
    var first = true; // each map is a stop of Tab: its first cell, then the one last focused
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
      if (event.target.matches("i[data-s]")) {
        map.querySelectorAll("i[tabindex='0']").forEach(function (cell) {
          cell.setAttribute("tabindex", "-1");
        });
        event.target.setAttribute("tabindex", "0");
        if (event.target !== chosenCell) {
          chooseCell(event.target);
        }
      }
    });
    map.addEventListener("keydown", function (event) {
      if (event.target.matches("i[data-s]")) {
        D88Page.moveInGrid(event, rows);
      }
    });
  });

  // A click chooses a cell or a file's row; a click on what is chosen lets it go.
  D88Page.chooseOnClick(".map i[data-s], table.files tbody tr", {
    isChosen: function (element) {
      return element === chosenCell || element === chosenRow;
    },
    choose: choose,
    letGo: letGo
  });
  panel.querySelector(".close").addEventListener("click", letGo);

  document.addEventListener("keydown", function (event) {
    if (event.altKey || event.ctrlKey || event.metaKey || event.target.matches("input, textarea, select")) {
      return;
    }
    var choosable = event.target.closest(".map i[data-s], table.files tbody tr");
    if (event.key === "Escape") {
      letGo();
    } else if ((event.key === "Enter" || event.key === " ") && choosable !== null) {
      event.preventDefault();
      if (choosable !== chosenCell && choosable !== chosenRow) {
        choose(choosable); // Enter never lets go: Escape does
      }
    } else if (event.key === "n" || event.key === "p") {
      // The places that differ, and those stored at another place in their
      // track.
      event.preventDefault();
      var active = document.activeElement;
      D88Page.stepTo(Array.prototype.slice.call(document.querySelectorAll(
        "main .map i[data-s]:not([data-s=same]), main .map i[data-moved]")),
        event.key === "n", active !== null && active.matches(".map i[data-s]") ? active : chosenCell);
    }
  });

  D88Page.reflowTables();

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

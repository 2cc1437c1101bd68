// d88info --html: the page's script. It reads the page only: the key's
// words, each container's JSON document and bytes (hexdump.js), and the
// data- attributes of cells, file rows and index rows. It gives every cell
// an accessible label and keyboard focus; shows the detail of a cell pointed
// at or chosen in the panel that stays in view, with its bytes and the files
// that hold them, and keeps a chosen cell in view above the panel; outlines
// the cells of a chosen file and marks the files of a chosen cell; Enter on
// what is chosen keeps it and moves into its detail, Escape or a second
// click lets it go; goes to the next and the previous cell that is not whole
// (n, p); sorts the index; and gives each cell of a table the words of its
// column, for a narrow window where a table's rows stand as lines of label
// and value.
(function () {
  "use strict";

  var hex = D88Page.hex;
  var words = {};
  var statusWords = {};
  document.querySelectorAll("#key li[data-s]").forEach(function (li) {
    words[li.dataset.s] = li.textContent;
    if (li.dataset.status !== undefined) {
      statusWords[li.dataset.status] = li.textContent;
    }
  });

  var kHeaderBytes = 16;

  // The record of the disk's JSON that a cell stands for, its index and
  // where its data begin in the container: the record a lookup finds (the
  // first listed with the place's C, H, R and N), or for a place of another
  // size code the first with its C, H and R.
  function recordOf(disk, cell) {
    if (cell.dataset.rec !== undefined) {
      // A record stored where no lookup reaches it: the page gives its
      // header and where its data begin.
      var f = cell.dataset.rec.split(" ").map(Number);
      return { record: { c: f[1], h: f[2], r: f[3], n: f[4], count: f[5], density: f[6], deleted: f[7], status: f[8],
        data_size: f[9] }, index: f[0], data: f[10], unreached: true };
    }
    var t = Number(cell.dataset.t);
    var track = null;
    (disk.tracks || []).forEach(function (candidate) {
      if (candidate.track === t) {
        track = candidate;
      }
    });
    if (track === null || track.state !== "present") {
      return null;
    }
    var k = -1;
    if (cell.dataset.k !== undefined) {
      k = Number(cell.dataset.k);
    } else {
      var r = Number(cell.dataset.r);
      var n = r === 6 ? 2 : 3;
      var same = function (record) {
        return record.c === (t >> 1) && record.h === (t & 1) && record.r === r;
      };
      k = track.records.findIndex(function (record) {
        return same(record) && record.n === n;
      });
      if (k < 0) {
        k = track.records.findIndex(same);
      }
    }
    if (k < 0 || k >= track.records.length) {
      return null;
    }
    var at = disk.offset + track.entry;
    for (var i = 0; i < k; ++i) {
      at += kHeaderBytes + track.records[i].data_size;
    }
    return { record: track.records[k], index: k, data: at + kHeaderBytes };
  }

  var panel = document.getElementById("detail");
  var panelText = panel.querySelector(".text");
  var panelHolders = panel.querySelector(".holders");
  var panelBytes = panel.querySelector(".bytes");
  var hint = panelText.textContent;
  var chosenCell = null;
  var chosenRow = null;

  function button(text, action) {
    var element = document.createElement("button");
    element.type = "button";
    element.textContent = text;
    element.addEventListener("click", action);
    return element;
  }

  function clearPanel() {
    panelText.textContent = hint;
    panelHolders.textContent = "";
    panelBytes.textContent = "";
    panel.classList.remove("open");
  }

  // The state of a cell in words: its own, or its state's.
  function said(cell) {
    return cell.dataset.why || words[cell.dataset.s];
  }

  var documents = {};
  var carried = {};

  function setUpDisk(section) {
    var c = section.dataset.container;
    var map = section.querySelector(".map");
    var fixed = map.dataset.layout === "fixed";
    var rows = Array.prototype.slice.call(map.querySelectorAll(".row:not(.head)"));
    var path = section.closest("section.container").dataset.path;
    map.setAttribute("role", "grid");
    map.querySelectorAll(".row").forEach(function (row) {
      row.setAttribute("role", "row");
    });
    var first = true;
    rows.forEach(function (row) {
      row.querySelector("b").setAttribute("role", "rowheader");
      row.querySelectorAll("i").forEach(function (cell) {
        var what = fixed ? "sector " + cell.dataset.r : "record " + (Number(cell.dataset.k) + 1) +
          (cell.dataset.r !== undefined ? ", R " + cell.dataset.r : "");
        cell.setAttribute("role", "gridcell");
        cell.setAttribute("tabindex", first ? "0" : "-1");
        cell.setAttribute("aria-label", "track " + cell.dataset.t + " " + what + ": " + said(cell));
        first = false;
      });
    });

    // The files of each sector's place: entry, name and offset of the file,
    // or that the place's record holds the file's directory entry.
    var files = Array.prototype.slice.call(section.querySelectorAll("table.files tbody tr"));
    var spans = files.map(function (row) {
      row.setAttribute("tabindex", "0");
      row.cellsOfFile = [];
      var span = { row: row, track: Number(row.cells[3].textContent), unit: Number(row.cells[4].textContent),
        size: Number(row.cells[5].textContent) };
      row.inside = D88Page.filePlaces(span.track, span.unit, span.size) !== null;
      return span;
    });
    var holders = D88Page.filesOfPlaces(spans);
    // The record that holds each file's directory entry, where its row says.
    spans.forEach(function (span) {
      var key = span.row.dataset.entryT + ":" + span.row.dataset.entryR;
      (holders[key] = holders[key] || []).push({ row: span.row, entry: true });
    });
    if (fixed) {
      map.querySelectorAll("i").forEach(function (cell) {
        (holders[cell.dataset.t + ":" + cell.dataset.r] || []).forEach(function (holder) {
          if (holder.row.cellsOfFile.indexOf(cell) < 0) {
            holder.row.cellsOfFile.push(cell);
          }
        });
      });
    }

    function name(row) {
      return row.cells[1].textContent + " (entry " + row.dataset.entry + ")";
    }

    function showBytes(cell, found, disk) {
      panelBytes.textContent = "";
      if (found === null) {
        return;
      }
      var record = found.record;
      var held = Math.max(0, Math.min(record.data_size, documents[c].bytes - found.data));
      var where = held + " bytes at container offset 0x" + hex(found.data, 1) + " (" + found.data + ")";
      var caption = document.createElement("p");
      panelBytes.appendChild(caption);
      if (held === 0) {
        caption.textContent = "Its record holds no data bytes.";
        return;
      }
      var bytes = carried[c] ? D88Page.slice(carried[c], found.data, held) : null;
      if (bytes !== null) {
        caption.textContent = "Its record's " + where + ":";
        panelBytes.appendChild(D88Page.hexdump(bytes, { perRow: D88Page.perRowIn(panelBytes) }));
        return;
      }
      caption.textContent = "This page does not carry its record's " + where + ". To cut them:";
      var file = "track" + cell.dataset.t + (fixed ? "-sector" + cell.dataset.r : "-record" + (found.index + 1)) + ".bin";
      var r = Number(cell.dataset.r);
      var sector = fixed && !found.unreached && record.n === (r === 6 ? 2 : 3) ? [section.dataset.disk, cell.dataset.t, r] :
        null;
      panelBytes.appendChild(D88Page.cutCommands(path, file, found.data, held, sector));
    }

    // The detail of a cell in the panel: where it lies, its record, the
    // files that hold its bytes, and its bytes.
    function show(cell) {
      var disk = documents[c] ? documents[c].disks[Number(section.dataset.disk)] : null;
      var lines = [];
      var t = Number(cell.dataset.t);
      lines.push("Disk " + section.dataset.disk + ", track " + t + " (cylinder " + (t >> 1) + ", head " + (t & 1) + "), " +
        (fixed ? "sector " + cell.dataset.r : "record " + (Number(cell.dataset.k) + 1)) + ": " + said(cell));
      var found = disk !== null ? recordOf(disk, cell) : null;
      if (found !== null) {
        var record = found.record;
        if (found.unreached) {
          lines.push("stored as record " + (found.index + 1) + " of the track, where no lookup reaches it");
        }
        lines.push("C H R N: " + [record.c, record.h, record.r, record.n].map(function (v) {
          return hex(v, 2);
        }).join(" ") + "; the header counts " + record.count + " sectors");
        lines.push("density 0x" + hex(record.density, 2) + ", status 0x" + hex(record.status, 2) +
          (record.status !== 0 ? " (" + (statusWords[record.status] || "another status byte") + ")" : "") +
          ", deleted-data byte 0x" + hex(record.deleted, 2) + (record.deleted === 16 ? " (deleted data)" : ""));
        var wanted = fixed ? (Number(cell.dataset.r) === 6 ? 512 : 1024) : 128 << record.n;
        var held = Math.max(0, Math.min(record.data_size, documents[c].bytes - found.data));
        lines.push("its header gives " + record.data_size + " data bytes" + (held < record.data_size ?
          ", of which the container holds " + held + " before it ends" : "") + "; its place takes " + wanted);
      } else if (!cell.dataset.why) {
        lines.push("no record of it is listed");
      }
      panelText.textContent = lines.join("\n");
      panelHolders.textContent = "";
      (fixed ? holders[cell.dataset.t + ":" + cell.dataset.r] || [] : []).forEach(function (holder) {
        panelHolders.appendChild(button((holder.entry ? "holds the directory entry of " :
          "holds bytes " + holder.first + " to " + holder.last + " of ") + name(holder.row),
          function () {
            holder.row.focus();
          }));
      });
      if (disk !== null) {
        showBytes(cell, found, disk);
      }
      panel.classList.add("open");
    }

    function showFile(row) {
      var cells = row.cellsOfFile;
      var spoiling = cells.filter(function (cell) {
        return cell.dataset.s !== "whole";
      });
      panelText.textContent = name(row) + ": " + (row.inside ? cells.length + " sector places outlined on the map" :
        "its data lie outside the volume") + "; " + row.cells[6].textContent;
      panelHolders.textContent = "";
      panelBytes.textContent = "";
      spoiling.forEach(function (cell) {
        panelHolders.appendChild(button("track " + cell.dataset.t + " sector " + cell.dataset.r + ": " + said(cell),
          function () {
            cell.focus();
          }));
      });
      panel.classList.add("open");
    }

    section.showCell = show;
    section.showFile = showFile;
    section.holdersOf = function (cell) {
      return fixed ? holders[cell.dataset.t + ":" + cell.dataset.r] || [] : [];
    };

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
        chooseCell(event.target);
      }
    });
    map.addEventListener("keydown", function (event) {
      if (event.target.matches("i[data-s]")) {
        D88Page.moveInGrid(event, rows);
      }
    });
    files.forEach(function (row) {
      row.section = section;
      row.addEventListener("focus", function () {
        if (chosenRow !== row) {
          chooseRow(row);
        }
      });
    });
  }

  // The panel at the foot of a narrow window covers the page's lower part:
  // what is chosen there scrolls up into view above it.
  function keepInView(element) {
    var at = element.getBoundingClientRect();
    var over = panel.getBoundingClientRect();
    var covered = over.top > 0 && Math.min(at.right, over.right) > Math.max(at.left, over.left) &&
      at.bottom > over.top && at.top < over.bottom;
    if (covered) {
      var margin = at.height;
      window.scrollBy(0, Math.min(at.bottom - over.top + margin, at.top - margin));
    }
  }

  // Choosing: a cell marks the rows of the files that hold its bytes or
  // whose directory entries it holds, a file outlines its cells, its entry's
  // among them; a second click, or Escape, lets it go.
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
    var section = cell.closest("section.disk");
    unmark();
    chosenCell = cell;
    cell.classList.add("chosen");
    section.holdersOf(cell).forEach(function (holder) {
      holder.row.classList.add("holds");
    });
    section.showCell(cell);
    keepInView(cell);
  }

  function chooseRow(row) {
    unmark();
    chosenRow = row;
    row.classList.add("chosen");
    row.cellsOfFile.forEach(function (cell) {
      cell.classList.add("of-file");
    });
    row.section.showFile(row);
    keepInView(row);
  }

  // After pointing at cells, the panel shows again what is chosen.
  function restore() {
    if (chosenCell !== null) {
      chosenCell.closest("section.disk").showCell(chosenCell);
    } else if (chosenRow !== null) {
      chosenRow.section.showFile(chosenRow);
    } else {
      clearPanel();
    }
  }

  // Chooses a cell or a file's row; on what is chosen, keeps it, and Enter
  // moves into its detail once the key is up (so that no button there takes
  // the key): to the first file or cell the detail names.
  var entering = null;
  function choose(target, key) {
    if (target === chosenCell || target === chosenRow) {
      entering = key === "Enter" ? target : null;
    } else {
      (target.matches("tr") ? chooseRow : chooseCell)(target);
    }
  }
  document.addEventListener("keyup", function (event) {
    var target = entering;
    entering = null;
    if (event.key === "Enter" && target !== null && (target === chosenCell || target === chosenRow)) {
      var inside = panel.querySelector(".holders button");
      if (inside !== null) {
        inside.focus();
      }
    }
  });

  // A click on what is chosen lets it go; the focus that a click gives
  // chooses.
  var wasChosen = false;
  document.addEventListener("mousedown", function (event) {
    var target = event.target.closest("i[data-s], table.files tbody tr");
    wasChosen = target !== null && (target === chosenCell || target === chosenRow);
  });
  document.addEventListener("click", function (event) {
    var target = event.target.closest(".map i[data-s], table.files tbody tr");
    if (target === null) {
      return;
    }
    if (wasChosen) {
      letGo();
    } else if (target !== chosenCell && target !== chosenRow) {
      // Focus chooses; a target that had the focus already is chosen here.
      target.focus();
      if (target !== chosenCell && target !== chosenRow) {
        (target.matches("tr") ? chooseRow : chooseCell)(target);
      }
    }
    wasChosen = false;
  });
  panel.querySelector(".close").addEventListener("click", letGo);

  // n and p: the next and the previous cell that is not whole, over every
  // map of the page.
  function step(forward) {
    var cells = Array.prototype.slice.call(
      document.querySelectorAll("main .map i[data-s]:not([data-s=whole])"));
    var active = document.activeElement;
    D88Page.stepTo(cells, forward, active !== null && active.matches(".map i[data-s]") ? active : chosenCell);
  }

  document.addEventListener("keydown", function (event) {
    if (event.altKey || event.ctrlKey || event.metaKey || event.target.matches("input, textarea, select")) {
      return;
    }
    var choosable = event.target.closest(".map i[data-s], table.files tbody tr");
    if (event.key === "Escape") {
      // From inside the detail, back to what was chosen.
      var back = panel.contains(event.target) ? chosenCell || chosenRow : null;
      if (back !== null) {
        back.focus();
      }
      letGo();
    } else if ((event.key === "Enter" || event.key === " ") && choosable !== null) {
      event.preventDefault();
      choose(choosable, event.key);
    } else if (event.key === "n" || event.key === "p") {
      event.preventDefault();
      step(event.key === "n");
    }
  });

  // The index: sorted by a count, its containers and each one's disks.
  var index = document.querySelector("#index table");
  var sortButtons = document.querySelectorAll("#index button[data-sort]");
  var orders = {
    order: function (a, b) { return Number(a.dataset.order) - Number(b.dataset.order); },
    share: function (a, b) { return Number(a.dataset.share) - Number(b.dataset.share); },
    lacking: function (a, b) { return Number(b.dataset.lacking) - Number(a.dataset.lacking); },
    files: function (a, b) { return Number(b.dataset.files) - Number(a.dataset.files); }
  };
  function sorted(elements, key) {
    return elements.slice().sort(function (a, b) {
      return orders[key](a, b) || orders.order(a, b);
    });
  }
  sortButtons.forEach(function (sortButton) {
    sortButton.addEventListener("click", function () {
      var key = sortButton.dataset.sort;
      sorted(Array.prototype.slice.call(index.tBodies), key).forEach(function (body) {
        index.appendChild(body);
        sorted(Array.prototype.slice.call(body.querySelectorAll("tr.disk")), key).forEach(function (row) {
          body.appendChild(row);
        });
      });
      sortButtons.forEach(function (other) {
        other.setAttribute("aria-pressed", other === sortButton ? "true" : "false");
      });
    });
  });

  D88Page.reflowTables();

  var ready = [];
  document.querySelectorAll("section.container").forEach(function (container) {
    var c = container.dataset.container;
    var script = container.querySelector("script.d88info-json");
    ready.push(D88Page.unpack(script.textContent).then(function (bytes) {
      documents[c] = JSON.parse(new TextDecoder().decode(bytes));
    }));
    container.querySelectorAll("section.disk").forEach(setUpDisk);
  });
  document.querySelectorAll("script.d88info-bytes").forEach(function (script) {
    ready.push(D88Page.bytesOf(script).then(function (spans) {
      carried[script.dataset.container] = spans;
    }));
  });
  Promise.all(ready).then(function () {
    document.documentElement.dataset.ready = "1";
  }, function (error) {
    console.error("d88info: a JSON document or the bytes cannot be read: " + error);
  });
})();

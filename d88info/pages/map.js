// d88info --html: the page's script. It reads the page only: the key's
// words, each container's JSON document and bytes (hexdump.js), and the
// data- attributes of cells, file rows and index rows. It gives every cell
// an accessible label and keyboard focus; shows the detail of a cell pointed
// at or chosen in the panel that stays in view, with its bytes and the files
// that hold them, and keeps a chosen cell in view above the panel; outlines
// the cells of a chosen file and marks the files of a chosen cell; Enter on
// what is chosen keeps it and moves into its detail, Escape or a second
// click lets it go; goes to the next and the previous cell that is not whole
// (n, p); sorts the index; gives each cell of a table the words of its
// column, for a narrow window where a table's rows stand as lines of label
// and value; and draws each disk that waits packed (past the page's first
// 64) when it comes into view, is named by the address or is stepped to.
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
  var reading = {};

  // Container c's JSON document and the bytes the page carries of it, read
  // once: a promise kept when documents[c] holds the one and carried[c] the
  // other (when the page carries any).
  function containerOf(c) {
    if (!reading[c]) {
      var json = document.querySelector("script.d88info-json[data-container='" + c + "']");
      var bytes = document.querySelector("script.d88info-bytes[data-container='" + c + "']");
      reading[c] = Promise.all([
        D88Page.unpack(json.textContent).then(function (text) {
          documents[c] = JSON.parse(new TextDecoder().decode(text));
        }),
        bytes === null ? null : D88Page.bytesOf(bytes).then(function (spans) {
          carried[c] = spans;
        })
      ]);
    }
    return reading[c];
  }

  // A disk's section as the functions below see it: its container, its
  // map and the map's layout, its files' rows and the files of each place.
  function viewOf(section) {
    var map = section.querySelector(".map");
    return { section: section, c: section.dataset.container, map: map, fixed: map.dataset.layout === "fixed",
      rows: Array.prototype.slice.call(map.querySelectorAll(".row:not(.head)")),
      path: section.closest("section.container").dataset.path,
      files: Array.prototype.slice.call(section.querySelectorAll("table.files tbody tr")), holders: {} };
  }

  // Every cell a grid cell with its words as its label, the first of the
  // map in the order of Tab, the others reached by the arrow keys.
  function labelCells(view) {
    view.map.setAttribute("role", "grid");
    view.map.querySelectorAll(".row").forEach(function (row) {
      row.setAttribute("role", "row");
    });
    var first = true;
    view.rows.forEach(function (row) {
      row.querySelector("b").setAttribute("role", "rowheader");
      row.querySelectorAll("i").forEach(function (cell) {
        var what = view.fixed ? "sector " + cell.dataset.r : "record " + (Number(cell.dataset.k) + 1) +
          (cell.dataset.r !== undefined ? ", R " + cell.dataset.r : "");
        cell.setAttribute("role", "gridcell");
        cell.setAttribute("tabindex", first ? "0" : "-1");
        cell.setAttribute("aria-label", "track " + cell.dataset.t + " " + what + ": " + said(cell));
        first = false;
      });
    });
  }

  // The files of each sector's place (view.holders, by "T:R"): entry, name
  // and offset of the file, or that the place's record holds the file's
  // directory entry; and on each file's row the cells that hold it.
  function findHolders(view) {
    var spans = view.files.map(function (row) {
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
    if (view.fixed) {
      view.map.querySelectorAll("i").forEach(function (cell) {
        (holders[cell.dataset.t + ":" + cell.dataset.r] || []).forEach(function (holder) {
          if (holder.row.cellsOfFile.indexOf(cell) < 0) {
            holder.row.cellsOfFile.push(cell);
          }
        });
      });
    }
    view.holders = holders;
  }

  // The files whose bytes a cell holds or whose directory entry it holds.
  function holdersOf(view, cell) {
    return view.fixed ? view.holders[cell.dataset.t + ":" + cell.dataset.r] || [] : [];
  }

  function fileName(row) {
    return row.cells[1].textContent + " (entry " + row.dataset.entry + ")";
  }

  // The bytes of a cell's record in the panel, as far as the page carries
  // them; otherwise the commands that cut them from the container.
  function showBytes(view, cell, found) {
    panelBytes.textContent = "";
    if (found === null) {
      return;
    }
    var record = found.record;
    var held = Math.max(0, Math.min(record.data_size, documents[view.c].bytes - found.data));
    var where = held + " bytes at container offset 0x" + hex(found.data, 1) + " (" + found.data + ")";
    var caption = document.createElement("p");
    panelBytes.appendChild(caption);
    if (held === 0) {
      caption.textContent = "Its record holds no data bytes.";
      return;
    }
    var bytes = carried[view.c] ? D88Page.slice(carried[view.c], found.data, held) : null;
    if (bytes !== null) {
      caption.textContent = "Its record's " + where + ":";
      panelBytes.appendChild(D88Page.hexdump(bytes, { perRow: D88Page.perRowIn(panelBytes) }));
      return;
    }
    caption.textContent = "This page does not carry its record's " + where + ". To cut them:";
    var file = "track" + cell.dataset.t + (view.fixed ? "-sector" + cell.dataset.r : "-record" + (found.index + 1)) +
      ".bin";
    var r = Number(cell.dataset.r);
    var sector = view.fixed && !found.unreached && record.n === (r === 6 ? 2 : 3) ?
      [view.section.dataset.disk, cell.dataset.t, r] : null;
    panelBytes.appendChild(D88Page.cutCommands(view.path, file, found.data, held, sector));
  }

  // The lines that tell of a cell's record: its header's fields, and how
  // many data bytes it gives, the container holds and its place takes.
  function recordLines(view, cell, found) {
    var record = found.record;
    var lines = [];
    if (found.unreached) {
      lines.push("stored as record " + (found.index + 1) + " of the track, where no lookup reaches it");
    }
    lines.push("C H R N: " + [record.c, record.h, record.r, record.n].map(function (v) {
      return hex(v, 2);
    }).join(" ") + "; the header counts " + record.count + " sectors");
    lines.push("density 0x" + hex(record.density, 2) + ", status 0x" + hex(record.status, 2) +
      (record.status !== 0 ? " (" + (statusWords[record.status] || "another status byte") + ")" : "") +
      ", deleted-data byte 0x" + hex(record.deleted, 2) + (record.deleted === 16 ? " (deleted data)" : ""));
    var wanted = view.fixed ? (Number(cell.dataset.r) === 6 ? 512 : 1024) : 128 << record.n;
    var held = Math.max(0, Math.min(record.data_size, documents[view.c].bytes - found.data));
    lines.push("its header gives " + record.data_size + " data bytes" + (held < record.data_size ?
      ", of which the container holds " + held + " before it ends" : "") + "; its place takes " + wanted);
    return lines;
  }

  // The detail of a cell in the panel: where it lies, its record, the
  // files that hold its bytes, and its bytes.
  function showCell(view, cell) {
    var disk = documents[view.c] ? documents[view.c].disks[Number(view.section.dataset.disk)] : null;
    var t = Number(cell.dataset.t);
    var lines = ["Disk " + view.section.dataset.disk + ", track " + t + " (cylinder " + (t >> 1) + ", head " +
      (t & 1) + "), " + (view.fixed ? "sector " + cell.dataset.r : "record " + (Number(cell.dataset.k) + 1)) +
      ": " + said(cell)];
    var found = disk !== null ? recordOf(disk, cell) : null;
    if (found !== null) {
      lines = lines.concat(recordLines(view, cell, found));
    } else if (!cell.dataset.why) {
      lines.push("no record of it is listed");
    }
    panelText.textContent = lines.join("\n");
    panelHolders.textContent = "";
    holdersOf(view, cell).forEach(function (holder) {
      panelHolders.appendChild(button((holder.entry ? "holds the directory entry of " :
        "holds bytes " + holder.first + " to " + holder.last + " of ") + fileName(holder.row),
        function () {
          holder.row.focus();
        }));
    });
    if (disk !== null) {
      showBytes(view, cell, found);
    }
    panel.classList.add("open");
  }

  // The detail of a file in the panel: its cells, and a button for each
  // that is not whole.
  function showFile(view, row) {
    var cells = row.cellsOfFile;
    var spoiling = cells.filter(function (cell) {
      return cell.dataset.s !== "whole";
    });
    panelText.textContent = fileName(row) + ": " + (row.inside ? cells.length + " sector places outlined on the map" :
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

  // Pointing at a cell shows it; focus chooses it, the arrow keys move
  // among the cells, and focus on a file's row chooses the file.
  function listen(view) {
    var map = view.map;
    map.addEventListener("mouseover", function (event) {
      if (event.target.matches("i[data-s]")) {
        showCell(view, event.target);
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
        D88Page.moveInGrid(event, view.rows);
      }
    });
    view.files.forEach(function (row) {
      row.view = view;
      row.addEventListener("focus", function () {
        if (chosenRow !== row) {
          chooseRow(row);
        }
      });
    });
  }

  function setUpDisk(section) {
    var view = viewOf(section);
    section.drawn = section.drawn || Promise.resolve();
    labelCells(view);
    findHolders(view);
    listen(view);
    section.view = view;
  }

  // A disk that waits as its markup, packed (past the page's first 64
  // disks), is drawn in its place and set up; the promise is kept once the
  // disk is set up, now or before.
  function draw(section) {
    if (!section.drawn) {
      var waiting = section.querySelector("div.later");
      var unpacked = D88Page.unpack(waiting.querySelector("script.d88info-disk").textContent);
      section.drawn = Promise.all([unpacked, containerOf(section.dataset.container)]).then(function (both) {
        var markup = document.createElement("template");
        markup.innerHTML = new TextDecoder().decode(both[0]);
        D88Page.reflowTables(markup.content);
        waiting.replaceWith(markup.content);
        setUpDisk(section);
      });
    }
    return section.drawn;
  }

  // The disks that wait are drawn as they come near the window, and one
  // that the address names (a link of the index) at once.
  function drawWhenSeen(sections) {
    if (sections.length === 0) {
      return;
    }
    var seen = new IntersectionObserver(function (entries) {
      entries.forEach(function (entry) {
        if (entry.isIntersecting) {
          seen.unobserve(entry.target);
          draw(entry.target);
        }
      });
    }, { rootMargin: "50% 0px" });
    sections.forEach(function (section) {
      seen.observe(section);
    });
    function drawNamed() {
      var named = location.hash.length > 1 ? document.getElementById(location.hash.slice(1)) : null;
      var section = named !== null ? named.closest("section.disk") : null;
      if (section !== null) {
        draw(section);
      }
    }
    window.addEventListener("hashchange", drawNamed);
    drawNamed();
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
    var view = cell.closest("section.disk").view;
    unmark();
    chosenCell = cell;
    cell.classList.add("chosen");
    holdersOf(view, cell).forEach(function (holder) {
      holder.row.classList.add("holds");
    });
    showCell(view, cell);
    keepInView(cell);
  }

  function chooseRow(row) {
    var section = row.closest("section.disk");
    if (!section.view) {
      draw(section).then(function () {
        chooseRow(row);
      });
      return;
    }
    unmark();
    chosenRow = row;
    row.classList.add("chosen");
    row.cellsOfFile.forEach(function (cell) {
      cell.classList.add("of-file");
    });
    showFile(row.view, row);
    keepInView(row);
  }

  // After pointing at cells, the panel shows again what is chosen.
  function restore() {
    if (chosenCell !== null) {
      showCell(chosenCell.closest("section.disk").view, chosenCell);
    } else if (chosenRow !== null) {
      showFile(chosenRow.view, chosenRow);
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

  // A click chooses a cell or a file's row; a click on what is chosen lets it go.
  D88Page.chooseOnClick(".map i[data-s], table.files tbody tr", {
    isChosen: function (element) {
      return element === chosenCell || element === chosenRow;
    },
    choose: function (element) {
      (element.matches("tr") ? chooseRow : chooseCell)(element);
    },
    letGo: letGo
  });
  panel.querySelector(".close").addEventListener("click", letGo);

  // n and p: the next and the previous cell that is not whole, over every
  // map of the page: from the disk of the cell in focus or chosen on, a disk
  // at a time, each map that waits drawn as the search passes it; around at
  // the ends.
  function step(forward) {
    var active = document.activeElement;
    var from = active !== null && active.matches(".map i[data-s]") ? active : chosenCell;
    var sections = Array.prototype.slice.call(document.querySelectorAll("main section.disk"));
    if (sections.length === 0) {
      return;
    }
    var start = from !== null ? sections.indexOf(from.closest("section.disk")) : forward ? 0 : sections.length - 1;
    // The cells not whole of the k-th disk from the first; a disk that
    // waits is passed over when its row of the index counts every place
    // whole, and drawn first otherwise, the search going on once it is.
    function search(k) {
      for (; k <= sections.length; ++k) {
        var section = sections[(start + (forward ? k : sections.length - k)) % sections.length];
        var row = section.view ? null : document.getElementById("i-" + section.id);
        if (row !== null && row.dataset.lacking === "0") {
          continue;
        }
        if (!section.view) {
          draw(section).then(search.bind(null, k));
          return;
        }
        var cells = Array.prototype.slice.call(section.querySelectorAll(".map i[data-s]:not([data-s=whole])"));
        if (k === 0 && from !== null) {
          // In the first disk, only the cells past the one stepped from.
          cells = cells.filter(function (cell) {
            var after = (from.compareDocumentPosition(cell) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
            return cell !== from && after === forward;
          });
        }
        if (cells.length > 0) {
          D88Page.stepTo(cells, forward, null);
          return;
        }
      }
    }
    search(0);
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
  var tables = Array.prototype.slice.call(document.querySelectorAll("#index table"));
  var parts = tables.map(function (table) {
    return table.tBodies.length;
  });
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
      // A long index stands in parts (tables of the same columns), each
      // keeping as many containers as it had.
      var bodies = sorted(Array.prototype.slice.call(document.querySelectorAll("#index tbody.container")), key);
      var at = 0;
      tables.forEach(function (table, k) {
        bodies.slice(at, at + parts[k]).forEach(function (body) {
          table.appendChild(body);
          sorted(Array.prototype.slice.call(body.querySelectorAll("tr.disk")), key).forEach(function (row) {
            body.appendChild(row);
          });
        });
        at += parts[k];
      });
      sortButtons.forEach(function (other) {
        other.setAttribute("aria-pressed", other === sortButton ? "true" : "false");
      });
    });
  });

  D88Page.reflowTables();

  // The documents and bytes of the containers a disk drawn at load shows are
  // read at load; those of containers whose every disk waits, when one is
  // drawn.
  var ready = [];
  document.querySelectorAll("section.container").forEach(function (container) {
    var disks = container.querySelectorAll("section.disk").length;
    if (disks === 0 || container.querySelectorAll("section.disk > div.later").length < disks) {
      ready.push(containerOf(container.dataset.container));
    }
  });
  var waiting = [];
  document.querySelectorAll("main section.disk").forEach(function (section) {
    if (section.querySelector("div.later") === null) {
      setUpDisk(section);
    } else {
      waiting.push(section);
    }
  });
  drawWhenSeen(waiting);
  Promise.all(ready).then(function () {
    document.documentElement.dataset.ready = "1";
  }, function (error) {
    console.error("d88info: a JSON document or the bytes cannot be read: " + error);
  });
})();

// d88info --html: the page's script. It reads the page only: the key's
// words, each container's JSON document and the data- attributes of cells
// and file rows. It gives every cell an accessible label and keyboard focus,
// shows a cell's detail on hover and focus, and outlines the cells of the
// file chosen in a disk's list.
(function () {
  "use strict";

  var words = {};
  var statusWords = {};
  document.querySelectorAll("#key li[data-s]").forEach(function (li) {
    words[li.dataset.s] = li.textContent;
    if (li.dataset.status !== undefined) {
      statusWords[li.dataset.status] = li.textContent;
    }
  });

  var kTrackBytes = 5632;
  var kLongSector = 1024;
  var kUnitBytes = 512;
  var kHeaderBytes = 16;
  var kVolumeBytes = 84 * kTrackBytes;

  function hex(value, digits) {
    var text = Number(value).toString(16).toUpperCase();
    while (text.length < digits) {
      text = "0" + text;
    }
    return text;
  }

  // Where sector r's place of track t begins in the volume image, and its bytes.
  function place(t, r) {
    return { start: t * kTrackBytes + (r - 1) * kLongSector, bytes: r === 6 ? 512 : 1024 };
  }

  // The record of the disk's JSON that a cell stands for, its index and
  // where its data begin in the container.
  function recordOf(disk, cell) {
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
      track.records.forEach(function (record, i) {
        var same = record.c === (t >> 1) && record.h === (t & 1) && record.r === r;
        if (same && (k < 0 || (record.n === n && track.records[k].n !== n))) {
          k = i;
        }
      });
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

  // A container's -t -l -j document, unpacked when the page packed it.
  function documentOf(script) {
    if (script.dataset.encoding !== "deflate-raw base64") {
      return Promise.resolve(JSON.parse(script.textContent));
    }
    var text = atob(JSON.parse(script.textContent));
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; ++i) {
      bytes[i] = text.charCodeAt(i);
    }
    var stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate-raw"));
    return new Response(stream).text().then(JSON.parse);
  }

  // The disk's part of its container's document, once it is unpacked.
  function setUpDisk(section, documentReady) {
    var disk = null;
    documentReady.then(function (document) {
      disk = document.disks[Number(section.dataset.disk)];
    });
    var map = section.querySelector(".map");
    var detail = section.querySelector(".detail");
    var fixed = map.dataset.layout === "fixed";
    var rows = Array.prototype.slice.call(map.querySelectorAll(".row:not(.head)"));
    map.setAttribute("role", "grid");
    map.querySelectorAll(".row").forEach(function (row) {
      row.setAttribute("role", "row");
    });
    var first = true;
    rows.forEach(function (row) {
      row.querySelector("b").setAttribute("role", "rowheader");
      row.querySelectorAll("i").forEach(function (cell) {
        var what = fixed ? "sector " + cell.dataset.r : "record " + (Number(cell.dataset.k) + 1) + ", R " + cell.dataset.r;
        cell.setAttribute("role", "gridcell");
        cell.setAttribute("tabindex", first ? "0" : "-1");
        cell.setAttribute("aria-label", "track " + cell.dataset.t + " " + what + ": " +
          (cell.dataset.why || words[cell.dataset.s]));
        first = false;
      });
    });

    // The files of each sector's place: entry, name and offset of the file.
    var files = Array.prototype.slice.call(section.querySelectorAll("table.files tbody tr"));
    var holders = {};
    files.forEach(function (row) {
      row.setAttribute("tabindex", "0");
      var start = Number(row.cells[3].textContent) * kTrackBytes + (Number(row.cells[4].textContent) - 1) * kUnitBytes;
      var end = start + Number(row.cells[5].textContent);
      row.cells_of_file = [];
      row.inside = start >= 0 && end <= kVolumeBytes;
      if (!row.inside) {
        return;
      }
      for (var t = Math.floor(start / kTrackBytes); t * kTrackBytes < end; ++t) {
        for (var r = 1; r <= 6; ++r) {
          var p = place(t, r);
          if (p.start < end && p.start + p.bytes > start) {
            var key = t + ":" + r;
            (holders[key] = holders[key] || []).push({ row: row, offset: Math.max(0, p.start - start),
              from: Math.max(p.start, start) - p.start });
            row.cells_of_file.push(key);
          }
        }
      }
    });
    var cellAt = {};
    if (fixed) {
      map.querySelectorAll("i").forEach(function (cell) {
        cellAt[cell.dataset.t + ":" + cell.dataset.r] = cell;
      });
    }

    function show(cell) {
      var lines = [];
      var t = Number(cell.dataset.t);
      lines.push("Track " + t + " (cylinder " + (t >> 1) + ", head " + (t & 1) + "), " +
        (fixed ? "sector " + cell.dataset.r : "record " + (Number(cell.dataset.k) + 1)) + ": " +
        (cell.dataset.why || words[cell.dataset.s]));
      var found = disk !== null ? recordOf(disk, cell) : null;
      if (found !== null) {
        var record = found.record;
        lines.push("C H R N: " + [record.c, record.h, record.r, record.n].map(function (v) {
          return hex(v, 2);
        }).join(" ") + "; the header counts " + record.count + " sectors");
        lines.push("density 0x" + hex(record.density, 2) + ", status 0x" + hex(record.status, 2) +
          (record.status !== 0 ? " (" + (statusWords[record.status] || "another status byte") + ")" : "") +
          ", deleted-data byte 0x" + hex(record.deleted, 2) + (record.deleted === 16 ? " (deleted data)" : ""));
        var wanted = fixed ? (Number(cell.dataset.r) === 6 ? 512 : 1024) : 128 << record.n;
        lines.push("data " + record.data_size + " bytes, its place " + wanted + "; at container offset 0x" +
          hex(found.data, 1));
      } else if (cell.dataset.s !== "not_reached") {
        lines.push("no record of it is listed");
      }
      (holders[cell.dataset.t + ":" + cell.dataset.r] || []).forEach(function (holder) {
        if (!fixed) {
          return;
        }
        lines.push("holds bytes from " + holder.offset + " of " + holder.row.cells[1].textContent +
          " (entry " + holder.row.dataset.entry + ")");
      });
      detail.textContent = lines.join("\n");
    }

    map.addEventListener("mouseover", function (event) {
      if (event.target.matches("i[data-s]")) {
        show(event.target);
      }
    });
    map.addEventListener("focusin", function (event) {
      if (event.target.matches("i[data-s]")) {
        map.querySelectorAll("i[tabindex='0']").forEach(function (cell) {
          cell.setAttribute("tabindex", "-1");
        });
        event.target.setAttribute("tabindex", "0");
        show(event.target);
      }
    });
    map.addEventListener("click", function (event) {
      if (event.target.matches("i[data-s]")) {
        event.target.focus();
      }
    });
    map.addEventListener("keydown", function (event) {
      var cell = event.target;
      if (!cell.matches("i[data-s]")) {
        return;
      }
      var row = rows.indexOf(cell.parentNode);
      var column = Array.prototype.indexOf.call(cell.parentNode.querySelectorAll("i"), cell);
      var moves = { ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1] };
      var move = moves[event.key];
      if (event.key === "Home") {
        move = [0, -column];
      } else if (event.key === "End") {
        move = [0, 1000];
      }
      if (!move) {
        return;
      }
      event.preventDefault();
      var next = rows[Math.max(0, Math.min(rows.length - 1, row + move[0]))];
      var cells = next.querySelectorAll("i");
      var target = cells[Math.max(0, Math.min(cells.length - 1, column + move[1]))];
      if (target) {
        target.focus();
      }
    });

    // Choosing or focusing a file outlines the cells its bytes come from.
    function choose(row) {
      section.querySelectorAll(".of-file").forEach(function (cell) {
        cell.classList.remove("of-file");
      });
      files.forEach(function (other) {
        other.classList.remove("chosen");
      });
      row.classList.add("chosen");
      var cells = (row.cells_of_file || []).map(function (key) {
        return cellAt[key];
      }).filter(Boolean);
      cells.forEach(function (cell) {
        cell.classList.add("of-file");
      });
      detail.textContent = row.cells[1].textContent + " (entry " + row.dataset.entry + "): " +
        (row.inside ? cells.length + " sector places outlined on the map" :
          "its data lie outside the volume") + "; state " + row.cells[6].textContent;
    }
    files.forEach(function (row) {
      row.addEventListener("focus", function () {
        choose(row);
      });
      row.addEventListener("click", function () {
        row.focus();
      });
    });
  }

  var unpacked = [];
  document.querySelectorAll("section.container").forEach(function (container) {
    var ready = documentOf(container.querySelector("script.d88info-json"));
    unpacked.push(ready);
    container.querySelectorAll("section.disk").forEach(function (section) {
      setUpDisk(section, ready);
    });
  });
  Promise.all(unpacked).then(function () {
    document.documentElement.dataset.ready = "1";
  }, function (error) {
    console.error("d88info: a JSON document cannot be read: " + error);
  });
})();

// d88info's pages: the bytes of a container as a page carries them, and a
// hexdump of bytes with their Shift-JIS text beside them. Any page that
// shows a container's bytes (the sector map, or two dumps side by side)
// takes them from here:
//
//   D88Page.unpack(text)          raw deflate in base64 (as the page packs) -> Promise of a Uint8Array
//   D88Page.bytesOf(script)       a script.d88info-bytes element -> Promise of [{offset, bytes}]
//   D88Page.slice(spans, at, n)   the n bytes at container offset at, or null when no span holds them all
//   D88Page.hexdump(bytes, opts)  a <pre class="hexdump">: a line per row of bytes, its offset, the
//                                 bytes in hex and their text; opts.marks (a Set of offsets into
//                                 bytes) are marked, opts.base is added to the offsets shown,
//                                 opts.perRow bytes a row (16)
//   D88Page.perRow(columns)       the bytes a row that fit in columns of the hexdump's font: 16, 8 or 4
//   D88Page.perRowIn(holder)      the bytes a row of a hexdump that an element has room for
//   D88Page.quoted(path)          a path as a POSIX shell reads it in single quotes
//   D88Page.cutCommands(path, file, at, n, sector)
//                                 a <pre class="commands"> of the commands that cut the n bytes at
//                                 offset at of the container at path into file: sectorcut's where
//                                 sector ([disk, track, sector]) is given, and tail and head's
//
// and what every page's maps share: moving among cells with the keys
// (D88Page.moveInGrid), going to the next or the previous cell of some
// (D88Page.stepTo), scrolling an element that scrolls so that one inside it
// stands in view (D88Page.showWithin), choosing a cell or a row with the
// mouse, a second click letting it go (D88Page.chooseOnClick), the tables that a narrow window
// shows as lines of label and value (D88Page.reflowTables(root), in the
// document or in root: each cell gets its column's words as data-label,
// each table the class reflow, which the style lays out so below 40em), and
// the files of each sector's place of the fixed layout
// (D88Page.filesOfPlaces):
//
//   D88Page.filePlaces(track, unit, size)
//                                 the places a file's data fill, from the start track and unit of its
//                                 entry and its size: [{t, r, first, last}], its bytes first to last in
//                                 each; null where they do not lie inside the volume
//   D88Page.filesOfPlaces(files)  for files [{row, track, unit, size}], the files of each place:
//                                 {"T:R": [{row, first, last}]}, a row once a place
var D88Page = (function () {
  "use strict";

  // A number in hex, upper case, at least digits long.
  function hex(value, digits) {
    var text = Number(value).toString(16).toUpperCase();
    while (text.length < digits) {
      text = "0" + text;
    }
    return text;
  }

  // The bytes a page carries, packed: unpacked, and a run of them found.
  function carriedBytes() {
    function unpack(text) {
      var binary = atob(JSON.parse(text));
      var packed = new Uint8Array(binary.length);
      for (var i = 0; i < binary.length; ++i) {
        packed[i] = binary.charCodeAt(i);
      }
      var stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream("deflate-raw"));
      return new Response(stream).arrayBuffer().then(function (buffer) {
        return new Uint8Array(buffer);
      });
    }

    function bytesOf(script) {
      return unpack(script.textContent).then(function (all) {
        var spans = [];
        var at = 0;
        script.dataset.spans.split(" ").forEach(function (span) {
          var parts = span.split("+");
          var size = Number(parts[1]);
          spans.push({ offset: Number(parts[0]), bytes: all.subarray(at, at + size) });
          at += size;
        });
        return spans;
      });
    }

    function slice(spans, offset, length) {
      for (var i = 0; i < spans.length; ++i) {
        var span = spans[i];
        if (span.offset <= offset && offset + length <= span.offset + span.bytes.length) {
          return span.bytes.subarray(offset - span.offset, offset - span.offset + length);
        }
      }
      return null;
    }

    return { unpack: unpack, bytesOf: bytesOf, slice: slice };
  }

  // The hexdump of bytes with their Shift-JIS text beside them, as wide as
  // the room it has.
  function hexdumps() {
    // Shift-JIS: a lead byte and the trail bytes that may follow it; the
    // half-width katakana stand alone.
    function isLead(byte) {
      return (byte >= 0x81 && byte <= 0x9f) || (byte >= 0xe0 && byte <= 0xfc);
    }
    function isTrail(byte) {
      return byte >= 0x40 && byte <= 0xfc && byte !== 0x7f;
    }
    var decoder = null;
    try {
      decoder = new TextDecoder("shift_jis");
    } catch (error) {
      decoder = null; // a browser without the decoder shows every byte beyond ASCII as "."
    }

    // The text of each byte: a character, "." for a byte that shows none, or
    // "" for the second byte of a character, which its first byte shows as a
    // wide character over both columns.
    function texts(bytes) {
      var shown = [];
      for (var i = 0; i < bytes.length; ++i) {
        var byte = bytes[i];
        if (byte >= 0x20 && byte < 0x7f) {
          shown.push({ text: String.fromCharCode(byte), wide: false });
        } else if (byte >= 0xa1 && byte <= 0xdf) {
          shown.push({ text: String.fromCharCode(0xff61 + byte - 0xa1), wide: false });
        } else if (decoder !== null && isLead(byte) && i + 1 < bytes.length && isTrail(bytes[i + 1])) {
          var character = decoder.decode(bytes.subarray(i, i + 2));
          if (character.length === 1 && character !== "\ufffd") {
            shown.push({ text: character, wide: true }, { text: "", wide: false });
            ++i;
          } else {
            shown.push({ text: ".", wide: false });
          }
        } else {
          shown.push({ text: ".", wide: false });
        }
      }
      return shown;
    }

    // A line of the hexdump: the offset, perRow bytes from row in hex (a
    // space more between the halves) and their text, marks marked.
    function hexdumpLine(bytes, shown, row, perRow, digits, base, marks) {
      var line = document.createElement("span");
      line.className = "hd-line";
      piece(line, hex(base + row, digits) + " ", false, "hd-at");
      for (var i = row; i < row + perRow; ++i) {
        line.appendChild(document.createTextNode(i === row + perRow / 2 ? "  " : " "));
        if (i < bytes.length) {
          piece(line, hex(bytes[i], 2), marks.has(i), "");
        } else {
          line.appendChild(document.createTextNode("  "));
        }
      }
      line.appendChild(document.createTextNode("  "));
      var text = document.createElement("span");
      text.className = "hd-text";
      for (var k = row; k < row + perRow && k < bytes.length; ++k) {
        if (shown[k].text !== "") {
          var marked = marks.has(k) || (shown[k].wide && marks.has(k + 1));
          piece(text, shown[k].text, marked, shown[k].wide ? "hd-wide" : "");
        } else if (k === row) {
          text.appendChild(document.createTextNode(" ")); // a character's second byte, shown on the row before
        }
      }
      line.appendChild(text);
      return line;
    }

    // A piece of text into parent: as it is, or in a mark (marked) or a span
    // of the class className.
    function piece(parent, text, marked, className) {
      var node = marked || className ? document.createElement(marked ? "mark" : "span") : null;
      if (node === null) {
        parent.appendChild(document.createTextNode(text));
        return;
      }
      if (className) {
        node.className = className;
      }
      node.textContent = text;
      parent.appendChild(node);
    }

    function hexdump(bytes, options) {
      options = options || {};
      var marks = options.marks || new Set();
      var base = options.base || 0;
      var perRow = options.perRow || 16;
      var digits = Math.max(4, hex(base + Math.max(0, bytes.length - 1), 1).length);
      var shown = texts(bytes);
      var pre = document.createElement("pre");
      pre.className = "hexdump";
      pre.dataset.base = String(base);
      pre.dataset.size = String(bytes.length);
      pre.setAttribute("aria-label", bytes.length + " bytes in hex from offset " + base + ", with their text");
      for (var row = 0; row < bytes.length; row += perRow) {
        pre.appendChild(hexdumpLine(bytes, shown, row, perRow, digits, base, marks));
        pre.appendChild(document.createTextNode("\n"));
      }
      return pre;
    }

    // A row of n bytes takes 4 columns of offset (more for a larger one), 2
    // spaces, 3 columns a byte and 1 between the halves, 2 spaces and a column
    // a byte of text.
    function perRow(columns) {
      var n = 16;
      while (n > 4 && 4 + 2 + 3 * n + 1 + 2 + n > columns) {
        n /= 2;
      }
      return n;
    }

    function perRowIn(holder) {
      var probe = document.createElement("pre");
      probe.className = "hexdump";
      probe.style.visibility = "hidden";
      probe.style.position = "absolute";
      probe.textContent = "0";
      holder.appendChild(probe);
      var columns = holder.clientWidth / probe.getBoundingClientRect().width;
      holder.removeChild(probe);
      return perRow(Math.floor(columns));
    }

    return { hexdump: hexdump, perRow: perRow, perRowIn: perRowIn };
  }

  // The commands that cut bytes out of a container.
  function cutting() {
    function quoted(path) {
      return "'" + path.replace(/'/g, "'\\''") + "'";
    }

    function cutCommands(path, file, at, size, sector) {
      var commands = [];
      if (sector) {
        commands.push("sectorcut " + quoted(path) + " " + file + " " + sector.join(" "));
      }
      commands.push("tail -c +" + (at + 1) + " " + quoted(path) + " | head -c " + size + " >" + file);
      var code = document.createElement("pre");
      code.className = "commands";
      code.textContent = commands.join("\n");
      return code;
    }

    return { quoted: quoted, cutCommands: cutCommands };
  }

  // Moving among the cells of a map, and the tables of a narrow window.
  function moving() {
    // For a keydown on a cell of a map whose rows are rows: the arrow keys,
    // Home and End move the focus to a cell; true when the key is one of them.
    function moveInGrid(event, rows) {
      var cell = event.target;
      var row = rows.indexOf(cell.parentNode);
      var column = Array.prototype.indexOf.call(cell.parentNode.querySelectorAll("i"), cell);
      var moves = { ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1] };
      var move = moves[event.key];
      if (event.key === "Home") {
        move = [0, -column];
      } else if (event.key === "End") {
        move = [0, 1000];
      }
      if (!move || row < 0) {
        return false;
      }
      event.preventDefault();
      var next = rows[Math.max(0, Math.min(rows.length - 1, row + move[0]))];
      var cells = next.querySelectorAll("i");
      var target = cells[Math.max(0, Math.min(cells.length - 1, column + move[1]))];
      if (target) {
        target.focus();
      }
      return true;
    }

    // Focuses the first of cells after from (forward), or the last before it;
    // around at the ends, and the first or the last when from is null.
    function stepTo(cells, forward, from) {
      if (cells.length === 0) {
        return;
      }
      var at = forward ? 0 : cells.length - 1;
      if (from !== null) {
        var follows = function (cell) {
          return (from.compareDocumentPosition(cell) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
        };
        for (var k = 0; k < cells.length; ++k) {
          if (forward && follows(cells[k])) {
            at = k;
            break;
          }
          if (!forward && cells[k] !== from && !follows(cells[k])) {
            at = k;
          }
        }
      }
      cells[at].focus();
    }

    // Scrolls holder so that element, inside it, stands in view: a third of
    // the way down where it lay outside.
    function showWithin(holder, element) {
      var at = element.getBoundingClientRect();
      var box = holder.getBoundingClientRect();
      if (at.top < box.top || at.bottom > box.bottom) {
        holder.scrollTop += at.top - box.top - Math.max(0, box.height - at.height) / 3;
      }
    }

    function reflowTables(root) {
      (root || document).querySelectorAll("table").forEach(function (table) {
        var heads = Array.prototype.map.call(table.querySelectorAll("thead th"), function (th) {
          return th.textContent;
        });
        table.querySelectorAll("tbody tr").forEach(function (row) {
          var column = 0;
          Array.prototype.forEach.call(row.cells, function (cell) {
            if (heads[column] !== undefined) {
              cell.dataset.label = heads[column];
            }
            column += cell.colSpan;
          });
        });
        table.classList.add("reflow");
      });
    }

    // Choosing with the mouse, alike on every page: the focus that a click
    // gives chooses what was clicked (the page's focus handlers), and a
    // click on what is chosen lets it go. page: {isChosen(element),
    // choose(element), letGo()}.
    function chooseOnClick(selector, page) {
      var wasChosen = false;
      document.addEventListener("mousedown", function (event) {
        var target = event.target.closest(selector);
        wasChosen = target !== null && page.isChosen(target);
      });
      document.addEventListener("click", function (event) {
        var target = event.target.closest(selector);
        if (target === null) {
          return;
        }
        if (wasChosen) {
          page.letGo();
        } else if (!page.isChosen(target)) {
          // Focus chooses; a target that had the focus already is chosen here.
          target.focus();
          if (!page.isChosen(target)) {
            page.choose(target);
          }
        }
        wasChosen = false;
      });
    }

    return { moveInGrid: moveInGrid, stepTo: stepTo, showWithin: showWithin, reflowTables: reflowTables,
      chooseOnClick: chooseOnClick };
  }

  // The places of the fixed layout that files fill.
  function filesOnPlaces() {
    // The fixed layout and the volume: tracks of 5632 bytes, sectors 1 to 5 of
    // 1024 bytes and 6 of 512, files placed by 512-byte units.
    var kTrackBytes = 5632;
    var kLongSector = 1024;
    var kUnitBytes = 512;
    var kVolumeBytes = 84 * kTrackBytes;

    function filePlaces(track, unit, size) {
      var start = track * kTrackBytes + (unit - 1) * kUnitBytes;
      var end = start + size;
      if (start < 0 || end > kVolumeBytes) {
        return null;
      }
      var places = [];
      for (var t = Math.floor(start / kTrackBytes); t * kTrackBytes < end; ++t) {
        for (var r = 1; r <= 6; ++r) {
          var begin = t * kTrackBytes + (r - 1) * kLongSector;
          var bytes = r === 6 ? 512 : 1024;
          if (begin < end && begin + bytes > start) {
            places.push({ t: t, r: r, first: Math.max(begin, start) - start, last: Math.min(begin + bytes, end) - start - 1 });
          }
        }
      }
      return places;
    }

    function filesOfPlaces(files) {
      var holders = {};
      files.forEach(function (file) {
        (filePlaces(file.track, file.unit, file.size) || []).forEach(function (place) {
          var key = place.t + ":" + place.r;
          var list = holders[key] = holders[key] || [];
          if (list.length === 0 || list[list.length - 1].row !== file.row) {
            list.push({ row: file.row, first: place.first, last: place.last });
          }
        });
      });
      return holders;
    }

    return { filePlaces: filePlaces, filesOfPlaces: filesOfPlaces };
  }

  return Object.assign({ hex: hex }, carriedBytes(), hexdumps(), cutting(), moving(), filesOnPlaces());
})();

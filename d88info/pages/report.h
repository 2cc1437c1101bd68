// d88info --report DIR: a collection of containers as a folder that a
// browser opens from the disk, with nothing to fetch:
//   index.html   a row for every container and disk, which sorts, filters
//                and searches (report_index.js), from compact data in it;
//   c/N.html     the page of the N-th container (page.h), as --html writes
//                it for one, its style and scripts linked;
//   d88info.css, hexdump.js, map.js, index.js   the style and scripts the
//                pages share;
//   index.csv    a row for every disk (or for a container without one),
//                for a spreadsheet: UTF-8 with a byte-order mark, RFC 4180;
//   .d88info-report   the mark of a folder this writes, which --force alone
//                replaces.
// Each container is surveyed, its page written and let go before the next,
// and its rows of the index and the spreadsheet written as it goes, so that
// the memory a report takes does not grow with the collection. The folder is
// written under a name of its own beside DIR and takes DIR's name when whole.
#ifndef D88INFO_REPORT_H
#define D88INFO_REPORT_H

#include <string>
#include <vector>

// The name of the file that marks a report's folder, and its first line.
inline constexpr char kReportMark[] = ".d88info-report";
inline constexpr char kReportMarkLine[] = "d88info --report wrote this folder";

// Writes the report of containers into folder; with replace (--force), a
// report that folder already holds is replaced, and nothing else ever is.
// 0 when every container was read and the folder written whole; 1 when a
// container could not be read (said on standard error, and in its rows) or
// the folder could not be written (then nothing is left of it, and a report
// it replaced stays).
int write_report(const char* folder, bool replace, const std::vector<std::string>& containers);

#endif

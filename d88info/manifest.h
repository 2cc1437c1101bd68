// d88info -s: the manifest of what dirpull leaves in an empty folder, one line
// per file in the format and escaping of sha256sum, so that
//   dirpull CONTAINER [-d] [-f] && d88info CONTAINER -s [-d] [-f] | sha256sum -c
// checks every file that dirpull wrote.
#ifndef D88INFO_MANIFEST_H
#define D88INFO_MANIFEST_H

#include "d88_reader.h"
#include "run_plan.h"
#include "sink.h"

// Writes the manifest of the container that reader has open into out. False,
// after a complaint naming path, when the system's hash failed.
bool write_manifest(Sink& out, const char* path, D88Reader& reader, const PlanOptions& options);

#endif

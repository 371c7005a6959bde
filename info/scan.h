// A scan of many files for the disk the plan is for: the files a walk of
// folders gives; the run (extract/run.h, RunKeeps::kDigests) reads every
// image of each into a ScannedFile, and report/scan_lines.h says it.
#ifndef QUORLIN_INFO_SCAN_H_
#define QUORLIN_INFO_SCAN_H_

#include <cstdint>

#include "d88/d88_image.h"
#include "extract/scanned_file.h"

namespace quorlin {

/// Whether a file of a folder a scan walks is read: its name ends in .d88,
/// .d77, .d68, .d98, .88d, .d8u or .1dd, in any case.
bool ScansName(const char* name);

/// Called for each file a walk finds, in order, with 0; or for a folder
/// that could not be listed, with the system's error.
using ScanVisitor = void (*)(void* context, const char* path, quorlin::SystemError error);

/// Walks `path` for a scan: anything but a directory (followed if it is a
/// link) is handed to `visit` as it is, whatever its name; a directory is
/// walked, its entries in byte order of their names: the regular files
/// ScansName takes handed on, the directories walked in turn, links and
/// other entries skipped.
void WalkForScan(const char* path, ScanVisitor visit, void* context);

}  // namespace quorlin

#endif  // QUORLIN_INFO_SCAN_H_

// A scan of many files for the disk the plan is for: the files a walk of
// folders gives, and what the run (extract/run.h, RunKeeps::kDigests)
// found of every image of each, as facts; report/scan_lines.h says them.
#ifndef QUORLIN_EXTRACT_SCAN_H_
#define QUORLIN_EXTRACT_SCAN_H_

#include <cstdint>

#include "d88/d88_image.h"
#include "extract/salvage.h"
#include "extract/verdict.h"

namespace quorlin {

/// What a scan found of one image.
struct ScannedImage {
  RunVerdict verdict;
  bool showsOutputs = false;  ///< d88info shows its outputs (and a summary line)
  /// A read the system failed, said in place of the image's line: of its
  /// header, or of its records and data.
  enum class Failed : uint8_t { kNo, kHeader, kSectors };
  Failed failed = Failed::kNo;
  quorlin::SystemError error = 0;
};

/// What a scan found of one file.
struct ScannedFile {
  const char* path = nullptr;
  bool opened = false;
  quorlin::SystemError openError = 0;  ///< why it could not be opened
  int64_t size = 0;
  int32_t imageCount = 0;  ///< the images with a line: those the scan found, and one it
                           ///< could not read the header of
  ScannedImage images[quorlin::D88Image::kMaxImages + 1];
  bool readFailed = false;  ///< some read of the file failed: no image of it is cut
  int32_t tryImage = -1;    ///< the image with data for more outputs than image 0, or -1

  /// Whether quorlin, without --force, would cut image `index`.
  bool Cut(int32_t index) const {
    return !readFailed && images[index].failed == ScannedImage::Failed::kNo &&
           images[index].verdict.nothing == NothingWritten::kNo;
  }
};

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

#endif  // QUORLIN_EXTRACT_SCAN_H_

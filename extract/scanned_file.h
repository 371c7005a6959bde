// What a run that reads every image of a file (a scan's) found of each, as
// facts: its verdict, or the read that failed.
#ifndef QUORLIN_EXTRACT_SCANNED_FILE_H_
#define QUORLIN_EXTRACT_SCANNED_FILE_H_

#include <cstdint>

#include "d88/d88_image.h"
#include "extract/verdict.h"
#include "formats/dump.h"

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
  /// A dump of another format: what it was decoded from and how; null for
  /// a D88 file.
  const formats::DecodedDump* decoded = nullptr;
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

}  // namespace quorlin

#endif  // QUORLIN_EXTRACT_SCANNED_FILE_H_

// A scan of many files for the disk the plan is for: the files a walk of
// folders gives; the run (extract/run.h, RunKeeps::kDigests) reads every
// image of each into a ScannedFile, and report/scan_lines.h says it.
#ifndef QUORLIN_INFO_SCAN_H_
#define QUORLIN_INFO_SCAN_H_

#include <cstddef>
#include <cstdint>

#include "d88/d88_image.h"
#include "extract/growing.h"
#include "extract/scanned_file.h"
#include "platform/files.h"

namespace quorlin {

/// Whether a file of a folder a scan walks is read: its name ends in .d88,
/// .d77, .d68, .d98, .88d, .d8u, .1dd, .imd, .hfe, .scp, .2d or .2dd, in
/// any case. (A plain image named .img is read only when named.)
bool ScansName(const char* name);

/// Most folders a walk, and a reader of what it found, hold open at once,
/// however deep the folders go.
inline constexpr int32_t kMostOpenFolders = 32;

/// What walks for a scan found, in the order the scan says it.
struct ScanWalk {
  /// A folder a walk went into.
  struct WalkedFolder {
    int32_t parent;  ///< the folder it is in, or -1: named by the caller, its name its path
    size_t name;     ///< where its name starts in `names`
    quorlin::platform::FileIdentity identity;  ///< as the walk found it
  };
  /// A file to read, or a folder that could not be listed.
  struct Entry {
    size_t path;     ///< where its path starts in `paths`
    int32_t folder;  ///< the walked folder it is in, or -1: named by the caller, opened so
    size_t name;     ///< where its name starts in its path
    quorlin::platform::FileIdentity identity;  ///< a file's, as its folder's listing found it
    bool isFolder;                             ///< a folder that could not be listed
    quorlin::SystemError listError;            ///< and why
  };
  TextBuffer paths;  ///< the entries' paths, each with its zero
  TextBuffer names;  ///< the folders' names, each with its zero
  Growing<WalkedFolder> folders;
  Growing<Entry> entries;

  const char* Path(size_t i) const { return paths.Data() + entries[i].path; }
};

/// Walks `path` for a scan, adding what it finds to `walk`: anything but a
/// directory (followed if it is a link) is an entry as it is, whatever its
/// name; a directory is walked, its entries in byte order of their names:
/// the regular files ScansName takes added, the directories walked in turn
/// (at their place in that order), a folder that cannot be listed added as
/// such, links and other entries skipped. Below `path`, each folder is
/// opened through the one above it and never through a link, and must be
/// the folder its listing found: one swapped for a link or another folder
/// in the meantime is skipped as a link is, and no folder is walked twice.
/// Any depth: the walk uses no stack of the system's for it and holds at
/// most kMostOpenFolders folders open.
void WalkForScan(const char* path, ScanWalk* walk);

/// Where one reader of a walk's files keeps the folder of its last file
/// open, for the next file in the same folder.
class ScanFolders {
 public:
  ScanFolders() = default;
  ~ScanFolders() { Forget(); }
  ScanFolders(const ScanFolders&) = delete;
  ScanFolders& operator=(const ScanFolders&) = delete;

  /// Opens entry `i` of `walk`, a file, for reading: one named by the caller
  /// by its path; one a folder gave through its folder, reopened from the
  /// nearest one open (at most two at a time), each checked to be the one
  /// walked, and never through a link. platform::kEntryChanged in `*error`
  /// where it, or a folder on the way, is not what the walk found any more:
  /// such a file is skipped as a link is.
  quorlin::platform::File Open(const ScanWalk& walk, size_t i,
                               quorlin::platform::FileIdentity* identity, int64_t* size,
                               quorlin::SystemError* error);

  /// Closes the folder kept.
  void Forget();

 private:
  int32_t folder_ = -1;
  quorlin::platform::Folder open_ = quorlin::platform::kNoFolder;
  Growing<int32_t> chain_;
};

}  // namespace quorlin

#endif  // QUORLIN_INFO_SCAN_H_

#include "info/scan.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace quorlin {

bool ScansName(const char* name) {
  const size_t length = std::strlen(name);
  for (const char* ending : {".d88", ".d77", ".d68", ".d98", ".88d", ".d8u", ".1dd", ".imd", ".hfe",
                             ".scp", ".2d", ".2dd"}) {
    const size_t endingLength = std::strlen(ending);
    if (length < endingLength) continue;
    bool same = true;
    for (size_t i = 0; i < endingLength && same; ++i) {
      same = std::tolower(static_cast<unsigned char>(name[length - endingLength + i])) == ending[i];
    }
    if (same) return true;
  }
  return false;
}

namespace {

// Folders the walk's stack keeps open: room is left for the one it opens
// next and for the listing's own descriptor, or for two on the way to
// reopen one.
constexpr int32_t kMostHeld = kMostOpenFolders - 2;

// An entry of a folder on the walk's stack that the scan takes.
struct Kept {
  size_t name;  // where its name starts in the walk's `listedNames`
  bool folder;
  platform::FileIdentity identity;
};

// A folder on the walk's stack: listed, its kept entries taken one by one.
struct Frame {
  int32_t folder;         // in the walk's folders
  platform::Folder open;  // or kNoFolder, closed to keep the bound
  size_t pathLength;      // of the walk's path up to and with the separator
  size_t keptStart;       // its entries in the walk's `kept`
  size_t keptEnd;
  size_t next;
  size_t namesStart;  // their names in `listedNames`
};

// The folders a walk has gone into, by identity: none is walked twice.
class IdentitySet {
 public:
  // Adds `identity`; false where it was there already.
  bool Insert(const platform::FileIdentity& identity) {
    if ((count_ + 1) * 2 > slots_.Size()) Grow();
    const size_t mask = slots_.Size() - 1;
    for (size_t at = Hash(identity) & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (!slot.used) {
        slot = Slot{identity, true};
        ++count_;
        return true;
      }
      if (slot.identity == identity) return false;
    }
  }

 private:
  struct Slot {
    platform::FileIdentity identity;
    bool used;
  };
  static size_t Hash(const platform::FileIdentity& identity) {
    const uint64_t mixed =
        (identity.index ^ (identity.volume * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
    return static_cast<size_t>(mixed ^ (mixed >> 31));
  }
  void Grow() {
    Growing<Slot> old(static_cast<Growing<Slot>&&>(slots_));
    slots_.Resize(old.Size() > 0 ? old.Size() * 2 : 64);
    count_ = 0;
    for (const Slot& slot : old) {
      if (slot.used) Insert(slot.identity);
    }
  }
  Growing<Slot> slots_;
  size_t count_ = 0;
};

class Walker {
 public:
  explicit Walker(ScanWalk* walk) : walk_(walk) {}
  ~Walker() {
    for (Frame& frame : frames_) platform::CloseFolder(frame.open);
  }
  Walker(const Walker&) = delete;
  Walker& operator=(const Walker&) = delete;

  void Walk(const char* path) {
    platform::Folder open = platform::kNoFolder;
    platform::FileIdentity identity;
    const platform::Error error = platform::OpenFolder(path, &open, &identity);
    path_.Clear();
    AppendText(&path_, path);
    if (error != 0) {
      AddUnlisted(error);
      return;
    }
    visited_.Insert(identity);
    Enter(AddFolder(-1, path, identity), open);
    while (!frames_.Empty()) Step();
  }

 private:
  // Takes the next entry of the folder on top, or leaves it when it has
  // none left.
  void Step() {
    const size_t top = frames_.Size() - 1;
    Frame& frame = frames_[top];
    if (frame.next == frame.keptEnd) {
      Leave();
      return;
    }
    const Kept kept = kept_[frame.next++];
    const char* name = listedNames_.Data() + kept.name;
    path_.Resize(frame.pathLength);
    AppendText(&path_, name);
    if (!kept.folder) {
      AddFile(frame.folder, frame.pathLength, kept.identity);
      return;
    }
    // Reached again: a folder moved while walked, or a mount of one above.
    if (!visited_.Insert(kept.identity)) return;
    const int32_t parentFolder = frame.folder;
    platform::Error error = 0;
    const platform::Folder parent = OpenFrame(top, &error);
    platform::Folder open = platform::kNoFolder;
    if (parent != platform::kNoFolder) {
      error = platform::OpenFolderIn(parent, name, kept.identity, &open);
    }
    if (error == platform::kEntryChanged) return;  // a link now, or another folder
    if (error != 0) {
      AddUnlisted(error);
      return;
    }
    Enter(AddFolder(parentFolder, name, kept.identity), open);
  }

  // Lists `open`, the walk's folder `folder` named by the walk's path, and
  // puts it on top; a folder that cannot be listed is said and closed.
  void Enter(int32_t folder, platform::Folder open) {
    Frame frame;
    frame.folder = folder;
    frame.open = open;
    frame.keptStart = kept_.Size();
    frame.namesStart = listedNames_.Size();
    const platform::Error error = platform::ListFolder(open, KeepListed, this);
    if (error != 0) {
      kept_.Resize(frame.keptStart);
      listedNames_.Resize(frame.namesStart);
      platform::CloseFolder(open);
      AddUnlisted(error);
      return;
    }
    // What the listing said, looked at again without following it: the
    // identity each folder must have when opened, and each file.
    size_t end = frame.keptStart;
    for (size_t i = frame.keptStart; i < kept_.Size(); ++i) {
      Kept kept = kept_[i];
      platform::EntryKind kind;
      if (platform::InspectIn(open, listedNames_.Data() + kept.name, &kind, &kept.identity) != 0) {
        continue;  // gone since
      }
      if (kind !=
          (kept.folder ? platform::EntryKind::kDirectory : platform::EntryKind::kRegularFile)) {
        continue;
      }
      kept_[end++] = kept;
    }
    kept_.Resize(end);
    // Byte order of the names, files and folders together.
    const char* names = listedNames_.Data();
    std::sort(kept_.begin() + frame.keptStart, kept_.end(), [names](const Kept& a, const Kept& b) {
      return std::strcmp(names + a.name, names + b.name) < 0;
    });
    frame.keptEnd = end;
    frame.next = frame.keptStart;
    if (path_.Size() == 0 || path_[path_.Size() - 1] != '/') path_.Push('/');
    frame.pathLength = path_.Size();
    frames_.Push(frame);
    ++openCount_;
    KeepTheBound(frames_.Size() - 1);
  }

  static void KeepListed(void* context, const char* name, platform::EntryKind kind) {
    Walker& walker = *static_cast<Walker*>(context);
    const bool file = kind == platform::EntryKind::kRegularFile && ScansName(name);
    if (!file && kind != platform::EntryKind::kDirectory) return;
    walker.kept_.Push(Kept{walker.listedNames_.Size(), !file, platform::FileIdentity()});
    walker.listedNames_.Append(name, std::strlen(name) + 1);
  }

  // Takes the folder on top off the stack.
  void Leave() {
    const Frame frame = frames_[frames_.Size() - 1];
    if (frame.open != platform::kNoFolder) {
      platform::CloseFolder(frame.open);
      --openCount_;
    }
    kept_.Resize(frame.keptStart);
    listedNames_.Resize(frame.namesStart);
    frames_.Resize(frames_.Size() - 1);
  }

  // Closes the lowest folders open until the bound holds, never `keep`.
  void KeepTheBound(size_t keep) {
    for (size_t i = 0; openCount_ > kMostHeld && i < frames_.Size(); ++i) {
      if (i == keep || frames_[i].open == platform::kNoFolder) continue;
      platform::CloseFolder(frames_[i].open);
      frames_[i].open = platform::kNoFolder;
      --openCount_;
    }
  }

  // The folder of frame `index`, opened again where it was closed: from the
  // nearest one below it that is open (or by the path the caller named),
  // each on the way checked to be the folder walked.
  platform::Folder OpenFrame(size_t index, platform::Error* error) {
    if (frames_[index].open != platform::kNoFolder) return frames_[index].open;
    size_t from = index;
    while (from > 0 && frames_[from - 1].open == platform::kNoFolder) --from;
    platform::Folder at = platform::kNoFolder;
    if (from == 0) {
      const ScanWalk::WalkedFolder& root = walk_->folders[frames_[0].folder];
      platform::FileIdentity identity;
      *error = platform::OpenFolder(walk_->names.Data() + root.name, &at, &identity);
      if (*error != 0) return platform::kNoFolder;
      if (!(identity == root.identity)) {
        platform::CloseFolder(at);
        *error = platform::kEntryChanged;
        return platform::kNoFolder;
      }
    } else {
      at = frames_[from - 1].open;
    }
    for (size_t i = from == 0 ? 1 : from; i <= index; ++i) {
      const ScanWalk::WalkedFolder& folder = walk_->folders[frames_[i].folder];
      platform::Folder next = platform::kNoFolder;
      *error =
          platform::OpenFolderIn(at, walk_->names.Data() + folder.name, folder.identity, &next);
      if (i > from || from == 0) platform::CloseFolder(at);
      if (*error != 0) return platform::kNoFolder;
      at = next;
    }
    frames_[index].open = at;
    ++openCount_;
    KeepTheBound(index);
    return at;
  }

  int32_t AddFolder(int32_t parent, const char* name, const platform::FileIdentity& identity) {
    walk_->folders.Push(ScanWalk::WalkedFolder{parent, walk_->names.Size(), identity});
    walk_->names.Append(name, std::strlen(name) + 1);
    return static_cast<int32_t>(walk_->folders.Size() - 1);
  }

  // The walk's path as a file of `folder`, its name from `nameAt`.
  void AddFile(int32_t folder, size_t nameAt, const platform::FileIdentity& identity) {
    walk_->entries.Push(ScanWalk::Entry{walk_->paths.Size(), folder, nameAt, identity, false, 0});
    walk_->paths.Append(path_.Data(), path_.Size());
    walk_->paths.Push('\0');
  }

  // The walk's path as a folder that could not be listed.
  void AddUnlisted(platform::Error error) {
    walk_->entries.Push(
        ScanWalk::Entry{walk_->paths.Size(), -1, 0, platform::FileIdentity(), true, error});
    walk_->paths.Append(path_.Data(), path_.Size());
    walk_->paths.Push('\0');
  }

  ScanWalk* walk_;
  Growing<Frame> frames_;
  Growing<Kept> kept_;
  TextBuffer listedNames_;
  TextBuffer path_;
  IdentitySet visited_;
  int32_t openCount_ = 0;
};

}  // namespace

void WalkForScan(const char* path, ScanWalk* walk) {
  if (platform::IsDirectory(path)) {
    Walker(walk).Walk(path);
    return;
  }
  walk->entries.Push(
      ScanWalk::Entry{walk->paths.Size(), -1, 0, platform::FileIdentity(), false, 0});
  walk->paths.Append(path, std::strlen(path) + 1);
}

void ScanFolders::Forget() {
  platform::CloseFolder(open_);
  open_ = platform::kNoFolder;
  folder_ = -1;
}

platform::File ScanFolders::Open(const ScanWalk& walk, size_t i, platform::FileIdentity* identity,
                                 int64_t* size, SystemError* error) {
  const ScanWalk::Entry& entry = walk.entries[i];
  const char* path = walk.Path(i);
  if (entry.folder < 0) return platform::OpenForReading(path, identity, size, error);
  if (folder_ != entry.folder) {
    // The folders from the file's up to the first one open or named.
    chain_.Clear();
    for (int32_t at = entry.folder; at != folder_ && at >= 0; at = walk.folders[at].parent) {
      chain_.Push(at);
    }
    const bool fromKept = chain_.Size() > 0 &&
                          walk.folders[chain_[chain_.Size() - 1]].parent == folder_ && folder_ >= 0;
    platform::Folder at = platform::kNoFolder;
    size_t step = chain_.Size();
    if (fromKept) {
      at = open_;
    } else {
      Forget();
      const ScanWalk::WalkedFolder& root = walk.folders[chain_[--step]];
      platform::FileIdentity found;
      *error = platform::OpenFolder(walk.names.Data() + root.name, &at, &found);
      if (*error == 0 && !(found == root.identity)) {
        platform::CloseFolder(at);
        *error = platform::kEntryChanged;
      }
      if (*error != 0) return platform::kNoFile;
    }
    open_ = platform::kNoFolder;
    folder_ = -1;
    while (step > 0) {
      const ScanWalk::WalkedFolder& folder = walk.folders[chain_[--step]];
      platform::Folder next = platform::kNoFolder;
      *error = platform::OpenFolderIn(at, walk.names.Data() + folder.name, folder.identity, &next);
      platform::CloseFolder(at);
      if (*error != 0) return platform::kNoFile;
      at = next;
    }
    open_ = at;
    folder_ = entry.folder;
  }
  return platform::OpenForReadingIn(open_, path + entry.name, entry.identity, identity, size,
                                    error);
}

}  // namespace quorlin

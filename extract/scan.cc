#include "extract/scan.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "extract/disk_report.h"
#include "extract/growing.h"
#include "platform/files.h"

namespace quorlin {

void ScanOneFile(quorlin::D88Image& reader, const char* path, ScanRoom* room, ScannedFile* file) {
  // Only what this file's images use is reset: the room for 65 images is
  // not cleared for each of thousands of files.
  file->path = path;
  file->opened = false;
  file->openError = 0;
  file->size = 0;
  file->imageCount = 0;
  file->readFailed = false;
  file->tryImage = -1;
  file->opened = reader.Open(path);
  if (!file->opened) {
    file->openError = reader.OpenError();
    return;
  }
  file->size = reader.FileSize();
  const int32_t found = reader.ImageCount();
  int32_t counts[quorlin::D88Image::kMaxImages] = {};
  for (int32_t index = 0; index < found; ++index) {
    ScannedImage& image = file->images[index];
    image = ScannedImage();
    reader.ClearReadError();
    ImageChoice choice;
    choice.imageCount = found;
    choice.image = index;
    choice.selected = reader.Select(index);
    if (!choice.selected) {
      // Read in full by the scan of the file, it cannot be read again.
      image.failed = ScannedImage::Failed::kHeader;
      image.error = reader.ReadError();
      file->readFailed = true;
      continue;
    }
    // The plan laid out once a room, every image read on it.
    if (room->laidOut) {
      SalvagePlanAgain(reader, nullptr, &room->salvage, room->salvage.slots);
      SumUpOutputs(&room->salvage);
    } else {
      // A scan decides from what it reads: no byte of it is kept.
      room->salvage.keepsBytes = false;
      SalvagePlan(reader, nullptr, &room->salvage);
      room->laidOut = true;
    }
    image.verdict = DecideRun(choice, &room->salvage);
    image.showsOutputs = ShowsOutputs(image.verdict);
    counts[index] = image.verdict.completeWithData;
    if (room->salvage.readError != 0) {
      image.failed = ScannedImage::Failed::kSectors;
      image.error = room->salvage.readError;
      file->readFailed = true;
    }
  }
  file->imageCount = found;
  if (reader.UnreadHeader() >= 0) {
    // The images of the file end at a header the scan could not read.
    ScannedImage& image = file->images[found];
    image = ScannedImage();
    image.failed = ScannedImage::Failed::kHeader;
    image.error = reader.HeaderError();
    file->imageCount = found + 1;
    file->readFailed = true;
  }
  if (found > 1 && SomeOutputLacksData(file->images[0].verdict)) {
    file->tryImage = ImageWithMoreData(counts, found, 0);
  }
  reader.Close();
}

bool ScansName(const char* name) {
  const size_t length = std::strlen(name);
  if (length < 4) return false;
  char tail[5] = {};
  for (size_t i = 0; i < 4; ++i) {
    // The cast matters because tolower is undefined for negative values other than EOF, which a
    // plain char above 0x7F can be. "GAME.D88" gives ".d88".
    tail[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[length - 4 + i])));
  }
  for (const char* ending : {".d88", ".d77", ".d68", ".d98", ".88d", ".d8u", ".1dd"}) {
    if (std::strcmp(tail, ending) == 0) return true;
  }
  return false;
}

namespace {

// A folder's entries a scan takes, their names one after another in
// `names`, each with its zero.
struct Entry {
  size_t name;  // where its name starts in `names`
  bool folder;
};
struct Listed {
  TextBuffer names;
  Growing<Entry> entries;
};

void KeepEntry(void* context, const char* name, quorlin::platform::EntryKind kind) {
  Listed& listed = *static_cast<Listed*>(context);
  const bool file = kind == quorlin::platform::EntryKind::kRegularFile && ScansName(name);
  if (!file && kind != quorlin::platform::EntryKind::kDirectory) return;
  listed.entries.Push(Entry{listed.names.Size(), !file});
  listed.names.Append(name, std::strlen(name) + 1);
}

void WalkFolder(const char* folder, ScanVisitor visit, void* context) {
  Listed listed;
  const quorlin::platform::Error error =
      quorlin::platform::ListDirectory(folder, KeepEntry, &listed);
  if (error != 0) {
    visit(context, folder, error);
    return;
  }
  // Byte order of the names, files and folders together.
  const char* names = listed.names.Data();
  std::sort(listed.entries.begin(), listed.entries.end(), [names](const Entry& a, const Entry& b) {
    return std::strcmp(names + a.name, names + b.name) < 0;
  });
  const size_t length = std::strlen(folder);
  TextBuffer path;
  path.Append(folder, length);
  if (length > 0 && folder[length - 1] != '/') path.Push('/');
  const size_t prefix = path.Size();
  for (const Entry& entry : listed.entries) {
    path.Resize(prefix);
    path.Append(names + entry.name, std::strlen(names + entry.name) + 1);
    if (entry.folder) {
      WalkFolder(path.Data(), visit, context);
    } else {
      visit(context, path.Data(), 0);
    }
  }
}

}  // namespace

// A path that is not a directory goes to the visitor whatever its ending, since ScansName filters
// only what folders list.
void WalkForScan(const char* path, ScanVisitor visit, void* context) {
  if (quorlin::platform::IsDirectory(path)) {
    WalkFolder(path, visit, context);
  } else {
    visit(context, path, 0);
  }
}

}  // namespace quorlin

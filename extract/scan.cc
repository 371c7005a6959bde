#include "extract/scan.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "extract/disk_report.h"
#include "platform/files.h"

namespace quorlin {

void ScanOneFile(quorlin::D88Image& reader, const char* path, ScanRoom* room, ScannedFile* file) {
  *file = ScannedFile();
  file->path = path;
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
      SalvagePlanAgain(reader, room->area, &room->salvage, room->salvage.slots);
      SumUpOutputs(&room->salvage);
    } else {
      SalvagePlan(reader, room->area, &room->salvage);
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
    tail[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[length - 4 + i])));
  }
  for (const char* ending : {".d88", ".d77", ".d68", ".d98", ".88d", ".d8u", ".1dd"}) {
    if (std::strcmp(tail, ending) == 0) return true;
  }
  return false;
}

namespace {

struct Listed {
  std::vector<std::string> files;
  std::vector<std::string> folders;
};

void KeepEntry(void* context, const char* name, quorlin::platform::EntryKind kind) {
  Listed& listed = *static_cast<Listed*>(context);
  if (kind == quorlin::platform::EntryKind::kRegularFile && ScansName(name)) {
    listed.files.emplace_back(name);
    listed.folders.emplace_back();  // a file: walked in its place, below
  } else if (kind == quorlin::platform::EntryKind::kDirectory) {
    listed.files.emplace_back();
    listed.folders.emplace_back(name);
  }
}

void WalkFolder(const std::string& folder, ScanVisitor visit, void* context) {
  Listed listed;
  const quorlin::platform::Error error =
      quorlin::platform::ListDirectory(folder.c_str(), KeepEntry, &listed);
  if (error != 0) {
    visit(context, folder.c_str(), error);
    return;
  }
  // Byte order of the names, files and folders together.
  std::vector<size_t> order(listed.files.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto nameOf = [&](size_t i) -> const std::string& {
    return listed.files[i].empty() ? listed.folders[i] : listed.files[i];
  };
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return std::strcmp(nameOf(a).c_str(), nameOf(b).c_str()) < 0;
  });
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (size_t i : order) {
    const std::string path = prefix + nameOf(i);
    if (listed.files[i].empty()) {
      WalkFolder(path, visit, context);
    } else {
      visit(context, path.c_str(), 0);
    }
  }
}

}  // namespace

void WalkForScan(const char* path, ScanVisitor visit, void* context) {
  if (quorlin::platform::IsDirectory(path)) {
    WalkFolder(path, visit, context);
  } else {
    visit(context, path, 0);
  }
}

}  // namespace quorlin

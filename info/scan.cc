#include "info/scan.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "extract/growing.h"
#include "platform/files.h"

namespace quorlin {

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

void WalkForScan(const char* path, ScanVisitor visit, void* context) {
  if (quorlin::platform::IsDirectory(path)) {
    WalkFolder(path, visit, context);
  } else {
    visit(context, path, 0);
  }
}

}  // namespace quorlin

// The platform layer in a browser page: there is no file system of the
// user's to read or write, only the file the user picked, in memory, and
// outputs that the page hands back as downloads.
#include <emscripten.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/files_web.h"
#include "platform/system_read.h"

namespace quorlin::platform {

namespace {

constexpr File kPickedFile = 1;

const char* pickedName = nullptr;
const uint8_t* pickedData = nullptr;
int64_t pickedSize = 0;

// The outputs committed so far, and the one being written.
struct KeptFile {
  char name[16] = {};
  uint8_t* data = nullptr;
  int32_t size = 0;
};
constexpr int32_t kMaxKept = 32;
KeptFile kept[kMaxKept];
int32_t keptCount = 0;
KeptFile pending;

KeptFile* Find(const char* name) {
  for (int32_t i = 0; i < keptCount; ++i) {
    if (std::strcmp(kept[i].name, name) == 0) return &kept[i];
  }
  return nullptr;
}

}  // namespace

const Error kReadFault = EIO;

void ProvideFile(const char* name, const uint8_t* data, int64_t size) {
  pickedName = name;
  pickedData = data;
  pickedSize = size;
  for (int32_t i = 0; i < keptCount; ++i) std::free(kept[i].data);
  keptCount = 0;
}

const uint8_t* KeptOutput(const char* name, int32_t* size) {
  const KeptFile* file = Find(name);
  *size = file != nullptr ? file->size : 0;
  return file != nullptr ? file->data : nullptr;
}

int64_t SystemRead(File file, int64_t offset, uint8_t* dest, int64_t size, Error* error) {
  if (file != kPickedFile || offset < 0) {
    *error = EBADF;
    return -1;
  }
  if (offset >= pickedSize) return 0;
  const int64_t available = pickedSize - offset;
  const int64_t got = available < size ? available : size;
  std::memcpy(dest, pickedData + offset, static_cast<size_t>(got));
  return got;
}

const char* ErrorText(Error error) {
  if (const char* refusal = NotRegularText(error)) return refusal;
  return std::strerror(error != 0 ? error : EIO);
}

File OpenForReading(const char* path, FileIdentity* identity, int64_t* size, Error* error) {
  if (pickedName == nullptr || std::strcmp(path, pickedName) != 0) {
    *error = ENOENT;
    return kNoFile;
  }
  *identity = FileIdentity{0, 1};
  *size = pickedSize;
  return kPickedFile;
}

void Close(File) {}

int32_t ProcessorCount() { return 1; }

void RunInThreads(int32_t count, void (*work)(void* context, int32_t k), void* context) {
  for (int32_t k = 0; k < count; ++k) work(context, k);
}

bool IsDirectory(const char*) { return false; }

bool StandardErrorRedraws() { return false; }

int64_t MonotonicMilliseconds() { return 0; }

Error ListDirectory(const char*, DirectoryVisitor, void*) { return ENOTDIR; }

Error IdentifyFile(const char* path, FileIdentity* identity) {
  if (pickedName == nullptr || std::strcmp(path, pickedName) != 0) return ENOENT;
  *identity = FileIdentity{0, 1};
  return 0;
}

Error SetOutputDirectory(const char* path) { return path == nullptr ? 0 : ENOTDIR; }

Error Inspect(const char* name, EntryKind* kind, FileIdentity* identity, FileOwnership* ownership,
              int64_t* size) {
  (void)ownership;
  const KeptFile* file = Find(name);
  *kind = file != nullptr ? EntryKind::kRegularFile : EntryKind::kAbsent;
  if (file != nullptr) *identity = FileIdentity{0, static_cast<uint64_t>(2 + (file - kept))};
  if (file != nullptr && size != nullptr) *size = file->size;
  return 0;
}

Error CheckWritable(const char*) { return 0; }

Error ReadExisting(const char* name, uint8_t* dest, int32_t size, int32_t* got) {
  *got = 0;
  const KeptFile* file = Find(name);
  if (file == nullptr) return ENOENT;
  *got = file->size < size ? file->size : size;
  if (*got > 0) std::memcpy(dest, file->data, static_cast<size_t>(*got));
  return 0;
}

Error BeginOutput(const char* name, const FileOwnership*, PendingOutput* output) {
  if (std::strlen(name) >= sizeof pending.name) return ENAMETOOLONG;
  std::free(pending.data);
  pending = KeptFile();
  std::strcpy(pending.name, name);
  std::strcpy(output->temporaryName, name);
  output->file = 2;
  return 0;
}

Error WriteAll(File file, const uint8_t* data, int32_t size) {
  if (file != 2 || size < 0) return EBADF;
  uint8_t* grown =
      static_cast<uint8_t*>(std::realloc(pending.data, static_cast<size_t>(pending.size + size)));
  if (grown == nullptr && pending.size + size > 0) return ENOMEM;
  pending.data = grown;
  if (size > 0) std::memcpy(pending.data + pending.size, data, static_cast<size_t>(size));
  pending.size += size;
  return 0;
}

Error CommitOutput(PendingOutput* output, const char* name) {
  output->file = kNoFile;
  KeptFile* file = Find(name);
  if (file == nullptr) {
    if (keptCount == kMaxKept) return ENOSPC;
    file = &kept[keptCount++];
  } else {
    std::free(file->data);
  }
  *file = pending;
  std::strcpy(file->name, name);
  pending = KeptFile();
  return 0;
}

void AbandonOutput(PendingOutput* output) {
  output->file = kNoFile;
  std::free(pending.data);
  pending = KeptFile();
}

bool StandardOutputTakesColour() { return false; }

bool EnvironmentTakesUtf8() { return true; }

bool TerminalTakesOnlyAscii(std::FILE*) { return false; }

bool TextIsConverted() { return false; }

bool UserAsksForJapanese() { return false; }

const char* LocalErrorText(Error error) { return ErrorText(error); }

// The browser's own decoder, the one the page would use.
EM_JS(int, DecodeShiftJisInBrowser, (const char* bytes, int length, char* utf8, int capacity), {
  try {
    const text =
        new TextDecoder("shift_jis", {fatal : true}).decode(HEAPU8.slice(bytes, bytes + length));
    if (lengthBytesUTF8(text) + 1 > capacity) return 0;
    stringToUTF8(text, utf8, capacity);
    return 1;
  } catch (error) {
    return 0;
  }
});

bool DecodeCp932(const char* bytes, size_t length, char* utf8, size_t capacity) {
  if (capacity == 0) return false;
  utf8[0] = '\0';
  if (DecodeShiftJisInBrowser(bytes, static_cast<int>(length), utf8, static_cast<int>(capacity))) {
    return true;
  }
  utf8[0] = '\0';
  return false;
}

void WriteText(std::FILE* stream, const char* bytes, size_t length) {
  std::fwrite(bytes, 1, length, stream);
}

int RunWithUtf8Arguments(int (*entry)(int, char**), int argc, char** argv) {
  return entry(argc, argv);
}

bool PrepareProcess() { return true; }

void IgnoreBrokenPipe() {}

}  // namespace quorlin::platform

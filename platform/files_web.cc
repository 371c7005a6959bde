// The platform layer in a browser page: there is no file system of the
// user's to read or write. The page reads the files picked from memory and
// takes its outputs from the run; what is left here is text and the
// answers of a system without files.
#include <emscripten.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/system_read.h"

namespace quorlin::platform {

const Error kReadFault = EIO;

int64_t SystemRead(File, int64_t, uint8_t*, int64_t, Error* error) {
  *error = EBADF;
  return -1;
}

const char* ErrorText(Error error) {
  if (const char* refusal = NotRegularText(error)) return refusal;
  return std::strerror(error != 0 ? error : EIO);
}

// The page reads the files picked from memory (D88Image::OpenBytes): no
// name leads to a file here.
File OpenForReading(const char*, FileIdentity*, int64_t*, Error* error) {
  *error = ENOENT;
  return kNoFile;
}

void Close(File) {}

int32_t ProcessorCount() { return 1; }

void RunInThreads(int32_t count, void (*work)(void* context, int32_t k), void* context) {
  // Runs on the calling thread in order of k, so the work for one k must not wait for a later one.
  for (int32_t k = 0; k < count; ++k) work(context, k);
}

bool IsDirectory(const char*) { return false; }

bool StandardErrorRedraws() { return false; }

int64_t MonotonicMilliseconds() { return 0; }

Error OpenFolder(const char*, Folder*, FileIdentity*) { return ENOTDIR; }

Error ListOutputDirectory(DirectoryVisitor, void*) { return 0; }

bool ProcessRuns(unsigned long) { return true; }

Error OpenFolderIn(Folder, const char*, const FileIdentity&, Folder*) { return ENOTDIR; }

void CloseFolder(Folder) {}

Error ListFolder(Folder, DirectoryVisitor, void*) { return ENOTDIR; }

Error InspectIn(Folder, const char*, EntryKind*, FileIdentity*) { return ENOENT; }

File OpenForReadingIn(Folder, const char*, const FileIdentity&, FileIdentity*, int64_t*,
                      Error* error) {
  *error = ENOENT;
  return kNoFile;
}

Error IdentifyFile(const char*, FileIdentity*) { return ENOENT; }

Error SetOutputDirectory(const char* path) { return path == nullptr ? 0 : ENOTDIR; }

bool StandardOutputTakesColour() { return false; }

bool EnvironmentTakesUtf8() { return true; }

bool TerminalTakesOnlyAscii(std::FILE*) { return false; }

bool TextIsConverted() { return false; }

bool UserAsksForJapanese() { return false; }

const char* LocalErrorText(Error error) { return ErrorText(error); }

// The browser's own decoder, the one the page would use.
EM_JS(int, DecodeShiftJisInBrowser, (const char* bytes, int length, char* utf8, int capacity), {
  try {
    // With `fatal`, a malformed sequence throws and ends as 0; otherwise the decoder would put
    // replacement characters in its place.
    const text =
        new TextDecoder("shift_jis", {fatal : true}).decode(HEAPU8.slice(bytes, bytes + length));
    // Counts the ending null too. stringToUTF8 would cut a text that is too long, so it is refused
    // whole.
    if (lengthBytesUTF8(text) + 1 > capacity) return 0;
    stringToUTF8(text, utf8, capacity);
    return 1;
  } catch (error) {
    return 0;
  }
});

// On failure `utf8` is left an empty string, except with capacity 0, where there is no room for
// even the null.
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

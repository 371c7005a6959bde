// The platform layer on Windows: wide-character file APIs, with every name
// taken and given as UTF-8.
#include "platform/files.h"
#include "platform/system_read.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace quorlin::platform {

namespace {

// ERROR_DIRECTORY_NOT_SUPPORTED, which MinGW's headers lack.
constexpr DWORD kDirectoryNotSupported = 336;

// Longest name handled, in UTF-16 units; longer ones fail to convert.
constexpr int kMaxWideName = 32768;

// `name` in UTF-16, in `wide`; false when it is no UTF-8 or too long.
bool Widen(const char* name, wchar_t* wide, int size) {
  // The length of -1 makes the conversion include the terminator, so `wide` comes back as a
  // finished string. `size` counts UTF-16 units, not bytes, and a result of 0 covers both invalid
  // UTF-8 and a name that does not fit.
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide, size) > 0;
}

// Where the outputs go, as a prefix of their names: empty for the current
// directory, else the directory and a separator.
char* outputPrefix = nullptr;

// A wide name for one call, on the heap: names can be long. An output's
// name is taken in the output directory.
class WideName {
 public:
  enum Where { kAsGiven, kOutput };
  // The prefix and name are joined in UTF-8 first and converted once, so the length limit applies
  // to the whole. With prefix "out\" and name "a.txt", the joined buffer takes 4 + 5 + 1 = 10
  // bytes. A caller passes `kOutput` for names that belong in the output directory; the default
  // leaves the name untouched.
  explicit WideName(const char* name, Where where = kAsGiven) : text_(new wchar_t[kMaxWideName]) {
    if (where == kOutput && outputPrefix != nullptr) {
      const size_t length = std::strlen(outputPrefix) + std::strlen(name) + 1;
      char* joined = new char[length];
      std::snprintf(joined, length, "%s%s", outputPrefix, name);
      valid_ = Widen(joined, text_, kMaxWideName);
      delete[] joined;
    } else {
      valid_ = Widen(name, text_, kMaxWideName);
    }
  }
  ~WideName() { delete[] text_; }
  // A copy would leave two destructors freeing the same buffer.
  WideName(const WideName&) = delete;
  WideName& operator=(const WideName&) = delete;
  // Must be checked before `get()`: after a failed conversion the buffer holds no usable name.
  bool valid() const { return valid_; }
  const wchar_t* get() const { return text_; }

 private:
  wchar_t* text_;
  bool valid_ = false;
};

HANDLE AsHandle(File file) { return reinterpret_cast<HANDLE>(file); }
// No mapping between INVALID_HANDLE_VALUE and `kNoFile` happens here, so callers test the handle
// before converting it.
File AsFile(HANDLE handle) { return reinterpret_cast<File>(handle); }

// Call this straight after the failing API, since a later call such as CloseHandle may replace the
// thread's error code. Zero means success to callers of this layer, so a failure that left no code
// is turned into ERROR_GEN_FAILURE.
Error LastError() {
  const DWORD error = GetLastError();
  return static_cast<Error>(error != 0 ? error : ERROR_GEN_FAILURE);
}

// Volume serial and file index together tell files apart, so two hard links to one file compare
// equal. The cast must come before the shift, because a DWORD is too narrow to shift by 32: high 1
// and low 2 give 0x100000002.
FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  FileIdentity identity;
  identity.volume = info.dwVolumeSerialNumber;
  identity.index = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  return identity;
}

// The temporary file an interrupting console event removes. The name is
// written only while `pendingSet` is 0, and read by the handler only while
// it is 1.
wchar_t pendingName[kMaxWideName];
volatile LONG pendingSet = 0;

// Windows runs a console handler on a thread of its own, while the main thread may be inside
// BeginOutput or CommitOutput. That is why `pendingSet` is changed with interlocked calls.
BOOL WINAPI RemovePendingAndEnd(DWORD event) {
  // FALSE hands the other events, such as logoff and shutdown, on to the next handler.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  if (InterlockedCompareExchange(&pendingSet, 0, 1) == 1) DeleteFileW(pendingName);
  // What the process would have ended with without a handler.
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace

const Error kReadFault = ERROR_READ_FAULT;

// Reads at an explicit offset rather than at a current file position, so callers need no seek
// beforehand. Returns the bytes read, 0 at the end of the file, or -1 with `*error` set; `*error`
// is left alone otherwise.
int64_t SystemRead(File file, int64_t offset, uint8_t* dest, int64_t size, Error* error) {
  OVERLAPPED at = {};
  // The 64-bit offset travels in two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  // ReadFile takes a 32-bit count, so one call asks for at most 1 GiB. A request for 3 GiB
  // therefore returns at most 1 GiB, and the caller has to continue from there.
  const DWORD wanted = static_cast<DWORD>(size < (1 << 30) ? size : (1 << 30));
  DWORD got = 0;
  if (!ReadFile(AsHandle(file), dest, wanted, &got, &at)) {
    // With an offset given, a read that starts at or past the end fails with this code instead of
    // succeeding with zero bytes. Both cases are reported as 0.
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    *error = LastError();
    return -1;
  }
  return got;
}

const char* ErrorText(Error error) {
  if (const char* refusal = NotRegularText(error)) return refusal;
  // The result can point into this one buffer, so a later call overwrites it. Use or copy the text
  // before asking for another.
  static char text[1024];
  wchar_t wide[512];
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, static_cast<DWORD>(error != 0 ? error : kReadFault),
                                      0, wide, sizeof wide / sizeof wide[0], nullptr);
  // FormatMessageW returns a length without the terminator; adding 1 converts the terminator too,
  // which the strlen below depends on.
  if (length == 0 || WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length) + 1, text,
                                         sizeof text, nullptr, nullptr) == 0) {
    // Not every system has a text for every code this layer reports.
    if (static_cast<DWORD>(error) == kDirectoryNotSupported) {
      return "An operation is not supported on a directory";
    }
    std::snprintf(text, sizeof text, "error %lu", static_cast<unsigned long>(error));
    return text;
  }
  // The system's texts end in a full stop and a line break; a message goes on.
  size_t end = std::strlen(text);
  // Strips from the end until something else appears: "Access is denied.\r\n" becomes "Access is
  // denied". The test on `end` stops the loop for a text made up of nothing but these characters.
  while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n' || text[end - 1] == ' ' ||
                     text[end - 1] == '.')) {
    --end;
  }
  text[end] = '\0';
  return text;
}

// The system's texts already come in the user's language.
const char* LocalErrorText(Error error) { return ErrorText(error); }

// Opens first and asks questions of the handle afterwards, so the type, identity and size all
// describe the very file that will be read. `*identity` and `*size` are set only on success; on
// failure `*error` is set and `kNoFile` returned.
File OpenForReading(const char* path, FileIdentity* identity, int64_t* size, Error* error) {
  const WideName name(path);
  if (!name.valid()) {
    *error = ERROR_INVALID_NAME;
    return kNoFile;
  }
  // Backup semantics lets a directory open, so that it can be told apart.
  const HANDLE file =
      CreateFileW(name.get(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = LastError();
    return kNoFile;
  }
  BY_HANDLE_FILE_INFORMATION info;
  const DWORD type = GetFileType(file);
  // Checked before asking for file information, which pipes and character devices cannot sensibly
  // answer. Each kind gets its own code so that ErrorText can pass it to NotRegularText first.
  if (type != FILE_TYPE_DISK) {
    *error = type == FILE_TYPE_PIPE   ? kNotRegularPipe
             : type == FILE_TYPE_CHAR ? kNotRegularCharacter  // the console, NUL, a port
                                      : kNotRegularOther;
  } else if (!GetFileInformationByHandle(file, &info)) {
    *error = LastError();
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    *error = kDirectoryNotSupported;
  } else {
    *identity = IdentityOf(info);
    *size =
        static_cast<int64_t>(static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
    return AsFile(file);
  }
  // Every refusal after a successful open ends here; the accepted file has already returned with
  // its handle still open.
  CloseHandle(file);
  return kNoFile;
}

void Close(File file) {
  // Accepting `kNoFile` lets AbandonOutput call this even when CommitOutput has already taken the
  // handle out of the output.
  if (file != kNoFile) CloseHandle(AsHandle(file));
}

int32_t ProcessorCount() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const DWORD count = info.dwNumberOfProcessors;
  // The result stays between 1 and 256, the same upper limit as the thread table in RunInThreads.
  return count > 0 ? static_cast<int32_t>(count > 256 ? 256 : count) : 1;
}

namespace {

// The arguments of one call of `work`, packed because CreateThread passes a single pointer.
struct ThreadWork {
  void (*work)(void* context, int32_t k);
  void* context;
  int32_t k;
};

DWORD WINAPI RunThreadWork(void* argument) {
  const ThreadWork& work = *static_cast<const ThreadWork*>(argument);
  work.work(work.context, work.k);
  return 0;
}

}  // namespace

// Runs `work` once for each k from 0 up to the count, with a count above 256 cut to 256, and
// returns when all calls are done. The calling thread takes k = 0 itself, so a count of 4 starts
// three threads. `work` must tolerate running at the same time as itself on the shared `context`.
void RunInThreads(int32_t count, void (*work)(void* context, int32_t k), void* context) {
  constexpr int32_t kMostThreads = 256;
  HANDLE threads[kMostThreads] = {};
  // The threads hold pointers into this array, so it must outlive them; the waits at the end
  // guarantee that.
  ThreadWork works[kMostThreads];
  if (count > kMostThreads) count = kMostThreads;
  for (int32_t k = 1; k < count; ++k) {
    works[k] = ThreadWork{work, context, k};
    threads[k] = CreateThread(nullptr, 0, RunThreadWork, &works[k], 0, nullptr);
  }
  if (count > 0) work(context, 0);
  // A thread that could not be created costs only speed: its share runs here, so no k is skipped.
  for (int32_t k = 1; k < count; ++k) {
    if (threads[k] != nullptr) {
      WaitForSingleObject(threads[k], INFINITE);
      CloseHandle(threads[k]);
    } else {
      work(context, k);  // no thread for it: it runs here
    }
  }
}

bool IsDirectory(const char* path) {
  const WideName name(path);
  if (!name.valid()) return false;
  const DWORD attributes = GetFileAttributesW(name.get());
  // The failure value has all bits set, the directory bit among them, so it must be ruled out
  // first or a missing path would count as a directory.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace {

// An open folder: a handle that keeps it, and its full name with the
// prefix that lifts the length limit, to which its entries' names are
// joined.
struct OpenedFolder {
  // Owned by this struct's user: CloseFolder closes the handle and frees the struct together.
  HANDLE handle;
  std::wstring path;
};

OpenedFolder* AsOpenedFolder(Folder folder) { return reinterpret_cast<OpenedFolder*>(folder); }

// The full name of the entry `name` of `folder`; false when `name` is no
// UTF-8.
bool EntryPath(Folder folder, const char* name, std::wstring* path) {
  // With no buffer given, this returns the units needed, terminator included. For "a.txt" that is
  // 6: the path grows by 6, receives the name and its terminator, and then loses the terminator
  // again.
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0);
  if (length <= 0) return false;
  *path = AsOpenedFolder(folder)->path;
  // A stored path may already end in a separator, as a drive root does.
  if (path->back() != L'\\') path->push_back(L'\\');
  const size_t at = path->size();
  path->resize(at + static_cast<size_t>(length));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, &(*path)[at], length);
  path->resize(path->size() - 1);  // its terminator
  return true;
}

// Opens `path` with `access`, never through a reparse point (a link or a
// junction), and looks at what it is.
HANDLE OpenEntry(const std::wstring& path, DWORD access, BY_HANDLE_FILE_INFORMATION* info,
                 Error* error) {
  // Backup semantics is needed to open directories, and the reparse flag makes the open stop at a
  // link instead of going to its target. Callers then see the link itself in `info` and can refuse
  // it.
  const HANDLE handle = CreateFileW(
      path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = LastError();
    return INVALID_HANDLE_VALUE;
  }
  // A non-disk object is reported as `kEntryChanged`; InspectIn relies on this being that code's
  // sole source here and turns it into `EntryKind::kOther`.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    *error = kEntryChanged;
  } else if (!GetFileInformationByHandle(handle, info)) {
    *error = LastError();
  } else {
    *error = 0;
    return handle;
  }
  CloseHandle(handle);
  return INVALID_HANDLE_VALUE;
}

EntryKind KindOf(DWORD attributes) {
  // The link test has to come first: a junction or a link to a directory carries both attributes
  // and would otherwise be entered as a plain directory.
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryKind::kLink
         : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? EntryKind::kDirectory
                                                     : EntryKind::kRegularFile;
}

}  // namespace

// Turns the name into a full path, since the long-path prefix added below switches off the
// resolving of relative names and "..". On success the caller owns `*folder` and releases it with
// CloseFolder; on failure neither output is written.
Error OpenFolder(const char* path, Folder* folder, FileIdentity* identity) {
  const WideName name(path);
  if (!name.valid()) return ERROR_INVALID_NAME;
  const DWORD needed = GetFullPathNameW(name.get(), 0, nullptr, nullptr);
  if (needed == 0) return LastError();
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(name.get(), needed, &full[0], nullptr);
  // The first call counted the terminator and this one does not, so success is always below
  // `needed`. An equal or larger result means the name no longer fits, for example because the
  // current directory changed between the calls.
  if (length == 0 || length >= needed) return LastError();
  full.resize(length);
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  // A path that already has the prefix is left alone. "C:\disks" becomes "\\?\C:\disks", while
  // "\\server\share" drops one backslash and becomes "\\?\UNC\server\share".
  if (full.compare(0, 4, L"\\\\?\\") != 0) {
    full = full.compare(0, 2, L"\\\\") == 0 ? L"\\\\?\\UNC" + full.substr(1) : L"\\\\?\\" + full;
  }
  // The folder named is followed if it is a link: the user named it.
  const HANDLE handle = CreateFileW(full.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) {
    // The error is taken before CloseHandle, which could replace it.
    const Error error = LastError();
    CloseHandle(handle);
    return error;
  }
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(handle);
    return ERROR_DIRECTORY;
  }
  *identity = IdentityOf(info);
  *folder = reinterpret_cast<Folder>(new OpenedFolder{handle, full});
  return 0;
}

// Enters a subfolder only if it is still the directory seen earlier. `expected` is the identity
// from that earlier look; if the name now leads to a link, a file or another directory, the answer
// is `kEntryChanged`. The check is made on the opened handle, not on the name.
Error OpenFolderIn(Folder parent, const char* name, const FileIdentity& expected, Folder* folder) {
  std::wstring path;
  if (!EntryPath(parent, name, &path)) return ERROR_INVALID_NAME;
  BY_HANDLE_FILE_INFORMATION info;
  Error error;
  const HANDLE handle = OpenEntry(path, FILE_READ_ATTRIBUTES, &info, &error);
  if (handle == INVALID_HANDLE_VALUE) return error;
  if (KindOf(info.dwFileAttributes) != EntryKind::kDirectory || !(IdentityOf(info) == expected)) {
    CloseHandle(handle);
    return kEntryChanged;
  }
  *folder = reinterpret_cast<Folder>(new OpenedFolder{handle, path});
  return 0;
}

void CloseFolder(Folder folder) {
  if (folder == kNoFolder) return;
  CloseHandle(AsOpenedFolder(folder)->handle);
  delete AsOpenedFolder(folder);
}

// Calls `visit` for each entry but "." and "..", on this thread and in the order the system gives.
// The name passed lives in a buffer reused for the next entry, so a visitor that needs it later
// must copy it.
Error ListFolder(Folder folder, DirectoryVisitor visit, void* context) {
  std::wstring pattern = AsOpenedFolder(folder)->path;
  if (pattern.back() != L'\\') pattern.push_back(L'\\');
  pattern.push_back(L'*');
  WIN32_FIND_DATAW found;
  const HANDLE listing = FindFirstFileW(pattern.c_str(), &found);
  if (listing == INVALID_HANDLE_VALUE) {
    const Error error = LastError();
    // A drive root has no "." entry, so an empty one matches nothing at all; that is an empty
    // listing, not a failure.
    return error == ERROR_FILE_NOT_FOUND ? 0 : error;
  }
  do {
    // A found name has at most MAX_PATH units and one unit needs at most 3 bytes of UTF-8, so the
    // buffer is large enough.
    char utf8[MAX_PATH * 4];
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, utf8, sizeof utf8, nullptr, nullptr);
    // `continue` in a do-while goes to the condition, so skipping an entry still moves on to the
    // next.
    if (length <= 0 || std::strcmp(utf8, ".") == 0 || std::strcmp(utf8, "..") == 0) continue;
    visit(context, utf8, KindOf(found.dwFileAttributes));
  } while (FindNextFileW(listing, &found));
  // The loop also ends on a real error, which only this code tells from the normal end. It must be
  // read before FindClose.
  const Error error = LastError();
  FindClose(listing);
  return error == ERROR_NO_MORE_FILES ? 0 : error;
}

// Reports what an entry is without following links. For an object that is not on disk it succeeds
// with `kOther` and leaves `*identity` unset.
Error InspectIn(Folder folder, const char* name, EntryKind* kind, FileIdentity* identity) {
  std::wstring path;
  if (!EntryPath(folder, name, &path)) return ERROR_INVALID_NAME;
  BY_HANDLE_FILE_INFORMATION info;
  Error error;
  const HANDLE handle = OpenEntry(path, FILE_READ_ATTRIBUTES, &info, &error);
  if (handle == INVALID_HANDLE_VALUE) {
    if (error != kEntryChanged) return error;
    *kind = EntryKind::kOther;
    return 0;
  }
  CloseHandle(handle);
  *kind = KindOf(info.dwFileAttributes);
  *identity = IdentityOf(info);
  return 0;
}

// The file counterpart of OpenFolderIn: the entry must still be a regular file with the `expected`
// identity, checked on the same handle that is returned for reading.
File OpenForReadingIn(Folder folder, const char* name, const FileIdentity& expected,
                      FileIdentity* identity, int64_t* size, Error* error) {
  std::wstring path;
  if (!EntryPath(folder, name, &path)) {
    *error = ERROR_INVALID_NAME;
    return kNoFile;
  }
  BY_HANDLE_FILE_INFORMATION info;
  const HANDLE file = OpenEntry(path, GENERIC_READ, &info, error);
  if (file == INVALID_HANDLE_VALUE) return kNoFile;
  if (KindOf(info.dwFileAttributes) != EntryKind::kRegularFile || !(IdentityOf(info) == expected)) {
    CloseHandle(file);
    *error = kEntryChanged;
    return kNoFile;
  }
  *identity = IdentityOf(info);
  *size = static_cast<int64_t>(static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
  return AsFile(file);
}

// Unlike InspectIn, this follows links, so a link and its target give the same identity.
// Directories are identified too.
Error IdentifyFile(const char* path, FileIdentity* identity) {
  const WideName name(path);
  if (!name.valid()) return ERROR_INVALID_NAME;
  // No access asked: only the file's attributes are read.
  const HANDLE file =
      CreateFileW(name.get(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  BY_HANDLE_FILE_INFORMATION info;
  Error error = 0;
  if (GetFileType(file) != FILE_TYPE_DISK) {
    error = kNotRegularOther;
  } else if (!GetFileInformationByHandle(file, &info)) {
    error = LastError();
  } else {
    *identity = IdentityOf(info);
  }
  CloseHandle(file);
  return error;
}

// Sets the prefix that `WideName::kOutput` puts before each output name; null goes back to the
// current directory. The path must be an existing directory. A failed call leaves the previous
// setting in force, because the old prefix is freed only after the new one is built.
Error SetOutputDirectory(const char* path) {
  if (path == nullptr) {
    delete[] outputPrefix;
    outputPrefix = nullptr;
    return 0;
  }
  const WideName wide(path);
  if (!wide.valid()) return ERROR_INVALID_NAME;
  const DWORD attributes = GetFileAttributesW(wide.get());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return ERROR_DIRECTORY;
  const size_t length = std::strlen(path);
  const bool separated = length > 0 && (path[length - 1] == '\\' || path[length - 1] == '/');
  // Two extra bytes hold a possible separator and the terminator: "out" becomes "out\", while
  // "out/" is kept as it is.
  char* prefix = new char[length + 2];
  std::snprintf(prefix, length + 2, "%s%s", path, separated ? "" : "\\");
  delete[] outputPrefix;
  outputPrefix = prefix;
  return 0;
}

Error ListOutputDirectory(DirectoryVisitor visit, void* context) {
  Folder folder = kNoFolder;
  FileIdentity identity;
  const Error error = OpenFolder(outputPrefix != nullptr ? outputPrefix : ".", &folder, &identity);
  if (error != 0) return error;
  // The result is kept so that the folder is closed whether or not the listing succeeded.
  const Error listed = ListFolder(folder, visit, context);
  CloseFolder(folder);
  return listed;
}

// Answers true when in doubt: a process that exists but may not be opened, or whose exit code
// cannot be read, counts as running. Only ERROR_INVALID_PARAMETER from OpenProcess is taken to
// mean that no process has this id.
bool ProcessRuns(unsigned long pid) {
  if (pid > 0xFFFFFFFFul) return false;
  const HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool running = !GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

// Looks at an output name before anything is written there. A missing name is a success with
// `kAbsent`. `*identity` and `*size` are filled in only when the handle could be examined, not for
// absent names, links, directories or devices, and `size` may be null.
Error Inspect(const char* name, EntryKind* kind, FileIdentity* identity, FileOwnership* ownership,
              int64_t* size) {
  // A replacement keeps what Windows gives any new file: nothing to record.
  (void)ownership;
  const WideName wide(name, WideName::kOutput);
  if (!wide.valid()) return ERROR_INVALID_NAME;
  const DWORD attributes = GetFileAttributesW(wide.get());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return LastError();
    *kind = EntryKind::kAbsent;
    return 0;
  }
  // Symbolic links and junctions are reparse points: never followed.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    *kind = EntryKind::kLink;
    return 0;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    *kind = EntryKind::kDirectory;
    return 0;
  }
  if (attributes & FILE_ATTRIBUTE_DEVICE) {
    *kind = EntryKind::kOther;
    return 0;
  }
  const HANDLE file = CreateFileW(wide.get(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  // Fetched at once, since GetFileType and CloseHandle below may change the thread's error code.
  const Error error = known ? 0 : LastError();
  const bool disk = GetFileType(file) == FILE_TYPE_DISK;
  CloseHandle(file);
  if (!known) return error;
  *kind = disk ? EntryKind::kRegularFile : EntryKind::kOther;
  *identity = IdentityOf(info);
  if (size != nullptr) {
    *size =
        static_cast<int64_t>(static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
  }
  return 0;
}

// Judges by the read-only attribute alone and opens nothing. A missing file is an error here,
// unlike in Inspect.
Error CheckWritable(const char* name) {
  const WideName wide(name, WideName::kOutput);
  if (!wide.valid()) return ERROR_INVALID_NAME;
  const DWORD attributes = GetFileAttributesW(wide.get());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  return attributes & FILE_ATTRIBUTE_READONLY ? ERROR_ACCESS_DENIED : 0;
}

// Reads up to `size` bytes from the start. A shorter file is no error, so callers must look at
// `*got`, which also counts what arrived before a failure.
Error ReadExisting(const char* name, uint8_t* dest, int32_t size, int32_t* got) {
  *got = 0;
  const WideName wide(name, WideName::kOutput);
  if (!wide.valid()) return ERROR_INVALID_NAME;
  const HANDLE file =
      CreateFileW(wide.get(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  // Refusing anything but a disk file before the first read keeps a pipe or console from blocking
  // the loop.
  Error error = GetFileType(file) == FILE_TYPE_DISK ? 0 : ERROR_INVALID_FUNCTION;
  while (error == 0 && *got < size) {
    DWORD read = 0;
    if (!ReadFile(file, dest + *got, static_cast<DWORD>(size - *got), &read, nullptr)) {
      error = LastError();
    } else if (read == 0) {
      break;
    } else {
      *got += static_cast<int32_t>(read);
    }
  }
  CloseHandle(file);
  return error;
}

// Creates a temporary file next to the final one, so that CommitOutput can put it in place by a
// rename. In process 1234, "a.txt" is first tried as ".a.txt.quorlin-1234-0". Only one output can
// be pending at a time, as there is one `pendingName`; end it with CommitOutput or AbandonOutput
// before the next begins.
Error BeginOutput(const char* name, const FileOwnership* keep, PendingOutput* output) {
  (void)keep;  // a new file inherits the folder's permissions, as any does
  for (unsigned attempt = 0;; ++attempt) {
    char temporary[sizeof output->temporaryName];
    const int length = std::snprintf(temporary, sizeof temporary, ".%s.quorlin-%lu-%u", name,
                                     static_cast<unsigned long>(GetCurrentProcessId()), attempt);
    // snprintf returns the length it wanted, so a value at or above the buffer size means the name
    // was cut off.
    if (length < 0 || static_cast<size_t>(length) >= sizeof temporary) {
      return ERROR_FILENAME_EXCED_RANGE;
    }
    const WideName wide(temporary, WideName::kOutput);
    if (!wide.valid()) return ERROR_INVALID_NAME;
    // CREATE_NEW fails on any name that exists, a link included.
    const HANDLE file = CreateFileW(wide.get(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      // Named for the handler only once it is this process's own file.
      std::memcpy(pendingName, wide.get(), sizeof pendingName);
      // Set after the copy, so that the handler never sees a half-written name.
      InterlockedExchange(&pendingSet, 1);
      output->file = AsFile(file);
      std::memcpy(output->temporaryName, temporary, sizeof temporary);
      return 0;
    }
    const Error error = LastError();
    // Only a name already taken is worth another number. Attempts run from 0 to 100, so 101 names
    // are tried before giving up.
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100) {
      return error;
    }
  }
}

// WriteFile may take fewer bytes than offered, so the loop goes on from where it stopped. A
// successful write of zero bytes is treated as an error, since repeating it might never end.
Error WriteAll(File file, const uint8_t* data, int32_t size) {
  for (int32_t done = 0; done < size;) {
    DWORD written = 0;
    if (!WriteFile(AsHandle(file), data + done, static_cast<DWORD>(size - done), &written,
                   nullptr)) {
      return LastError();
    }
    if (written == 0) return ERROR_WRITE_FAULT;
    done += static_cast<int32_t>(written);
  }
  return 0;
}

// Puts the finished temporary file in place of `name`, replacing any file there. If closing,
// converting or renaming fails, the target is not replaced and the temporary file is deleted; a
// failed deletion goes to `cleanupError`, apart from the error returned.
Error CommitOutput(PendingOutput* output, const char* name) {
  const HANDLE file = AsHandle(output->file);
  output->file = kNoFile;
  // The file was opened without sharing, so it must be closed before it can be renamed. A failed
  // close counts as a failed output.
  Error error = CloseHandle(file) ? 0 : LastError();
  const WideName temporary(output->temporaryName, WideName::kOutput);
  const WideName target(name, WideName::kOutput);
  if (error == 0 && (!temporary.valid() || !target.valid())) error = ERROR_INVALID_NAME;
  if (error == 0 && !MoveFileExW(temporary.get(), target.get(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = LastError();
  }
  if (error != 0 && temporary.valid() && !DeleteFileW(temporary.get())) {
    output->cleanupError = LastError();
  }
  // Cleared last, once the temporary name has been renamed or its deletion tried. BeginOutput may
  // then write `pendingName` again.
  InterlockedExchange(&pendingSet, 0);
  return error;
}

void AbandonOutput(PendingOutput* output) {
  // Closing comes first because the unshared handle would block the deletion.
  Close(output->file);
  output->file = kNoFile;
  const WideName temporary(output->temporaryName, WideName::kOutput);
  if (temporary.valid() && !DeleteFileW(temporary.get())) output->cleanupError = LastError();
  InterlockedExchange(&pendingSet, 0);
}

namespace {

// Whether `stream`, standard output or standard error, is a console.
bool IsConsole(std::FILE* stream) {
  // Any stream other than stderr is taken for standard output, so WriteText checks which stream it
  // has before asking.
  const DWORD which = stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
  const HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  // The NUL device is also a character device; only GetConsoleMode tells it from a real console.
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

bool EnvironmentTakesUtf8() { return IsConsole(stderr); }

bool TerminalTakesOnlyAscii(std::FILE*) { return false; }

bool TextIsConverted() { return false; }

// Only the primary language counts, so regional variants do not matter.
bool UserAsksForJapanese() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE; }

bool DecodeCp932(const char* bytes, size_t length, char* utf8, size_t capacity) {
  if (capacity == 0) return false;
  utf8[0] = '\0';
  // MultiByteToWideChar fails on a length of 0, so empty input is answered here as a valid empty
  // text.
  if (length == 0) return true;
  wchar_t wide[64];
  const int units =
      MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(length), wide, 64);
  // Covers bytes invalid in this code page as well as text needing more than the 64 units of
  // `wide`; `utf8` is already empty by then.
  if (units <= 0) return false;
  const int written = WideCharToMultiByte(CP_UTF8, 0, wide, units, utf8,
                                          static_cast<int>(capacity) - 1, nullptr, nullptr);
  if (written <= 0) {
    utf8[0] = '\0';
    return false;
  }
  utf8[written] = '\0';
  return true;
}

// Returns the number of units written, without a terminator. Zero stands for empty input, invalid
// UTF-8 and a buffer that is too small alike.
int Utf8ToUtf16(const char* bytes, int length, wchar_t* wide, int capacity) {
  if (length <= 0) return 0;
  const int units =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, length, wide, capacity);
  return units > 0 ? units : 0;
}

void WriteText(std::FILE* stream, const char* bytes, size_t length) {
  const bool console = (stream == stdout || stream == stderr) && IsConsole(stream);
  // No UTF-8 byte yields more than one UTF-16 unit, so text under 4096 bytes fits `wide`. Longer
  // text, invalid UTF-8 and a failed console write all fall through to the plain byte write below.
  if (TextGoesAsUtf16(console, bytes, length) && length < 4096) {
    wchar_t wide[4096];
    const int units = Utf8ToUtf16(bytes, static_cast<int>(length), wide, 4096);
    DWORD done = 0;
    // What the C runtime holds goes first, so that the lines keep their order.
    std::fflush(stream);
    const HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (units > 0 && WriteConsoleW(handle, wide, static_cast<DWORD>(units), &done, nullptr) != 0) {
      return;
    }
  }
  std::fwrite(bytes, 1, length, stream);
}

namespace {

// Whether the standard handle `which` is a console that takes escape codes;
// a classic console shows them as they are unless told otherwise.
bool ConsoleTakesEscapes(DWORD which) {
  const HANDLE console = GetStdHandle(which);
  DWORD mode = 0;
  if (console == nullptr || console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) {
    return false;
  }
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
  // Asking also switches the mode on where it is off, and it stays on for the console afterwards.
  // The other mode bits are kept. A console that refuses the mode gives false.
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace

bool StandardErrorRedraws() { return ConsoleTakesEscapes(STD_ERROR_HANDLE); }

// Counts from system start in coarse steps, so only differences between two calls are meaningful.
int64_t MonotonicMilliseconds() { return static_cast<int64_t>(GetTickCount64()); }

bool StandardOutputTakesColour() { return ConsoleTakesEscapes(STD_OUTPUT_HANDLE); }

// The given argc and argv are ignored because Windows supplies them in the ANSI code page, which
// can lose characters; the wide command line is parsed instead. The strings are freed once `entry`
// returns, so nothing may keep pointers to them. If parsing fails, `entry` gets a count of 0 and a
// null array.
int RunWithUtf8Arguments(int (*entry)(int, char**), int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return entry(0, nullptr);
  char** arguments = new char*[static_cast<size_t>(count) + 1];
  for (int i = 0; i < count; ++i) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    arguments[i] = new char[size > 0 ? size : 1];
    // An argument that cannot be converted stays as an empty string, so the ones after it keep
    // their positions.
    arguments[i][0] = '\0';
    if (size > 0)
      WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arguments[i], size, nullptr, nullptr);
  }
  arguments[count] = nullptr;
  LocalFree(wide);
  const int status = entry(count, arguments);
  for (int i = 0; i < count; ++i) delete[] arguments[i];
  delete[] arguments;
  return status;
}

// Windows has no SIGPIPE: writing to a closed pipe simply fails with an error.
void IgnoreBrokenPipe() {}

bool PrepareProcess() {
  // Bytes go out as they are: the Shift_JIS line ends in one line feed.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // Installed before any output begins, provided this runs first; BeginOutput sets the flag the
  // handler looks at.
  SetConsoleCtrlHandler(RemovePendingAndEnd, TRUE);
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  // False when the process was started without a usable standard output.
  return output != nullptr && output != INVALID_HANDLE_VALUE;
}

}  // namespace quorlin::platform

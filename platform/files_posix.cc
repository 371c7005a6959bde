#include "platform/files.h"
#include "platform/system_read.h"

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace quorlin::platform {

namespace {

FileIdentity IdentityOf(const struct stat& status) {
  FileIdentity identity;
  identity.volume = static_cast<uint64_t>(status.st_dev);
  identity.index = static_cast<uint64_t>(status.st_ino);
  return identity;
}

// Where the outputs go: the current directory, or one held open.
volatile sig_atomic_t outputDirectory = AT_FDCWD;

// The temporary file an interrupting signal removes. The name is written
// only while `pendingSet` is 0 and the signals are blocked, and read by the
// handler only while it is 1.
char pendingName[sizeof PendingOutput::temporaryName];
volatile sig_atomic_t pendingSet = 0;

// The signals whose default action ends the process, that can be caught,
// and that come from outside: a user, the system or a timer. Each removes
// the pending temporary file, and each is held back around the create and
// the rename.
constexpr int kAsynchronousEndingSignals[] = {
    SIGHUP,    SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGIO
    SIGIO,  // SIGPOLL
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#if defined(SIGLOST) && (!defined(SIGPWR) || SIGLOST != SIGPWR)
    SIGLOST,
#endif
};

// The ending signals that the process's own execution raises (a fault, a
// trap, abort). They remove the pending file too, but are never held back:
// a fault signal that arrives blocked is undefined behaviour.
constexpr int kSynchronousEndingSignals[] = {
    SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGTRAP, SIGSYS,
#ifdef SIGEMT
    SIGEMT,
#endif
};

// The asynchronous ones, the real-time signals included, as the C library
// numbers them at run time; made once.
const sigset_t& EndingSignals() {
  static sigset_t set;
  static bool made = false;
  if (!made) {
    sigemptyset(&set);
    for (int signal : kAsynchronousEndingSignals) sigaddset(&set, signal);
#ifdef SIGRTMIN
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
#endif
    made = true;
  }
  return set;
}

// Holds the ending signals back while it lives: around the creation of a
// temporary file, so that none ever exists that the pending name does not
// name when one arrives. Once a temporary is renamed or removed, a stale
// pending name is harmless: removing it finds nothing.
class SignalsHeld {
 public:
  SignalsHeld() { sigprocmask(SIG_BLOCK, &EndingSignals(), &previous_); }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Makes the next output ask the facts of the process and its folder again.
void ForgetOutputFacts();

// Called with the signals held.
void SetPending(const char* name) {
  std::strcpy(pendingName, name);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  pendingSet = 1;
}

void ClearPending() {
  pendingSet = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

// Installed with SA_RESETHAND and every ending signal held while it runs:
// the signal raised again here is held until the handler returns and then
// acts as it would have without quorlin.
void RemovePendingAndDie(int signal) {
  if (pendingSet) unlinkat(outputDirectory, pendingName, 0);
  raise(signal);
}

}  // namespace

const Error kReadFault = EIO;

int64_t SystemRead(File file, int64_t offset, uint8_t* dest, int64_t size, Error* error) {
  for (;;) {
    const ssize_t got =
        pread(static_cast<int>(file), dest, static_cast<size_t>(size), static_cast<off_t>(offset));
    if (got >= 0) return got;
    if (errno != EINTR) {
      *error = errno;
      return -1;
    }
  }
}

const char* ErrorText(Error error) {
  if (const char* refusal = NotRegularText(error)) return refusal;
  return std::strerror(error != 0 ? error : EIO);
}

namespace {

// The environment's locale of messages, "C" when it names none.
const char* MessagesLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* name = std::getenv(variable);
    if (name != nullptr && *name != '\0') return name;
  }
  return "C";
}

// A locale of the environment's messages whose texts come as UTF-8, made
// once; none where it cannot be made.
locale_t MessagesInUtf8() {
  const locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (utf8 == static_cast<locale_t>(0)) return utf8;
  const locale_t messages = newlocale(LC_MESSAGES_MASK, MessagesLocaleName(), utf8);
  if (messages == static_cast<locale_t>(0)) freelocale(utf8);
  return messages;
}

locale_t messagesLocale = static_cast<locale_t>(0);
pthread_once_t messagesLocaleMade = PTHREAD_ONCE_INIT;
void MakeMessagesLocale() { messagesLocale = MessagesInUtf8(); }

}  // namespace

const char* LocalErrorText(Error error) {
  if (const char* refusal = NotRegularText(error)) return refusal;
  pthread_once(&messagesLocaleMade, MakeMessagesLocale);
  const locale_t messages = messagesLocale;
  if (messages == static_cast<locale_t>(0)) return ErrorText(error);
  return strerror_l(error != 0 ? error : EIO, messages);
}

File OpenForReading(const char* path, FileIdentity* identity, int64_t* size, Error* error) {
  // O_NONBLOCK: opening a FIFO without a writer, or a line waiting for a
  // carrier, must not wait.
  const int file = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file == -1) {
    *error = errno;
    // A socket cannot be opened at all; say what it is, not the system's
    // "no such device or address".
    struct stat status;
    if (*error == ENXIO && stat(path, &status) == 0 && S_ISSOCK(status.st_mode)) {
      *error = kNotRegularSocket;
    }
    return kNoFile;
  }
  struct stat status;
  if (fstat(file, &status) != 0) {
    *error = errno;
    close(file);
    return kNoFile;
  }
  if (!S_ISREG(status.st_mode) && !S_ISBLK(status.st_mode)) {
    // The reader goes back and forth in the file: what cannot be read at any
    // offset cannot be read at all.
    *error = S_ISDIR(status.st_mode)    ? EISDIR
             : S_ISFIFO(status.st_mode) ? kNotRegularFifo
             : S_ISSOCK(status.st_mode) ? kNotRegularSocket
             : S_ISCHR(status.st_mode)  ? kNotRegularCharacter
                                        : kNotRegularOther;
    close(file);
    return kNoFile;
  }
  *identity = IdentityOf(status);
  // A block device tells its length only by where its end lies.
  *size = S_ISREG(status.st_mode) ? static_cast<int64_t>(status.st_size)
                                  : static_cast<int64_t>(lseek(file, 0, SEEK_END));
  if (*size < 0) *size = 0;
  return file;
}

void Close(File file) {
  if (file != kNoFile) close(static_cast<int>(file));
}

int32_t ProcessorCount() {
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<int32_t>(count > 256 ? 256 : count) : 1;
}

namespace {

struct ThreadWork {
  void (*work)(void* context, int32_t k);
  void* context;
  int32_t k;
};

void* RunThreadWork(void* argument) {
  const ThreadWork& work = *static_cast<const ThreadWork*>(argument);
  work.work(work.context, work.k);
  return nullptr;
}

}  // namespace

void RunInThreads(int32_t count, void (*work)(void* context, int32_t k), void* context) {
  constexpr int32_t kMostThreads = 256;
  pthread_t threads[kMostThreads];
  ThreadWork works[kMostThreads];
  bool started[kMostThreads] = {};
  if (count > kMostThreads) count = kMostThreads;
  for (int32_t k = 1; k < count; ++k) {
    works[k] = ThreadWork{work, context, k};
    started[k] = pthread_create(&threads[k], nullptr, RunThreadWork, &works[k]) == 0;
  }
  if (count > 0) work(context, 0);
  for (int32_t k = 1; k < count; ++k) {
    if (started[k]) {
      pthread_join(threads[k], nullptr);
    } else {
      work(context, k);  // no thread for it: it runs here
    }
  }
}

bool IsDirectory(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

namespace {

EntryKind KindOf(const struct stat& status) {
  return S_ISREG(status.st_mode)   ? EntryKind::kRegularFile
         : S_ISDIR(status.st_mode) ? EntryKind::kDirectory
         : S_ISLNK(status.st_mode) ? EntryKind::kLink
                                   : EntryKind::kOther;
}

// Checks what `file`, just opened, is against the identity the listing
// gave; closes it and says kEntryChanged where it is not that one.
Error CheckOpened(int file, const FileIdentity& expected, struct stat* status) {
  if (fstat(file, status) != 0) {
    const Error error = errno;
    close(file);
    return error;
  }
  if (!(IdentityOf(*status) == expected)) {
    close(file);
    return kEntryChanged;
  }
  return 0;
}

}  // namespace

Error OpenFolder(const char* path, Folder* folder, FileIdentity* identity) {
  // O_DIRECTORY refuses anything else before it could wait on it.
  const int opened = open(path, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (opened == -1) return errno;
  struct stat status;
  if (fstat(opened, &status) != 0) {
    const Error error = errno;
    close(opened);
    return error;
  }
  *identity = IdentityOf(status);
  *folder = opened;
  return 0;
}

Error OpenFolderIn(Folder parent, const char* name, const FileIdentity& expected, Folder* folder) {
  const int opened =
      openat(static_cast<int>(parent), name,
             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (opened == -1) {
    // A link (ELOOP), or a file where the folder was (ENOTDIR): changed.
    return errno == ELOOP || errno == ENOTDIR ? kEntryChanged : errno;
  }
  struct stat status;
  const Error error = CheckOpened(opened, expected, &status);
  if (error != 0) return error;
  *folder = opened;
  return 0;
}

void CloseFolder(Folder folder) {
  if (folder != kNoFolder) close(static_cast<int>(folder));
}

Error ListFolder(Folder folder, DirectoryVisitor visit, void* context) {
  // The listing reads through a descriptor of its own, so that the folder
  // stays open for what is opened in it.
  const int directory = fcntl(static_cast<int>(folder), F_DUPFD_CLOEXEC, 0);
  if (directory == -1) return errno;
  // Listed from the start, whoever listed it before.
  lseek(directory, 0, SEEK_SET);
  DIR* listing = fdopendir(directory);
  if (listing == nullptr) {
    const Error error = errno;
    close(directory);
    return error;
  }
  errno = 0;
  while (const struct dirent* entry = readdir(listing)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
      // The listing says what most entries are; only where the file system
      // does not is the entry looked at, one system call each.
      EntryKind kind = EntryKind::kOther;
      const unsigned char type = entry->d_type;
      struct stat status;
      if (type != DT_UNKNOWN) {
        kind = type == DT_REG   ? EntryKind::kRegularFile
               : type == DT_DIR ? EntryKind::kDirectory
               : type == DT_LNK ? EntryKind::kLink
                                : EntryKind::kOther;
      } else if (fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
        kind = KindOf(status);
      }
      visit(context, name, kind);
    }
    errno = 0;
  }
  const Error error = errno;
  closedir(listing);
  return error;
}

Error InspectIn(Folder folder, const char* name, EntryKind* kind, FileIdentity* identity) {
  struct stat status;
  if (fstatat(static_cast<int>(folder), name, &status, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  *kind = KindOf(status);
  *identity = IdentityOf(status);
  return 0;
}

File OpenForReadingIn(Folder folder, const char* name, const FileIdentity& expected,
                      FileIdentity* identity, int64_t* size, Error* error) {
  const int file = openat(static_cast<int>(folder), name,
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file == -1) {
    *error = errno == ELOOP ? kEntryChanged : errno;
    return kNoFile;
  }
  struct stat status;
  *error = CheckOpened(file, expected, &status);
  if (*error != 0) return kNoFile;
  if (!S_ISREG(status.st_mode)) {
    // Listed as a regular file, and the same one: it cannot be anything else.
    close(file);
    *error = kEntryChanged;
    return kNoFile;
  }
  *identity = IdentityOf(status);
  *size = static_cast<int64_t>(status.st_size);
  return file;
}

Error IdentifyFile(const char* path, FileIdentity* identity) {
  struct stat status;
  if (stat(path, &status) != 0) return errno;
  *identity = IdentityOf(status);
  return 0;
}

Error SetOutputDirectory(const char* path) {
  int directory = AT_FDCWD;
  if (path != nullptr) {
    // O_DIRECTORY refuses anything else before it could wait on it.
    directory = open(path, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (directory == -1) return errno;
  }
  const int previous = outputDirectory;
  {
    const SignalsHeld held;
    outputDirectory = directory;
  }
  ForgetOutputFacts();
  if (previous != AT_FDCWD) close(previous);
  return 0;
}

Error ListOutputDirectory(DirectoryVisitor visit, void* context) {
  // Run on every cut, mostly in a small folder: a descriptor of its own,
  // read by the system's listing call directly where there is one.
  const int directory =
      openat(outputDirectory, ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (directory == -1) return errno;
#ifdef __linux__
  alignas(8) char buffer[32768];
  for (;;) {
    const long got = syscall(SYS_getdents64, directory, buffer, sizeof buffer);
    if (got <= 0) {
      const Error error = got < 0 ? errno : 0;
      close(directory);
      return error;
    }
    for (long at = 0; at < got;) {
      struct Entry {
        uint64_t inode;
        int64_t offset;
        unsigned short length;
        unsigned char type;
        char name[1];
      };
      const Entry* entry = reinterpret_cast<const Entry*>(buffer + at);
      at += entry->length;
      const char* name = entry->name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      EntryKind kind = EntryKind::kOther;
      struct stat status;
      if (entry->type != DT_UNKNOWN) {
        kind = entry->type == DT_REG   ? EntryKind::kRegularFile
               : entry->type == DT_DIR ? EntryKind::kDirectory
               : entry->type == DT_LNK ? EntryKind::kLink
                                       : EntryKind::kOther;
      } else if (fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
        kind = KindOf(status);
      }
      visit(context, name, kind);
    }
  }
#else
  const Error error = ListFolder(directory, visit, context);
  close(directory);
  return error;
#endif
}

bool ProcessRuns(unsigned long pid) {
  // Beyond pid_t, or 0 (the process group): no process of that ID.
  if (pid == 0 || pid > static_cast<unsigned long>(INT32_MAX)) return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

Error Inspect(const char* name, EntryKind* kind, FileIdentity* identity, FileOwnership* ownership,
              int64_t* size) {
  struct stat status;
  if (fstatat(outputDirectory, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return errno;
    *kind = EntryKind::kAbsent;
    return 0;
  }
  if (S_ISREG(status.st_mode)) {
    *kind = EntryKind::kRegularFile;
    *identity = IdentityOf(status);
    if (ownership != nullptr) {
      ownership->permissions = static_cast<uint32_t>(status.st_mode & 0777);
      ownership->owner = static_cast<uint32_t>(status.st_uid);
      ownership->group = static_cast<uint32_t>(status.st_gid);
    }
    if (size != nullptr) *size = static_cast<int64_t>(status.st_size);
  } else if (S_ISLNK(status.st_mode)) {
    *kind = EntryKind::kLink;
  } else if (S_ISDIR(status.st_mode)) {
    *kind = EntryKind::kDirectory;
  } else {
    *kind = EntryKind::kOther;
  }
  return 0;
}

Error CheckWritable(const char* name) {
  // The effective user's rights, as open would judge them; root may write
  // any file.
  return faccessat(outputDirectory, name, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

Error ReadExisting(const char* name, uint8_t* dest, int32_t size, int32_t* got) {
  *got = 0;
  const int file =
      openat(outputDirectory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file == -1) return errno;
  Error error = 0;
  struct stat status;
  if (fstat(file, &status) != 0) {
    error = errno;
  } else if (!S_ISREG(status.st_mode)) {
    error = EINVAL;  // it changed since it was looked at
  }
  while (error == 0 && *got < size) {
    const int64_t read = SystemRead(file, *got, dest + *got, size - *got, &error);
    if (read <= 0) break;
    *got += static_cast<int32_t>(read);
  }
  close(file);
  return error;
}

namespace {

// What the outputs need to know of the process and of the folder they go
// into, asked once: the system calls are the same for every output.
struct OutputFacts {
  long pid = 0;
  uid_t user = 0;
  gid_t group = 0;  // a new file's, in the folder
};
OutputFacts outputFacts;
int outputFactsDirectory = -2;  // the folder they were asked for

void ForgetOutputFacts() { outputFactsDirectory = -2; }

// Appends the decimal digits of `value` at `*at`, below `end`.
bool AppendNumber(unsigned long value, char** at, const char* end) {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (end - *at < count) return false;
  while (count > 0) *(*at)++ = digits[--count];
  return true;
}

// ".NAME.quorlin-PID-ATTEMPT", built by hand: it is built for every output.
bool TemporaryName(const char* name, long pid, unsigned attempt, char* dest, size_t size) {
  char* at = dest;
  const char* end = dest + size - 1;  // room for the terminator
  const size_t nameLength = std::strlen(name);
  static const char kMiddle[] = ".quorlin-";
  if (static_cast<size_t>(end - at) < 1 + nameLength + sizeof kMiddle - 1) return false;
  *at++ = '.';
  std::memcpy(at, name, nameLength);
  at += nameLength;
  std::memcpy(at, kMiddle, sizeof kMiddle - 1);
  at += sizeof kMiddle - 1;
  if (!AppendNumber(static_cast<unsigned long>(pid), &at, end) || at == end) return false;
  *at++ = '-';
  if (!AppendNumber(attempt, &at, end)) return false;
  *at = '\0';
  return true;
}

const OutputFacts& FactsForOutputs() {
  if (outputFactsDirectory != outputDirectory) {
    outputFacts.pid = static_cast<long>(getpid());
    outputFacts.user = geteuid();
    outputFacts.group = getegid();
    // A folder with its set-group-ID bit gives a new file its own group.
    struct stat folder;
    if (fstatat(outputDirectory, ".", &folder, 0) == 0 && (folder.st_mode & S_ISGID) != 0) {
      outputFacts.group = folder.st_gid;
    }
    outputFactsDirectory = outputDirectory;
  }
  return outputFacts;
}

}  // namespace

Error BeginOutput(const char* name, const FileOwnership* keep, PendingOutput* output) {
  const OutputFacts& facts = FactsForOutputs();
  // A leading dot keeps the name apart from every output and out of plain
  // listings; the process ID keeps two runs in one directory apart.
  for (unsigned attempt = 0;; ++attempt) {
    char temporary[sizeof output->temporaryName];
    if (!TemporaryName(name, facts.pid, attempt, temporary, sizeof temporary)) return ENAMETOOLONG;
    int file = -1;
    Error openError = 0;
    {
      const SignalsHeld held;
      // O_EXCL with O_CREAT never follows a link, not even a dangling one. A
      // replacement starts private and gets the old file's mode below.
      file =
          openat(outputDirectory, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 keep != nullptr ? 0600 : 0666);
      // Only a file this process created is ever removed.
      if (file != -1) SetPending(temporary);
      openError = errno;
    }
    if (file != -1) {
      output->file = file;
      std::memcpy(output->temporaryName, temporary, sizeof temporary);
      if (keep == nullptr) return 0;
      // The owner first, since giving a file away may clear mode bits. Only
      // root may give a file to another user, and a user only a group of
      // their own: a refusal leaves the file this user's.
      const bool root = facts.user == 0;
      const bool ownerChanges = root && static_cast<uid_t>(keep->owner) != facts.user;
      if (ownerChanges || static_cast<gid_t>(keep->group) != facts.group) {
        const int refused =
            fchown(file, ownerChanges ? static_cast<uid_t>(keep->owner) : static_cast<uid_t>(-1),
                   static_cast<gid_t>(keep->group));
        (void)refused;
      }
      if (fchmod(file, static_cast<mode_t>(keep->permissions & 0777)) == 0) return 0;
      const Error error = errno;
      AbandonOutput(output);
      return error;
    }
    // A name left by an earlier run that had this process ID is skipped.
    if (openError != EEXIST || attempt == 100) return openError;
  }
}

Error WriteAll(File file, const uint8_t* data, int32_t size) {
  for (int32_t done = 0; done < size;) {
    const ssize_t written =
        write(static_cast<int>(file), data + done, static_cast<size_t>(size - done));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;
    done += static_cast<int32_t>(written);
  }
  return 0;
}

Error CommitOutput(PendingOutput* output, const char* name) {
  const int file = static_cast<int>(output->file);
  output->file = kNoFile;
  Error error = close(file) == 0 ? 0 : errno;
  if (error == 0 && renameat(outputDirectory, output->temporaryName, outputDirectory, name) != 0) {
    error = errno;
  }
  if (error != 0 && unlinkat(outputDirectory, output->temporaryName, 0) != 0) {
    output->cleanupError = errno;
  }
  ClearPending();
  return error;
}

void AbandonOutput(PendingOutput* output) {
  Close(output->file);
  output->file = kNoFile;
  if (unlinkat(outputDirectory, output->temporaryName, 0) != 0) output->cleanupError = errno;
  ClearPending();
}

bool EnvironmentTakesUtf8() {
  // A locale of its own, so that the process's (and an in-process caller's)
  // stays as it is.
  const locale_t environment = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (environment == static_cast<locale_t>(0)) return false;
  const bool utf8 = CodesetIsUtf8(nl_langinfo_l(CODESET, environment));
  freelocale(environment);
  return utf8;
}

bool UserAsksForJapanese() {
  const char* name = MessagesLocaleName();
  if (!JapaneseByGettextRules(std::getenv("LANGUAGE"), name)) return false;
  // Japanese only where the characters' locale can show it: under C,
  // ISO-8859-x or one that cannot be made, a byte of it such as 0x9B would
  // reach a terminal as a control.
  const locale_t characters = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (characters == static_cast<locale_t>(0)) return false;
  const bool shows = CodesetShowsBeyondAscii(nl_langinfo_l(CODESET, characters));
  freelocale(characters);
  if (!shows) return false;
  // A locale that cannot be made counts as C, as the C library takes it
  // (and C asks for English): made only when it could ask for Japanese.
  const locale_t messages = newlocale(LC_MESSAGES_MASK, name, static_cast<locale_t>(0));
  if (messages == static_cast<locale_t>(0)) return false;
  freelocale(messages);
  return true;
}

bool TerminalTakesOnlyAscii(std::FILE* stream) {
  if (isatty(fileno(stream)) != 1) return false;
  const locale_t environment = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  // A locale that cannot be made is the C locale, as the C library takes it.
  if (environment == static_cast<locale_t>(0)) return true;
  const bool shows = CodesetShowsBeyondAscii(nl_langinfo_l(CODESET, environment));
  freelocale(environment);
  return !shows;
}

bool DecodeCp932(const char* bytes, size_t length, char* utf8, size_t capacity) {
  if (capacity == 0) return false;
  utf8[0] = '\0';
  const iconv_t converter = iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  char* in = const_cast<char*>(bytes);
  size_t inLeft = length;
  char* out = utf8;
  size_t outLeft = capacity - 1;
  // An invalid or cut-off sequence, or no room, fails the whole name.
  const bool whole =
      iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
  iconv_close(converter);
  if (!whole) {
    utf8[0] = '\0';  // no part of a name that does not decode
    return false;
  }
  *out = '\0';
  return true;
}

namespace {

// The converter from UTF-8 to the environment's Japanese multibyte set,
// made once; none under any other set.
// Made once by pthread_once, not by a static local, whose guard would need
// the C++ runtime.
iconv_t converter = reinterpret_cast<iconv_t>(-1);
pthread_once_t converterMade = PTHREAD_ONCE_INIT;

void MakeOutputConverter() {
  const locale_t environment = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (environment == static_cast<locale_t>(0)) return;
  const char* codeset = nl_langinfo_l(CODESET, environment);
  if (const char* set = JapaneseOutputSet(codeset)) {
    converter = iconv_open(set, "UTF-8");
    // A C library without the superset: the locale's own set.
    if (converter == reinterpret_cast<iconv_t>(-1)) converter = iconv_open(codeset, "UTF-8");
  }
  freelocale(environment);
}

iconv_t OutputConverter() {
  pthread_once(&converterMade, MakeOutputConverter);
  return converter;
}

// The length of the UTF-8 sequence at `bytes` (of `left`), 0 where none
// starts there.
size_t SequenceLength(const unsigned char* bytes, size_t left) {
  const unsigned char lead = bytes[0];
  size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (lead >= 0xF5 || length > left) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return 0;
  }
  return length;
}

// One converter for every thread, one text at a time (a pthread mutex: the
// standard one would need the C++ runtime).
pthread_mutex_t converting = PTHREAD_MUTEX_INITIALIZER;

// Writes `length` bytes of UTF-8 to `stream` converted by `converter`,
// holding `converting`.
void ConvertInto(iconv_t converter, const char* bytes, size_t length, std::FILE* stream);

}  // namespace

bool TextIsConverted() { return OutputConverter() != reinterpret_cast<iconv_t>(-1); }

void WriteText(std::FILE* stream, const char* bytes, size_t length) {
  // ASCII is the same in every set there is to convert to: the locale is
  // looked at only for text beyond it.
  size_t ascii = 0;
  while (ascii < length && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
  if (ascii == length) {
    std::fwrite(bytes, 1, length, stream);
    return;
  }
  const iconv_t converter = OutputConverter();
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    std::fwrite(bytes, 1, length, stream);
    return;
  }
  pthread_mutex_lock(&converting);
  ConvertInto(converter, bytes, length, stream);
  pthread_mutex_unlock(&converting);
}

namespace {

void ConvertInto(iconv_t converter, const char* bytes, size_t length, std::FILE* stream) {
  const unsigned char* at = reinterpret_cast<const unsigned char*>(bytes);
  const unsigned char* end = at + length;
  while (at < end) {
    const unsigned char* run = at;
    while (at < end && *at < 0x80) ++at;
    if (at > run) std::fwrite(run, 1, static_cast<size_t>(at - run), stream);
    if (at == end) break;
    const size_t sequence = SequenceLength(at, static_cast<size_t>(end - at));
    if (sequence == 0) {
      std::fputc(*at++, stream);
      continue;
    }
    if (sequence == 2 && at[0] == 0xC2 && at[1] < 0xA0) {
      // A C1 control is never given to the terminal as its character.
      std::fprintf(stream, "\\xC2\\x%02X", at[1]);
      at += 2;
      continue;
    }
    char converted[16];
    char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(at));
    size_t inLeft = sequence;
    char* out = converted;
    size_t outLeft = sizeof converted;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1) &&
        iconv(converter, nullptr, nullptr, &out, &outLeft) != static_cast<size_t>(-1)) {
      std::fwrite(converted, 1, sizeof converted - outLeft, stream);
    } else {
      for (size_t i = 0; i < sequence; ++i) std::fprintf(stream, "\\x%02X", at[i]);
    }
    at += sequence;
  }
}

}  // namespace

bool StandardOutputTakesColour() {
  const char* term = std::getenv("TERM");
  return isatty(1) == 1 && term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

bool StandardErrorRedraws() {
  const char* term = std::getenv("TERM");
  return isatty(2) == 1 && (term == nullptr || std::strcmp(term, "dumb") != 0);
}

int64_t MonotonicMilliseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int RunWithUtf8Arguments(int (*entry)(int, char**), int argc, char** argv) {
  return entry(argc, argv);
}

bool PrepareProcess() {
  // A run asks the process's facts again: it may be another process's.
  ForgetOutputFacts();
  bool outputOpen = true;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    if (fd == 1) outputOpen = false;
    const int placeholder = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (placeholder != fd && placeholder != -1) close(placeholder);
  }

  struct sigaction ending = {};
  ending.sa_handler = RemovePendingAndDie;
  ending.sa_flags = SA_RESETHAND;
  ending.sa_mask = EndingSignals();
  // A signal the caller ignores stays ignored; one it handles itself (a
  // host that runs quorlin in process, such as a fuzzer's timer or a
  // sanitizer's fault handler) keeps its handler. A program started afresh
  // has neither. One the system refuses to hand over is left as it is.
  auto take = [&ending](int signal) {
    struct sigaction previous;
    if (sigaction(signal, &ending, &previous) == 0 &&
        ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL)) {
      sigaction(signal, &previous, nullptr);
    }
  };
  for (int signal : kAsynchronousEndingSignals) take(signal);
  for (int signal : kSynchronousEndingSignals) take(signal);
#ifdef SIGRTMIN
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) take(signal);
#endif
  // A file size limit then fails the write with EFBIG.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
  return outputOpen;
}

void IgnoreBrokenPipe() {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace quorlin::platform

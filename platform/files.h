// What the reader and the programs need from the operating system: reading
// an image at any offset, looking at a name without following it, replacing
// an output safely, and the text of an error. Nothing else in the project
// calls the system's file interface.
#ifndef QUORLIN_PLATFORM_FILES_H_
#define QUORLIN_PLATFORM_FILES_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace quorlin::platform {

/// An error number of the system; 0 is no error.
using Error = int32_t;

/// What `OpenForReading` gives, instead of a system's error, for a file that
/// is neither a regular file nor a block device: what it is.
inline constexpr Error kNotRegularFifo = -2;       ///< "not a regular file (a FIFO)"
inline constexpr Error kNotRegularSocket = -3;     ///< "not a regular file (a socket)"
inline constexpr Error kNotRegularCharacter = -4;  ///< "not a regular file (a character device)"
inline constexpr Error kNotRegularPipe = -5;       ///< "not a regular file (a pipe)", Windows
inline constexpr Error kNotRegularOther = -6;      ///< "not a regular file"

/// The system's description of `error`, for messages (the words above for
/// those codes); for 0, that of a read that failed without saying why.
const char* ErrorText(Error error);

/// ErrorText in the language of the environment's locale of messages (as
/// UserAsksForJapanese finds it), as UTF-8: from the C library's own
/// translations where installed, the process's locale untouched; the words
/// of ErrorText where there are none.
const char* LocalErrorText(Error error);

/// An open file, or kNoFile.
using File = intptr_t;
inline constexpr File kNoFile = -1;

/// Which file a name or an open file leads to: two equal identities are the
/// same file, by whatever name or hard link.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && index == other.index;
  }
};

// --- Reading ---------------------------------------------------------------

/// Opens `path` for reading at any offset and gives its identity and its
/// length in bytes. Only a
/// regular file or a block device is kept; a directory (the system's "is a
/// directory" error), pipe, FIFO, socket, terminal or character device (one
/// of the kNotRegular codes) is closed again and refused, before any read. Never blocks,
/// not even on a FIFO without a writer. Returns kNoFile and sets `*error`
/// on failure.
File OpenForReading(const char* path, FileIdentity* identity, int64_t* size, Error* error);

/// The identity of the file `path` leads to (following links), as
/// OpenForReading would give it, without reading a byte of it or opening
/// it for reading; never blocks. Returns 0, or the error that kept it from
/// looking (the open then says why, in its own words).
Error IdentifyFile(const char* path, FileIdentity* identity);

/// Copies up to `size` bytes at `offset` of `file` to `dest` and returns how
/// many arrived: fewer than `size` only where the file ends. Returns -1 and
/// sets `*error` when the system fails the read; interrupted reads are
/// retried.
int32_t ReadAt(File file, int64_t offset, uint8_t* dest, int32_t size, Error* error);

/// Closes `file`; kNoFile is ignored.
void Close(File file);

/// One read of the system: up to `size` bytes at `offset`, 0 at the end of
/// the file, -1 with `*error` set on failure.
using ReadFunction = int64_t (*)(File file, int64_t offset, uint8_t* dest, int64_t size,
                                 Error* error);

/// Makes `ReadAt` read through `read` and returns the function it used until
/// now. Tests use it to make reads fail; the default is the system's read.
ReadFunction SetReadFunction(ReadFunction read);

// --- Writing outputs -------------------------------------------------------

/// What a name in a directory is, seen without following a link.
enum class EntryKind { kAbsent, kRegularFile, kDirectory, kLink, kOther };

/// Who may do what with a regular file: what its replacement keeps.
struct FileOwnership {
  uint32_t permissions = 0;  ///< the permission bits (0777 of the mode)
  uint32_t owner = 0;
  uint32_t group = 0;
};

/// Called by ListFolder for each entry of a directory: its name and what
/// it is, a link never followed.
using DirectoryVisitor = void (*)(void* context, const char* name, EntryKind kind);

/// How many processors the system offers this process, at least 1.
int32_t ProcessorCount();

/// Runs `work(context, k)` for k from 0 to `count - 1`, each in a thread of
/// its own (the calling thread takes k = 0), and returns when every one
/// has returned. Where threads cannot be made, they run one after another.
void RunInThreads(int32_t count, void (*work)(void* context, int32_t k), void* context);

/// Whether `path`, followed if it is a link, is a directory; never blocks.
bool IsDirectory(const char* path);

// --- Walking folders -------------------------------------------------------
//
// A walk that a link or a folder swapped in while it runs cannot lead
// astray: each folder below the one named is opened through the open folder
// above it, never through a link, and must be the folder its listing found
// (by identity); each file likewise. A path's length is never a limit.

/// An open folder, or kNoFolder.
using Folder = intptr_t;
inline constexpr Folder kNoFolder = -1;

/// What OpenFolderIn and OpenForReadingIn give, instead of a system's
/// error, where the entry is no longer what the listing found: a link now,
/// or another file or folder put in its place.
inline constexpr Error kEntryChanged = -7;

/// Opens the folder `path` (followed if it is a link: a name the user gave)
/// for listing, without waiting, and gives its identity. Returns 0, or the
/// error that kept it from opening (ENOTDIR, or the system's, for anything
/// but a folder).
Error OpenFolder(const char* path, Folder* folder, FileIdentity* identity);

/// Opens the entry `name` of `parent`, never through a link, as the folder
/// `expected` (its identity when the listing looked at it). Returns 0;
/// kEntryChanged where it is a link or not that folder any more; or the
/// system's error.
Error OpenFolderIn(Folder parent, const char* name, const FileIdentity& expected, Folder* folder);

/// Closes `folder`; kNoFolder is ignored.
void CloseFolder(Folder folder);

/// Hands every entry of `folder` (but "." and "..") to `visit`, in no
/// particular order, saying for each what the listing says it is, a link
/// never followed and no entry opened. Returns 0, or the error that kept it
/// from listing.
Error ListFolder(Folder folder, DirectoryVisitor visit, void* context);

/// Looks at the entry `name` of `folder` without following it: what it is
/// and, for a regular file or a folder, its identity. Returns 0, or the
/// error that kept it from looking.
Error InspectIn(Folder folder, const char* name, EntryKind* kind, FileIdentity* identity);

/// OpenForReading of the entry `name` of `folder`, never through a link:
/// kEntryChanged in `*error` where it is a link or not the file `expected`
/// any more.
File OpenForReadingIn(Folder folder, const char* name, const FileIdentity& expected,
                      FileIdentity* identity, int64_t* size, Error* error);

/// Makes `path` the directory every output name below is taken in, from
/// now on; nullptr goes back to the current directory. Never blocks on what
/// `path` turns out to be. Returns 0, or the error that says why it cannot
/// be used (it is missing, or not a directory); the directory used before
/// is then kept. On POSIX the directory is held open, so that a later
/// rename of it changes nothing of where the outputs go.
Error SetOutputDirectory(const char* path);

/// Hands every entry of the output directory (but "." and "..") to
/// `visit`, as ListFolder does. Returns 0, or the error that kept it from
/// listing.
Error ListOutputDirectory(DirectoryVisitor visit, void* context);

/// Whether a process of ID `pid` runs on the system now: on POSIX unless
/// kill(pid, 0) fails with ESRCH (one this process may not signal runs);
/// on Windows where a process of that ID has not ended.
bool ProcessRuns(unsigned long pid);

/// Looks at the output `name` without following it: sets `*kind`, and for
/// a regular file `*identity` and, when given, `*ownership` and `*size`.
/// Returns 0, or the error that kept it from looking.
Error Inspect(const char* name, EntryKind* kind, FileIdentity* identity,
              FileOwnership* ownership = nullptr, int64_t* size = nullptr);

/// Whether this process may write the existing regular file `name`; 0 when
/// it may, or the error that says why not (permission denied for a
/// read-only file).
Error CheckWritable(const char* name);

/// Reads up to `size` bytes from the start of the existing regular file
/// `name` into `dest`, opened without following a link and without
/// waiting, and sets `*got` to how many arrived (fewer only at its end).
/// Returns 0, or the error that kept it from reading.
Error ReadExisting(const char* name, uint8_t* dest, int32_t size, int32_t* got);

/// An output being written under a temporary name beside its own.
struct PendingOutput {
  File file = kNoFile;
  char temporaryName[48] = {};
  /// Set when a failure's clean-up could not remove the temporary file:
  /// why. The file is then left under `temporaryName`.
  Error cleanupError = 0;
};

/// Creates a new, empty temporary file in the output directory for the
/// output `name`: created exclusively, never through a link, under a hidden
/// name that no output has. It gets the permissions any new file gets, or,
/// to replace an existing file, `keep`'s permission bits and, where the
/// system lets this process give them, its owner and group (a refused owner
/// or group is no failure; a refused mode is, and leaves nothing behind).
/// Windows keeps what it gives any new file. Until it is committed or
/// abandoned, an interrupting signal removes it (see `PrepareProcess`); no
/// other file is ever removed. Only one output may be pending at a time.
Error BeginOutput(const char* name, const FileOwnership* keep, PendingOutput* output);

/// Writes all `size` bytes of `data` to `file`.
Error WriteAll(File file, const uint8_t* data, int32_t size);

/// Closes the temporary file and puts it in place of `name`. On any failure
/// removes it, so `name` keeps what it held; when it cannot be removed,
/// sets `cleanupError`.
Error CommitOutput(PendingOutput* output, const char* name);

/// Closes and removes the temporary file; when it cannot be removed, sets
/// `cleanupError`.
void AbandonOutput(PendingOutput* output);

// --- The process -----------------------------------------------------------

/// Whether standard output is a terminal that shows colour: on POSIX a
/// terminal whose TERM is set and not "dumb"; on Windows a console that
/// accepts virtual-terminal processing, which this turns on.
bool StandardOutputTakesColour();

/// Whether standard error is a terminal a line can be redrawn on: on POSIX
/// a terminal whose TERM is not "dumb"; on Windows a console that takes
/// virtual-terminal codes.
bool StandardErrorRedraws();

/// Milliseconds from some fixed moment, never going back.
int64_t MonotonicMilliseconds();

/// Whether text for standard error is best given as UTF-8: on POSIX when the
/// locale the environment names for characters (LC_ALL, LC_CTYPE, LANG)
/// takes UTF-8, the process's own locale left as it is; on Windows when
/// standard error is a console, which WriteText gives UTF-16 (a file or pipe
/// takes the bytes as they are); in a browser always.
bool EnvironmentTakesUtf8();

/// Whether the user asks for messages in Japanese, as GNU gettext on glibc
/// decides the language: on POSIX by JapaneseByGettextRules, from LANGUAGE
/// and the locale of messages the environment names (LC_ALL, else
/// LC_MESSAGES, else LANG; one that cannot be made counts as C), and only
/// where the locale of characters (LC_ALL, LC_CTYPE, LANG) has a set
/// CodesetShowsBeyondAscii takes (never under C, POSIX, ISO-8859-x or one
/// that cannot be made, whatever LANGUAGE says), the process's own locale
/// left as it is; on Windows when the user's interface
/// language is Japanese; in a browser never (the page asks for itself).
bool UserAsksForJapanese();

/// The rule: English under a locale of messages `messagesLocale` of C or
/// POSIX (LANGUAGE is then ignored); else the first entry of the colon list
/// `language` (null or empty: none) that has texts, Japanese for "ja" or
/// "ja_..." and English for "en" or "en_...", others skipped; else the
/// locale's own language: Japanese where it is "ja" or starts "ja_" or
/// "ja.".
bool JapaneseByGettextRules(const char* language, const char* messagesLocale);

/// Whether `codeset`, a character set's name as a system gives it ("UTF-8",
/// "utf8"), is UTF-8; false for nullptr.
bool CodesetIsUtf8(const char* codeset);

/// Whether a terminal of the character set `codeset` can show text beyond
/// ASCII from outside as it is: UTF-8, or a Japanese multibyte set (EUC-JP,
/// Shift_JIS, code page 932); false for any other (ANSI_X3.4-1968 of the C
/// locale, ISO-8859-x) and for nullptr.
bool CodesetShowsBeyondAscii(const char* codeset);

/// Whether `codeset` is a Japanese multibyte set: EUC-JP, Shift_JIS or code
/// page 932 by any of their names; false for nullptr.
bool CodesetIsJapaneseMultibyte(const char* codeset);

/// The character set text goes out in under the Japanese multibyte set
/// `codeset`: the vendors' supersets, so that every character a disk name
/// of code page 932 decodes to is shown as a character: "CP932" for
/// Shift_JIS by any name, "EUC-JP-MS" for EUC-JP; nullptr for any other.
const char* JapaneseOutputSet(const char* codeset);

/// Whether WriteText converts the text it is given from UTF-8: on POSIX
/// under a locale (the environment's, LC_ALL, LC_CTYPE, LANG) whose
/// character set is a Japanese multibyte one, to JapaneseOutputSet of it;
/// never elsewhere.
bool TextIsConverted();

/// Whether `stream` (standard output or standard error) is a terminal that
/// must be given printable ASCII alone: on POSIX a terminal whose locale
/// (the environment's, LC_ALL, LC_CTYPE, LANG; one that cannot be made
/// counts as C) has a character set CodesetShowsBeyondAscii refuses, where
/// a byte such as 0x9B would be obeyed as a control. Never on Windows, whose
/// console takes UTF-16, nor in a browser.
bool TerminalTakesOnlyAscii(std::FILE* stream);

/// Room for the UTF-8 of a disk name of 16 bytes of code page 932 (3 bytes
/// for each, at most) and its terminator.
inline constexpr size_t kDecodedNameSize = 16 * 3 + 1;

/// Decodes `length` bytes of code page 932 (Windows-31J: 0x5C is a
/// backslash, 0x7E a tilde, 0x87 0x40 is U+2460) into terminated UTF-8 at
/// `utf8`, which has room for `capacity` bytes, by the system's own
/// converter. True when every byte decodes and the text fits; otherwise
/// false, with `utf8` empty.
bool DecodeCp932(const char* bytes, size_t length, char* utf8, size_t capacity);

/// Writes `length` bytes of UTF-8 text to `stream` (standard output or
/// standard error). To a Windows console, text beyond ASCII goes out as
/// UTF-16, the stream's buffer flushed first so that lines keep their
/// order; where TextIsConverted, each character in the locale's set, one
/// it lacks as \xHH for each of its bytes, a C1 control (U+0080 to U+009F)
/// as \xC2\xHH, bytes that are no UTF-8 (a name already in the locale's
/// set) as they are; anywhere else, a file or pipe
/// included, the bytes go as they are.
void WriteText(std::FILE* stream, const char* bytes, size_t length);

/// The decision WriteText makes: whether text goes to the console as UTF-16.
/// Only when the stream is a console and the text holds a byte beyond ASCII.
bool TextGoesAsUtf16(bool console, const char* bytes, size_t length);

#ifdef _WIN32
/// The UTF-16 of `length` bytes of UTF-8, by the system's converter, in
/// `wide` (room for `capacity` units, not terminated): the units written, or
/// 0 when the text is empty, no UTF-8 or does not fit.
int Utf8ToUtf16(const char* bytes, int length, wchar_t* wide, int capacity);
#endif

/// Calls `entry` with the command line as UTF-8 and returns what it returns.
/// Here `argc` and `argv` are passed on as they are; where the system keeps
/// the command line in UTF-16, it is converted, so that names in any
/// language arrive whatever the console's code page.
int RunWithUtf8Arguments(int (*entry)(int, char**), int argc, char** argv);

/// Prepares a program that writes outputs: opens a placeholder on any closed
/// standard descriptor, so no file it opens takes a standard stream's place;
/// makes every catchable signal that ends a process (the ones from outside,
/// HUP, INT, QUIT, TERM, USR1, USR2, ALRM, VTALRM, PROF, XCPU, IO, PWR,
/// STKFLT and the real-time ones, and the faults, ABRT, BUS, FPE, ILL, SEGV,
/// TRAP, SYS; on Windows the console's Ctrl-C, Ctrl-Break and close) remove
/// the pending output's temporary file and then end the process as they
/// would have, except those the caller ignores or handles itself, which
/// stay as they are; turns an exceeded file size limit into a write error instead of
/// the end of the process. Returns false when standard output was closed.
bool PrepareProcess();

/// Makes a write to a pipe that nobody reads any more fail with an error
/// (EPIPE) instead of ending the process. Nothing on Windows, where that is
/// how such a write fails anyway.
void IgnoreBrokenPipe();

}  // namespace quorlin::platform

#endif  // QUORLIN_PLATFORM_FILES_H_

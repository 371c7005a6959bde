#include "tool/d88info.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "d88/d88_image.h"
#include "extract/growing.h"
#include "extract/plan.h"
#include "extract/run.h"
#include "info/disk_report.h"
#include "info/merge_report.h"
#include "info/report_run.h"
#include "info/scan.h"
#include "platform/files.h"
#include "report/d88info_lines.h"
#include "report/error_line.h"
#include "report/merge_words.h"
#include "report/printers.h"
#include "report/program_lines.h"
#include "report/scan_lines.h"
#include "report/verdict_words.h"
#include "tool/options.h"

namespace quorlin {

namespace {

// Whether standard output was open when d88info started.
bool standardOutputOpen = true;

// Whether the report so far has gone out.
bool ReportWritten() { return standardOutputOpen && FlushStandardOutput(); }

void ReportStandardOutputFailure() {
  SayCannotWriteStandardOutput("d88info", standardOutputOpen ? StandardOutputError() : EBADF);
}

// Writes `text` to standard output; returns the exit status.
int PrintAndExit(const char* text) {
  quorlin::platform::WriteText(stdout, text, std::strlen(text));
  AfterRun after;
  after.standardOutputWritten = ReportWritten();
  if (!after.standardOutputWritten) ReportStandardOutputFailure();
  return StatusAfterRun(Program::kD88Info, kInfoComplete, after);
}

// Whether the map may use colour: never with NO_COLOR set; anywhere with
// CLICOLOR_FORCE set (other than to 0); else on a terminal that shows it.
bool MapInColour() {
  const char* noColor = std::getenv("NO_COLOR");
  if (noColor != nullptr && *noColor != '\0') return false;
  // Asked first even when forced: on a Windows console it turns the
  // escape sequences on.
  const bool terminal = quorlin::platform::StandardOutputTakesColour();
  const char* force = std::getenv("CLICOLOR_FORCE");
  if (force != nullptr && *force != '\0' && std::strcmp(force, "0") != 0) return true;
  return terminal;
}

// The run, for the life of the process: the reader, where the outputs'
// sectors land, and the report with the room it is worked out in. At
// namespace scope, so that no guard of the C++ runtime is needed.
// Zero-filled static storage, never filled at start.
ReportStorage Storage;
DiskReport FirstReport;
RunRoom Room;
RunResult Result;
ReportRun Reports;

// Says every read of `report`'s file the system failed; returns whether
// there was one.
bool SayFailedReads(const DiskReport& report, const char* path) {
  bool failed = false;
  for (int32_t index = 0; index < report.imageCount; ++index) {
    if (!report.images[index].headerUnread) continue;
    SayUnreadHeader("d88info", path, index, report.images[index].headerError);
    failed = true;
  }
  if (report.unreadHeader >= 0) {
    SayUnreadHeader("d88info", path, report.unreadHeader, report.headerError);
    failed = true;
  }
  if (report.readError != 0) {
    SayImageUnread("d88info", path, report.readError);
    failed = true;
  }
  return failed;
}

void PrintReport(const DiskReport& report, ReportForm form) {
  switch (form) {
    case ReportForm::kText: PrintTextReport(report); break;
    case ReportForm::kMap: PrintMapReport(report, MapInColour()); break;
    case ReportForm::kJson: PrintJsonReport(report); break;
  }
}

// The report on the dumps the command line names: one file, or with
// --merge 2 to 16 of one disk, each opened and read once.
int ReportOnDumps(const CommandLine& line) {
  RunRequest request;
  request.paths = line.paths;
  request.dumpCount = line.pathCount;
  request.image = line.image;
  request.keeps = RunKeeps::kReports;
  // Each later dump's report and room (about 11 MB of address space each,
  // of which a real disk touches little) are taken as the run needs them.
  Reports.Use(&Storage, &FirstReport, &Room);
  request.reports = Reports.Maker();
  RunPlan(request, &Room, &Result);
  struct Release {
    ~Release() { Reports.Release(); }
  } release;
  const RunResult& result = Result;
  for (int32_t k = 0; k < result.givenCount; ++k) {
    const GivenDump& given = result.given[k];
    if (given.taken == DumpTaken::kNotOpened) {
      SayD88InfoCannotOpen(given.path, given.openError);
      return kInfoFailure;
    }
    if (given.taken == DumpTaken::kSameFile) {
      ReportSameDump("d88info", given.path, result.given[given.earlier].path);
    }
  }
  if (result.stop == RunStop::kNoRoom) {
    SayNoRoomFor(result.given[result.givenCount - 1].path);
    return kInfoFailure;
  }
  if (line.merge && result.stop == RunStop::kNoImage) {
    // No image to merge: said as quorlin says it, and nothing printed. A
    // header that could not be read is said once, with its reason.
    const char* path = result.given[result.givenCount - 1].path;
    if (result.verdict.nothing != NothingWritten::kUnreadHeader) {
      SayD88InfoNothingWritten(path, result.verdict);
    }
    SayFailedReads(*Reports.shown, path);
    return kInfoFailure;
  }
  const DiskReport& shown = *Reports.shown;
  PrintReport(shown, line.form);
  AfterRun after;
  after.standardOutputWritten = ReportWritten();
  if (!after.standardOutputWritten) {
    ReportStandardOutputFailure();
    return StatusAfterRun(Program::kD88Info, shown.verdict.d88infoStatus, after);
  }
  // A report made from reads the system failed would pass for the truth:
  // every one is said.
  if (result.stop == RunStop::kNoImage) {
    after.everyReadSucceeded = !SayFailedReads(shown, result.given[result.givenCount - 1].path);
  }
  for (int32_t k = 0; k < result.dumpCount; ++k) {
    after.everyReadSucceeded &= !SayFailedReads(*Reports.reports[k], result.DumpPath(k));
  }
  return StatusAfterRun(Program::kD88Info, shown.verdict.d88infoStatus, after);
}

// --- A scan of files and folders ------------------------------------------

// What a scan learnt of one entry, to print and count in path order.
struct ScanResult {
  TextBuffer text;
  int32_t images = 0;
  bool unread = false;
  bool folder = false;   // a folder that could not be listed
  bool skipped = false;  // a file no longer what the walk found: said as a link is, not at all
  int32_t cutComplete = 0;
  int32_t cutIncomplete = 0;
};

// One worker's room: its run's, with its reader, what it found of the last
// file, and the folder it was in.
struct ScanWorker {
  RunRoom room;
  RunResult result;
  ScannedFile file;
  ScanFolders folders;
};

struct ScanJob {
  const ScanWalk* walk = nullptr;
  int32_t files = 0;  // entries that are files
  ScanResult* results = nullptr;
  ScanWorker* workers = nullptr;
  std::atomic<size_t> next{0};
  bool json = false;
  bool wouldCutOnly = false;
  bool asciiOnly = false;
  // The progress line, drawn by the first worker alone.
  bool progress = false;
  std::atomic<int32_t> done{0};
  std::atomic<int32_t> cut{0};
  int64_t started = 0;
  int64_t drawn = -1;
};

// The progress line on standard error, once the scan has run for half a
// second, at most ten times a second.
void DrawProgress(ScanJob& job) {
  const int64_t now = quorlin::platform::MonotonicMilliseconds();
  if (now - job.started < 500 || (job.drawn >= 0 && now - job.drawn < 100)) return;
  job.drawn = now;
  TextBuffer line;
  line.Push('\r');
  AppendScanProgress(job.done.load(), job.files, job.cut.load(), &line);
  AppendText(&line, "\x1b[K");
  quorlin::platform::WriteText(stderr, line.Data(), line.Size());
  std::fflush(stderr);
}

// Opens the scan's one dump as the walk found it.
struct ScanOpening {
  const ScanWalk* walk;
  size_t entry;
  ScanFolders* folders;
};

intptr_t OpenScanned(void* context, int32_t, quorlin::FileId* identity, int64_t* size,
                     SystemError* error) {
  const ScanOpening& opening = *static_cast<const ScanOpening*>(context);
  quorlin::platform::FileIdentity opened;
  const quorlin::platform::File file =
      opening.folders->Open(*opening.walk, opening.entry, &opened, size, error);
  *identity = quorlin::FileId{opened.volume, opened.index};
  return file;
}

void ScanEntryInto(const ScanWalk& walk, size_t i, ScanWorker& worker, const ScanJob& job,
                   ScanResult* result) {
  const bool json = job.json;
  const bool asciiOnly = job.asciiOnly;
  const char* path = walk.Path(i);
  if (walk.entries[i].isFolder) {
    result->folder = true;
    result->unread = true;
    if (json) {
      UnlistedFolderJsonText(path, walk.entries[i].listError, &result->text);
    } else {
      UnlistedFolderText(path, walk.entries[i].listError, asciiOnly, &result->text);
    }
    return;
  }
  ScannedFile& file = worker.file;
  // Room for a file's line or two at once.
  result->text.Reserve(128);
  RunRequest request;
  request.paths = &path;
  request.dumpCount = 1;
  request.keeps = RunKeeps::kDigests;
  ScanOpening opening{&walk, i, &worker.folders};
  request.opener.context = &opening;
  request.opener.open = OpenScanned;
  worker.result.scanned = &file;
  RunPlan(request, &worker.room, &worker.result);
  if (worker.result.stop == RunStop::kNoRoom) {
    file.opened = false;
    file.openError = ENOMEM;
  }
  if (!file.opened && file.openError == quorlin::platform::kEntryChanged) {
    result->skipped = true;
    return;
  }
  result->images = file.imageCount;
  result->unread = !file.opened || file.readFailed;
  for (int32_t index = 0; index < file.imageCount; ++index) {
    if (!file.Cut(index)) continue;
    if (file.images[index].verdict.incomplete == 0) {
      ++result->cutComplete;
    } else {
      ++result->cutIncomplete;
    }
  }
  if (json) {
    // With --would-cut, a file's object where quorlin would cut an image of
    // it or a read failed.
    if (!job.wouldCutOnly || result->unread || result->cutComplete + result->cutIncomplete > 0) {
      ScanJsonText(file, &result->text);
    }
  } else {
    ScanLinesText(file, asciiOnly, job.wouldCutOnly, &result->text);
  }
}

// A worker: the next entry not taken, until there is none.
void ScanWork(void* context, int32_t k) {
  ScanJob& job = *static_cast<ScanJob*>(context);
  for (size_t i; (i = job.next.fetch_add(1)) < job.walk->entries.Size();) {
    ScanResult& result = job.results[i];
    ScanEntryInto(*job.walk, i, job.workers[k], job, &result);
    job.cut += result.cutComplete + result.cutIncomplete;
    if (!result.folder) ++job.done;
    if (job.progress && k == 0) DrawProgress(job);
  }
}

void KeepPath(void* context, const char* path) {
  static_cast<Growing<const char*>*>(context)->Push(path);
}

// `count` values of T made on the C library's heap, and unmade.
template <typename T>
T* MakeArray(size_t count) {
  T* values = static_cast<T*>(std::malloc(sizeof(T) * (count > 0 ? count : 1)));
  if (values == nullptr) std::abort();
  for (size_t i = 0; i < count; ++i) ::new (static_cast<void*>(values + i)) T();
  return values;
}
template <typename T>
void UnmakeArray(T* values, size_t count) {
  for (size_t i = 0; i < count; ++i) values[i].~T();
  std::free(values);
}

// d88info --scan: every file and folder the command line names, in order,
// `jobs` files at once; everything is printed in path order.
int Scan(const Growing<const char*>& paths, const CommandLine& line) {
  // The walk names the files first, reading none of them.
  ScanWalk walk;
  for (const char* path : paths) WalkForScan(path, &walk);
  const size_t entryCount = walk.entries.Size();
  int32_t fileEntries = 0;
  for (const ScanWalk::Entry& entry : walk.entries) fileEntries += entry.isFolder ? 0 : 1;
  ScanResult* results = MakeArray<ScanResult>(entryCount);
  const int32_t jobs = line.jobs > 0 ? line.jobs : quorlin::platform::ProcessorCount();
  const int32_t workerCount = static_cast<int32_t>(
      std::min<size_t>(static_cast<size_t>(jobs), std::max<size_t>(entryCount, 1)));
  ScanWorker* workers = MakeArray<ScanWorker>(static_cast<size_t>(workerCount));
  ScanJob job;
  job.walk = &walk;
  job.files = fileEntries;
  job.results = results;
  job.workers = workers;
  job.json = line.form == ReportForm::kJson;
  job.wouldCutOnly = line.wouldCut;
  job.asciiOnly = quorlin::platform::TerminalTakesOnlyAscii(stdout);
  job.progress = quorlin::platform::StandardErrorRedraws();
  job.started = quorlin::platform::MonotonicMilliseconds();
  quorlin::platform::RunInThreads(workerCount, ScanWork, &job);
  UnmakeArray(workers, static_cast<size_t>(workerCount));
  if (job.drawn >= 0) {
    // The line is erased: what stays is the scan's own.
    quorlin::platform::WriteText(stderr, "\r\x1b[K", 4);
    std::fflush(stderr);
  }

  ScanCounts counts;
  for (size_t i = 0; i < entryCount; ++i) {
    PrintScanText(results[i].text, job.json);
    if (results[i].skipped) continue;
    counts.images += results[i].images;
    counts.cutComplete += results[i].cutComplete;
    counts.cutIncomplete += results[i].cutIncomplete;
    if (results[i].folder) {
      ++counts.unreadFolders;
    } else {
      ++counts.files;
      counts.unreadFiles += results[i].unread ? 1 : 0;
    }
  }
  UnmakeArray(results, entryCount);
  if (!job.json) PrintScanAnswer(counts, job.asciiOnly);
  AfterRun after;
  after.standardOutputWritten = ReportWritten();
  if (!after.standardOutputWritten) ReportStandardOutputFailure();
  return StatusAfterRun(
      Program::kD88Info,
      DecideScan(counts.cutComplete + counts.cutIncomplete, counts.cutComplete > 0), after);
}

}  // namespace

int RunD88Info(int argc, char** argv) {
  ResetStandardOutputError();
  standardOutputOpen = quorlin::platform::PrepareProcess();
  OptionRules rules;
  rules.forms = true;
  rules.merge = true;
  rules.scan = true;
  // Every path, however many: a scan takes them all.
  Growing<const char*> paths;
  rules.visitPath = KeepPath;
  rules.pathContext = &paths;
  const CommandLine line = ParseCommandLine(argc, argv, rules);
  // -h, --help and --version stand alone.
  if (line.info != nullptr && argc == 2) {
    return PrintAndExit(line.help ? D88InfoHelpText() : "d88info " QUORLIN_VERSION "\n");
  }
  if (line.scan || line.jobs > 0 || line.wouldCut) {
    // --scan takes --json and -j alone, and one path at least.
    if (line.info != nullptr || line.error != OptionError::kNone) {
      ReportOptionError("d88info", line);
      SayD88InfoUsage();
      return kInfoFailure;
    }
    if (line.scan && line.notWithScan != nullptr) {
      SayD88InfoNotTogether("--scan", line.notWithScan);
      SayD88InfoUsage();
      return kInfoFailure;
    }
    if (!line.scan || line.pathCount == 0 || line.formCount > 1) {
      SayD88InfoUsage();
      return kInfoFailure;
    }
    return Scan(paths, line);
  }
  if (line.info == nullptr && line.error == OptionError::kNone && line.formCount <= 1 &&
      line.merge) {
    if (line.pathCount < 2 || line.pathCount > kMaxDumps) {
      SayD88InfoMergeCount();
      SayD88InfoUsage();
      return kInfoFailure;
    }
    return ReportOnDumps(line);
  }
  // One path and at most one form, on either side of it.
  if (line.info != nullptr || line.error != OptionError::kNone || line.pathCount != 1 ||
      line.formCount > 1) {
    if (line.info == nullptr && line.error == OptionError::kNone) {
      if (line.otherForm != nullptr) {
        SayD88InfoNotTogether(line.firstForm, line.otherForm);
      } else if (line.pathCount > 1 && !line.merge) {
        SayD88InfoSeveralFiles();
      }
    }
    ReportOptionError("d88info", line);
    SayD88InfoUsage();
    return kInfoFailure;
  }
  return ReportOnDumps(line);
}

}  // namespace quorlin

// One run of the plan on the dumps a program is given: the one entry every
// program goes through. It opens and identifies each dump (a file named
// again is read once), chooses the image, reads it (and, where a program
// counts them, the file's other images) in one sweep per file, merges
// several dumps, and decides; it prints nothing. What it learnt is in its
// result, for the program to print after it returns.
#ifndef QUORLIN_EXTRACT_RUN_H_
#define QUORLIN_EXTRACT_RUN_H_

#include <cstdint>

#include "d88/d88_image.h"
#include "extract/merge.h"
#include "extract/salvage.h"
#include "extract/scanned_file.h"
#include "extract/verdict.h"
#include "formats/dump.h"

namespace quorlin {

/// What a run keeps of what it reads, as its program needs it.
enum class RunKeeps : uint8_t {
  kBytes,    ///< quorlin: the outputs' bytes, for the cut
  kReports,  ///< d88info and the page: each dump's whole report, and the merge's
  kDigests,  ///< a scan: every image of the one file, decided without a byte kept
};

/// For RunKeeps::kReports: what works out d88info's report of each dump and
/// of their merge, and keeps them (info/report_run.h). The run chooses,
/// reads, merges and decides; the maker reads what a report shows beside the
/// outputs in the same sweep, and writes down what the run decided.
struct ReportMaker {
  void* context = nullptr;
  /// Reads dump `k` (the run's k-th, from 0), named `path` (decoded from
  /// `decoded` where it is of another format, else null), open in
  /// `reader` with the image of `choice` current where `choice.selected`
  /// (`selectError`: the read the system failed in making it so): sets
  /// `*salvage` to what the run decides from (nullptr with no image
  /// current). False when there was no room for it.
  bool (*read)(void* context, int32_t k, quorlin::D88Image& reader, const char* path,
               const formats::DecodedDump* decoded, const ImageChoice& choice,
               SystemError selectError, const PlanSalvage** salvage) = nullptr;
  /// Finishes dump `k`'s report with the run's verdict on it and every
  /// image's counts; returns whether some read of the dump failed, as the
  /// report says it (a header, its sectors, another image's).
  bool (*finish)(void* context, int32_t k, const RunVerdict& verdict,
                 const ImageCounts& counts) = nullptr;
  /// The merge of the run's first `count` dumps, as the run merged and
  /// decided it.
  void (*merge)(void* context, int32_t count, const MergedPlan& merged,
                const RunVerdict& verdict) = nullptr;
};

/// For a scan's file found in a folder: what opens it as the walk found
/// it, instead of by its path.
struct DumpOpener {
  void* context = nullptr;
  /// Opens dump `k` for reading (a file of the system, with its identity
  /// and length in bytes), or gives kNoFile and why in `*error`.
  intptr_t (*open)(void* context, int32_t k, quorlin::FileId* identity, int64_t* size,
                   SystemError* error) = nullptr;
};

/// The dumps of a run and what is asked of them.
struct RunRequest {
  /// The names given, in order (1 to kMaxDumps): each a path, or with
  /// `bytes` the name the dump's bytes are shown under.
  const char* const* paths = nullptr;
  /// The page's picks: each dump's bytes in memory and their length; null
  /// for dumps read by path. Bytes in memory have no file identity: no two
  /// are taken for one file.
  const uint8_t* const* bytes = nullptr;
  const int64_t* sizes = nullptr;
  /// Where set (and no `bytes`), what opens each dump in place of its
  /// path; no two are then taken for one file.
  DumpOpener opener;
  int32_t dumpCount = 0;
  int32_t image = 0;   ///< the image asked for (a scan reads them all)
  bool force = false;  ///< quorlin --force
  RunKeeps keeps = RunKeeps::kBytes;
  ReportMaker reports;  ///< for RunKeeps::kReports
};

/// What became of one name given to the run, in the order given.
struct GivenDump {
  const char* path = nullptr;
  DumpTaken taken = DumpTaken::kOpened;
  int32_t earlier = -1;         ///< kSameFile: the name (its index) of the dump it is
  SystemError openError = 0;    ///< kNotOpened: why
  int32_t unreadHeader = -1;    ///< the image whose header the file's scan could not read, or -1
  SystemError headerError = 0;  ///< and why
  /// Of a merge: the earlier name (its index) whose dump holds the same
  /// sectors, or -1.
  int32_t sameSectorsAs = -1;
  /// A dump of another format: what it was decoded from and how, the
  /// records the run read (in the room); null for a D88 file.
  const formats::DecodedDump* decoded = nullptr;
  SystemError readError = 0;  ///< quorlin: the first failed read of its outputs, or 0
  /// quorlin, for RunStop::kNoImage: the read the system failed when the
  /// image's header was read again, or 0.
  SystemError selectError = 0;
};

/// Where a run stopped before the last name given, at the last name it
/// looked at.
enum class RunStop : uint8_t {
  kNone,       ///< every name was taken
  kNotOpened,  ///< it could not be opened
  /// quorlin: the image asked for lies at or past the header the file's
  /// scan could not read (said with the name's open lines).
  kHeaderUnread,
  kNoImage,  ///< its image asked for could not be made current: the run goes as its own
  kNoRoom,   ///< the system gave no memory for its report
};

/// Storage a run works in, which its caller owns and keeps for the life of
/// what the result points to. Each program makes it once (the scan one per
/// worker); the large parts are the caller's static storage, given by
/// pointer, or taken from the C library's heap as a run needs them and
/// given back by Release.
struct RunRoom {
  quorlin::D88Image reader;

  // RunKeeps::kBytes: each dump's outputs and slots, the plan laid out in
  // `salvage` by the first. Both kBytes and kReports: the merged outputs,
  // the other images' counts.
  struct DumpArea {
    uint8_t area[kPlanBytes];
    // Raw storage, so that nothing is cleared at start-up: a dump's salvage
    // writes every member of its slots.
    alignas(SalvagedSlot) unsigned char slots[sizeof(SalvagedSlot) * kPlanSlotCount];
  };
  DumpArea* dumpAreas = nullptr;  ///< kMaxDumps of them
  PlanSalvage salvage;
  unsigned char* mergedStorage = nullptr;  ///< sizeof(MergedPlan), aligned for it
  uint8_t* mergedArea = nullptr;           ///< kPlanBytes
  ImageCountStorage* counting = nullptr;

  // RunKeeps::kDigests: one salvage for each image of the file, taken as
  // a file needs them and kept for the next.
  PlanSalvage* imageSalvages = nullptr;
  quorlin::ChainWalk* imageWalks = nullptr;  ///< kPlanTrackCount for each salvage
  int32_t imageSalvageRoom = 0;
  int32_t imageSalvagesLaidOut = 0;  ///< the first ones, whose plan is laid out

  // Dumps of other formats: each file's bytes, read whole, and what each
  // dump of the run decoded to, taken from the heap as a run needs them.
  Growing<uint8_t> fileBytes;
  formats::DecodedDump* decodedDumps[kMaxDumps] = {};

  RunRoom() = default;
  ~RunRoom() { Release(); }
  RunRoom(const RunRoom&) = delete;
  RunRoom& operator=(const RunRoom&) = delete;

  /// Gives back what the runs took from the heap.
  void Release();
};

/// What a run learnt, for its program to print.
struct RunResult {
  int32_t givenCount = 0;  ///< names looked at: all, or up to the one it stopped at
  GivenDump given[kMaxDumps];
  RunStop stop = RunStop::kNone;
  int32_t dumpCount = 0;              ///< different dumps read
  int32_t dumpGiven[kMaxDumps] = {};  ///< each dump's name, by index
  quorlin::FileId ids[kMaxDumps];     ///< each dump's file
  /// The image chosen in the dump decided on (the first; for kNoImage the
  /// one it stopped at), and the verdict: of that dump alone, or of the
  /// merge of several.
  ImageChoice choice;
  RunVerdict verdict;

  // RunKeeps::kBytes.
  /// The outputs to cut, when the run decided on outputs: the one dump's or
  /// the merged ones; null otherwise.
  const PlanSalvage* outputs = nullptr;
  const MergedPlan* merged = nullptr;  ///< of several dumps
  /// Of one file of several images whose image used lacks data for some
  /// output: every image's count of outputs with data, and the first read
  /// of another image that failed.
  bool countedImages = false;
  ImageCounts imageCounts;
  int32_t imageWithMoreData = -1;  ///< the image to point to, or -1

  // RunKeeps::kDigests: set by the caller before the run; what the scan
  // found of the file.
  ScannedFile* scanned = nullptr;

  /// The name given for dump `k`.
  const char* DumpPath(int32_t k) const { return given[dumpGiven[k]].path; }
};

/// Runs the plan on the dumps of `request` in `room` into `result`.
void RunPlan(const RunRequest& request, RunRoom* room, RunResult* result);

}  // namespace quorlin

#endif  // QUORLIN_EXTRACT_RUN_H_

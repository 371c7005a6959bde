// What an image decides about a run of quorlin, as facts: whether anything
// is written and why not, how many outputs are incomplete, only filler or
// hold data, and the exit status each program gives for it. Both programs
// and the page decide by this one function; report/verdict_words.h holds
// the words for it.
#ifndef QUORLIN_EXTRACT_VERDICT_H_
#define QUORLIN_EXTRACT_VERDICT_H_

#include <cstdint>
#include <new>

#include "d88/d88_image.h"
#include "extract/exit_status.h"
#include "extract/salvage.h"

namespace quorlin {

/// Why quorlin would write nothing.
enum class NothingWritten : uint8_t {
  kNo,           ///< it writes the outputs
  kNoImage,      ///< the file holds no disk image
  kNoSuchImage,  ///< the file holds images, but not the one asked for
  kNoByteFound,  ///< not one byte of any output is in the image, and no read failed
  kOnlyFiller,   ///< bytes were found and no read failed, but no output holds data
  /// Some output holds data, but none of the music blocks (the outputs on
  /// tracks 48 to 52) does though bytes of them were found, none of them
  /// flagged, and no read failed: another disk's system area.
  kLooksLikeAnotherDisk,
  kUnreadHeader,  ///< the system failed the read of the header of the image asked for
};

/// Which image of the file a run uses, and what the file holds.
struct ImageChoice {
  int32_t imageCount = 0;     ///< images in the file
  int32_t image = 0;          ///< the image asked for
  bool selected = false;      ///< it could be made current
  int32_t unreadHeader = -1;  ///< the image whose header the scan could not read, or -1
  /// quorlin --force: the outputs of an image of filler only, or of one
  /// that looks like another disk, are written all the same.
  bool force = false;
  /// Of a merge: some sector is a conflict, short or missing (the outputs
  /// are not whole, as when one is short), and whether a read of some dump
  /// failed (its header or its sectors, as a failed read of one file).
  bool mergeLacksSectors = false;
  bool mergeReadFailed = false;
};

/// What the image decides about a run.
struct RunVerdict {
  NothingWritten nothing = NothingWritten::kNo;
  int32_t image = 0;       ///< the image used
  int32_t imageCount = 0;  ///< images in the file
  /// The image whose header could not be read (for kUnreadHeader the one
  /// asked for), or -1.
  int32_t unreadHeader = -1;
  int32_t incomplete = 0;        ///< outputs that lack bytes
  int32_t fillerOnly = 0;        ///< outputs whose bytes found all have one value
  int32_t holdingData = 0;       ///< outputs whose bytes found hold two values or more
  int32_t completeWithData = 0;  ///< outputs complete and holding data
  /// Why nothing would be written without --force, when `force` made the
  /// run write (kOnlyFiller or kLooksLikeAnotherDisk); kNo otherwise.
  NothingWritten forcedPast = NothingWritten::kNo;
  quorlin::SystemError readError = 0;  ///< the first read of the outputs the system failed
  /// quorlin's exit status in an empty directory: what the directory does
  /// (an output kept or refused, a failed write, standard output) can only
  /// raise it to 2.
  int32_t quorlinStatus = kStatusComplete;
  /// d88info's exit status, before what standard output does.
  int32_t d88infoStatus = kInfoComplete;
};

/// Decides the run of the plan on `choice`'s image, from what `salvage`
/// (by SalvagePlan or a merge, or nullptr when the image could not be made
/// current) read of it: the one place every program's exit status is
/// worked out, for one file and for a merge.
RunVerdict DecideRun(const ImageChoice& choice, const PlanSalvage* salvage);

/// The program a status is worked out for.
enum class Program : uint8_t { kQuorlin, kD88Info };

/// What a program learns after its run that can raise its exit status.
struct AfterRun {
  bool everyOutputWritten = true;     ///< quorlin: each output cut as the run decided
  bool standardOutputWritten = true;  ///< what went to standard output arrived
  bool everyReadSucceeded = true;     ///< no read said after the run failed
};

/// The exit status of `program` once its run decided `decided` (a
/// verdict's status, or kStatusComplete/kInfoComplete for --help and
/// --version) and it learnt `after`: quorlin's goes up to
/// kStatusIncomplete, d88info's to kInfoFailure, for anything that failed.
int StatusAfterRun(Program program, int decided, const AfterRun& after);

/// d88info --scan's status from its totals: complete where some image
/// would be cut complete, incomplete where images would be cut but none
/// complete, a failure where none would be cut.
int DecideScan(int32_t imagesCut, bool anyCutComplete);

/// Whether d88info shows the 24 outputs of a run of `verdict`: it does
/// unless the file has no such image or not one byte of any output.
bool ShowsOutputs(const RunVerdict& verdict);

/// Whether --force writes the outputs quorlin refuses for `reason`: an
/// image of filler only, or one that looks like another disk.
bool ForceWrites(NothingWritten reason);

/// Whether the run leaves some output without data (incomplete, filler
/// only, nothing found): only then is another image of the file worth
/// pointing to.
bool SomeOutputLacksData(const RunVerdict& verdict);

/// Outputs complete and holding data, as `salvage` read them.
int32_t CountCompleteWithData(const PlanSalvage& salvage);

/// Room for every image's outputs, read in one sweep for their counts.
struct ImageCountRoom {
  uint8_t transferBuffers[quorlin::D88Image::kMaxImages][kPlanBytes];
  PlanSalvage salvages[quorlin::D88Image::kMaxImages];
  quorlin::ChainWalk walks[quorlin::D88Image::kMaxImages * kPlanTrackCount];
};

/// Static storage for an ImageCountRoom that costs nothing until the room
/// is made, for a file of several images: trivial, so that static storage
/// of it is zero-filled by the system, never at start by the program.
struct ImageCountStorage {
  alignas(ImageCountRoom) unsigned char bytes[sizeof(ImageCountRoom)];
  /// Makes the room (again) and returns it.
  ImageCountRoom* Make() { return ::new (static_cast<void*>(bytes)) ImageCountRoom; }
};

/// Every image's count of outputs complete and holding data, and the first
/// read of another image than the one used that the system failed.
struct ImageCounts {
  int32_t counts[quorlin::D88Image::kMaxImages] = {};
  quorlin::SystemError error = 0;  ///< -1 for a header that came short
  int32_t failedImage = -1;        ///< the image of that read
  bool atHeader = false;           ///< it was the image's header
};

/// CountDataByImage into `counts`.
void CountImages(quorlin::D88Image& image, int32_t used, int32_t usedCount, ImageCountStorage* room,
                 ImageCounts* counts);

/// For every image of the open file of `image`, the outputs complete and
/// holding data there, into `counts[index]` (ImageCount() entries); an
/// image that cannot be made current counts 0. Image `used`, already read,
/// is given `usedCount` and not read again; the others are read in one
/// sweep of the file, in `room` (about 4.8 MB, made only when there are other
/// images to read). Leaves no image current: select the one used again
/// afterwards. Returns the first read the system failed (its image in `*failedImage`, and whether
/// it was that image's header in `*atHeader`), or 0; the reader's read error is cleared.
quorlin::SystemError CountDataByImage(quorlin::D88Image& image, int32_t used, int32_t usedCount,
                                      ImageCountStorage* room, int32_t* counts,
                                      int32_t* failedImage, bool* atHeader);

/// The image to point a user to: of the images other than `used`, the one
/// with the highest count (the lowest index among equals), when that count
/// is above the count of `used`; -1 otherwise.
int32_t ImageWithMoreData(const int32_t* counts, int32_t imageCount, int32_t used);

}  // namespace quorlin

#endif  // QUORLIN_EXTRACT_VERDICT_H_

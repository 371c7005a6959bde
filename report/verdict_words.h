// The words for a run's verdict and for an output of filler: one table,
// used by quorlin's lines, d88info's reports and, through the JSON, the
// page.
#ifndef QUORLIN_REPORT_VERDICT_WORDS_H_
#define QUORLIN_REPORT_VERDICT_WORDS_H_

#include <cstddef>
#include <cstdint>

#include "extract/salvage.h"
#include "extract/verdict.h"
#include "report/words_room.h"

namespace quorlin {

/// Room for any text below, in any language.
inline constexpr size_t kVerdictTextSize = kWordsRoom;

/// Why quorlin would write nothing, such as "no disk image in the file" or
/// "no image 3 in the file; its images are numbered 0 to 1"; "" for kNo.
void WhyNothingText(const RunVerdict& verdict, char* text, size_t size);

/// What quorlin says after "quorlin: FILE: " when it writes nothing: the
/// reason, and "; nothing written" for a file whose image it read ("no
/// byte of the 24 outputs is in the image; nothing written"), with " (--force
/// writes them)" where --force would; "" for kNo.
void QuorlinNothingText(const RunVerdict& verdict, char* text, size_t size);

/// What the programs say, after "PROG: FILE: " and before ": REASON", of
/// a header the system failed to read: "cannot read the image" for image 0,
/// "cannot read the header of image K" for another.
void HeaderFailureText(int32_t image, char* text, size_t size);

/// The same for the sectors of another image than the one used, read for
/// its count of outputs with data: "cannot read image K".
void OtherImageFailureText(int32_t image, char* text, size_t size);

/// d88info's summary of the outputs: "all 24 outputs complete", "all 24
/// outputs complete, F of them only filler", "N of 24 outputs incomplete"
/// or "N of 24 outputs incomplete, F only filler".
void SummaryText(const RunVerdict& verdict, char* text, size_t size);

/// The note on an output of filler only: "all L bytes are 0xVV: filler,
/// ..." for a complete one, "all X bytes found are 0xVV: filler, ..." for
/// one found in part; "" for any other output.
void FillerText(const SalvagedOutput& output, char* text, size_t size);

}  // namespace quorlin

#endif  // QUORLIN_REPORT_VERDICT_WORDS_H_

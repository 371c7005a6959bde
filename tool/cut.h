// Writing one salvaged output into its file, and saying what it lacks.
#ifndef QUORLIN_TOOL_CUT_H_
#define QUORLIN_TOOL_CUT_H_

#include <cstdint>

#include "d88/d88_image.h"
#include "extract/merge.h"
#include "extract/salvage.h"
#include "tool/output_file.h"

namespace quorlin {

/// A merge, as the lines of its outputs name it.
struct MergeView {
  const MergedPlan* plan = nullptr;
  const char* const* paths = nullptr;  ///< each dump's path, by index
};

/// Starts a run of cuts: forgets what earlier runs in this process left.
void BeginCuts();

/// Prints the progress line of `output`, read by `SalvagePlan` into
/// `salvage`, then a line for each run of its sectors that the dump flagged
/// and whose bytes it holds, and writes its `cut->length` bytes to the file
/// named after it in the current directory.
///
/// An existing regular file of that name is replaced only once the new one
/// is complete, keeps its permissions, and is never replaced by an output
/// of which no byte was found; a link, a directory, any other kind of file,
/// a read-only file and the image being read are left as they are. When
/// the system failed a read of the output, it is not written at all. When
/// a failed output's temporary file cannot be removed, the line says so
/// and no later cut of the run makes another.
/// Reports each of these, and an output that lacks bytes, on standard
/// error, and then returns false; true when the output was written
/// complete.
/// `read` are the files being read: none is ever an output.
///
/// With `merge` (a run of several dumps, whose merged outputs `salvage`
/// holds), a line for each run of its sectors with the same label other
/// than good in the first dump takes the place of the flagged-sector lines,
/// and no shortfall line is written: the labels say it.
bool CutFile(const PlanSalvage& salvage, const SalvagedOutput& output, const FilesRead& read,
             const MergeView* merge = nullptr);

}  // namespace quorlin

#endif  // QUORLIN_TOOL_CUT_H_

// The command line of quorlin and d88info, as users type it: options before
// or after the path, `--` ends them, `-` alone is a file named "-".
#ifndef QUORLIN_TOOL_OPTIONS_H_
#define QUORLIN_TOOL_OPTIONS_H_

#include <cstdint>

#include "extract/merge.h"
#include "report/program_lines.h"

namespace quorlin {

/// The options a program takes besides -h, --help, --version and --image.
struct OptionRules {
  bool directory = false;  ///< -C DIR (quorlin)
  bool forms = false;      ///< --map and --json (d88info)
  bool merge = false;      ///< --merge, which takes several paths
  bool force = false;      ///< -f and --force (quorlin)
  bool scan = false;       ///< --scan and -j N (d88info)
  /// When set, called with every path of the command line, in order,
  /// however many there are.
  void (*visitPath)(void* context, const char* path) = nullptr;
  void* pathContext = nullptr;
};

/// Paths kept of a command line: a merge's most dumps, and one more to
/// tell too many.
inline constexpr int32_t kMaxPaths = kMaxDumps + 1;

enum class ReportForm : uint8_t { kText, kMap, kJson };

struct CommandLine {
  /// The first of -h, --help or --version, wherever it stands: it wins
  /// over everything else.
  const char* info = nullptr;
  bool help = false;  ///< `info` is -h or --help

  OptionError error = OptionError::kNone;  ///< the first error
  const char* errorArgument = nullptr;     ///< the option or value it names

  const char* path = nullptr;  ///< the last path given
  int32_t pathCount = 0;
  const char* paths[kMaxPaths] = {};  ///< the first kMaxPaths paths, in order
  bool merge = false;                 ///< --merge
  int32_t image = 0;                  ///< --image N, 0 without
  bool imageGiven = false;            ///< --image was given
  bool scan = false;                  ///< --scan
  bool wouldCut = false;              ///< --would-cut (d88info --scan)
  int32_t jobs = 0;                   ///< -j N, 0 without
  bool force = false;                 ///< -f or --force
  const char* directory = nullptr;    ///< -C DIR, or nullptr
  ReportForm form = ReportForm::kText;
  int32_t formCount = 0;  ///< --map and --json given, together
  /// The first form given, and the first other one after it, by the names
  /// given; nullptr where there is none.
  const char* firstForm = nullptr;
  const char* otherForm = nullptr;
  /// The first of --map, --merge and --image given, which --scan does not
  /// take (its name without a value), or nullptr.
  const char* notWithScan = nullptr;
};

/// Reads `argv[1..argc-1]` by `rules`; never fails, the errors are in the
/// result. A value of an option that is -h, --help or --version counts as
/// that option, and leaves the option without its value.
CommandLine ParseCommandLine(int argc, char** argv, const OptionRules& rules);

/// Writes the line for `line.error` on standard error, `program` first
/// ("quorlin: unknown option: -x"), the option or value escaped as a path.
void ReportOptionError(const char* program, const CommandLine& line);

}  // namespace quorlin

#endif  // QUORLIN_TOOL_OPTIONS_H_

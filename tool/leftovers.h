// What a run stopped by force (SIGKILL, a power loss) can leave: a hidden
// temporary output in the output directory, never put in place. quorlin
// says each one it finds and leaves it as it is.
#ifndef QUORLIN_TOOL_LEFTOVERS_H_
#define QUORLIN_TOOL_LEFTOVERS_H_

#include <cstddef>

namespace quorlin {

/// Whether `entry`, a name of the output directory, is one of quorlin's
/// temporary names, ".NAME.quorlin-PID-N" for an output NAME of the plan;
/// sets `*pid` to the process it names.
bool IsTemporaryOutputName(const char* entry, unsigned long* pid);

/// Says, on standard error and in byte order of their names, each regular
/// file of the output directory with a temporary name whose process no
/// longer runs: "quorlin: NAME: left by an earlier run that was stopped;
/// it is not used, remove it when no quorlin runs here". Nothing is read,
/// changed or removed; a directory that cannot be listed says nothing.
void SayLeftovers();

}  // namespace quorlin

#endif  // QUORLIN_TOOL_LEFTOVERS_H_

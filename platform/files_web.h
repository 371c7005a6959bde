// What the browser page gives the platform layer and takes from it: the
// file the user picked, held in memory, and the outputs, kept in memory for
// the page instead of written to a directory.
#ifndef QUORLIN_PLATFORM_FILES_WEB_H_
#define QUORLIN_PLATFORM_FILES_WEB_H_

#include <cstdint>

namespace quorlin::platform {

/// Makes `size` bytes at `data` the file `name`, the only one there is:
/// `OpenForReading(name)` opens it. The bytes stay the caller's and must
/// live while the file is open. Forgets every output kept so far.
void ProvideFile(const char* name, const uint8_t* data, int64_t size);

/// The bytes of the output committed under `name`, or nullptr; `*size` is
/// set to their length.
const uint8_t* KeptOutput(const char* name, int32_t* size);

}  // namespace quorlin::platform

#endif  // QUORLIN_PLATFORM_FILES_WEB_H_

// Inside the platform layer: the one read each kind of system implements,
// which ReadAt (platform/read_at.cc) is built on.
#ifndef QUORLIN_PLATFORM_SYSTEM_READ_H_
#define QUORLIN_PLATFORM_SYSTEM_READ_H_

#include "platform/files.h"

namespace quorlin::platform {

/// One read of the system, as a ReadFunction: up to `size` bytes at
/// `offset`, 0 at the end of the file, -1 with `*error` set on failure.
/// An interrupted read is tried again.
int64_t SystemRead(File file, int64_t offset, uint8_t* dest, int64_t size, Error* error);

/// The words for one of the kNotRegular codes, or nullptr for any other.
const char* NotRegularText(Error error);

/// The error given for a failed read that named none.
extern const Error kReadFault;

}  // namespace quorlin::platform

#endif  // QUORLIN_PLATFORM_SYSTEM_READ_H_

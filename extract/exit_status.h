// The exit statuses of both programs, named once. Every status is decided
// in extract/: DecideRun for a run, StatusAfterRun (extract/verdict.h) for
// what a program learns after it, DecideScan for a scan's totals.
#ifndef QUORLIN_EXTRACT_EXIT_STATUS_H_
#define QUORLIN_EXTRACT_EXIT_STATUS_H_

namespace quorlin {

/// quorlin's exit statuses.
enum QuorlinStatus : int {
  kStatusComplete = 0,  ///< every output written complete
  /// Nothing written: wrong arguments, a file that cannot be opened, no
  /// image (or not the one asked for), no byte found, no data (without
  /// --force), an image header that cannot be read, a directory that cannot
  /// be written into.
  kStatusUsage = 1,
  /// Every output attempted, but some is short, unread, unwritten or kept,
  /// another read failed, or standard output could not be written.
  kStatusIncomplete = 2,
};

/// d88info's exit statuses.
enum D88InfoStatus : int {
  kInfoComplete = 0,  ///< quorlin would write every output complete
  /// Wrong arguments, a file that cannot be opened, a read the system
  /// failed, a file quorlin would write nothing from, or a report that
  /// cannot be written.
  kInfoFailure = 1,
  kInfoIncomplete = 2,  ///< some output would be short, or a merge is not whole
};

}  // namespace quorlin

#endif  // QUORLIN_EXTRACT_EXIT_STATUS_H_

// The files that cost the reader most, for the benchmarks.
#ifndef QUORLIN_BENCH_WORST_FILE_H_
#define QUORLIN_BENCH_WORST_FILE_H_

#include <cstddef>

#include "testing/d88_builder.h"

namespace bench {

/// A file made to keep the track walk going as long as possible: track 0
/// holds records with no data whose sector counts never end the walk (the
/// first says 2, every later one 1), filling about `fileSize` bytes. With
/// `planSectors`, the chain ends in every sector quorlin reads, and every
/// track it reads starts at the head of the chain: a reader that walks for
/// each sector walks the whole file 117 times.
d88test::Bytes EndlessTrack(size_t fileSize, bool planSectors = false);

/// One chain of 16 KiB records, each claiming 0xFFFF sectors, filling about
/// `fileSize` bytes, with all 164 track entries at different records of it:
/// a reader that walks each track, or each chain entry, on its own walks
/// most of the file for each of the nine tracks quorlin reads.
d88test::Bytes ManyEntries(size_t fileSize);

/// One chain of records with no data, filling about `fileSize` bytes, with
/// all 164 track entries at different records of its start: what a listing
/// of every track, walked apart, reads and prints again and again.
d88test::Bytes ListingShape(size_t fileSize);

}  // namespace bench

#endif  // QUORLIN_BENCH_WORST_FILE_H_

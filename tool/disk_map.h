// d88info --map: a picture of the tracks quorlin reads.
#ifndef QUORLIN_TOOL_DISK_MAP_H_
#define QUORLIN_TOOL_DISK_MAP_H_

#include <cstdint>

#include "d88/d88_image.h"
#include "extract/salvage.h"

/// Prints on standard output one row per track index the outputs read, one
/// column per R of the plan's range, each cell naming the output its sector
/// feeds and marking a sector that is missing, short, cut off or flagged by
/// the dump, or a present sector that no output uses; then a legend. With
/// `colour`, cells are coloured by what they mark as well; the text carries
/// the same information without it.
void PrintDiskMap(D88Image& image, const PlanSalvage& salvage, bool colour);

#endif  // QUORLIN_TOOL_DISK_MAP_H_

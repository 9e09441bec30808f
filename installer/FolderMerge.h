#pragma once

#include <string>

namespace pivrel {

// Moves every entry of from into to, as an extraction that overwrites would
// place it, but never through a link of to: a file (or link) replaces what has
// its name unless that is a folder, a link going as a link; a folder is merged
// into a folder of that name and replaces anything else of that name. Both lie
// on one file system. False at the first entry that cannot be moved (a file
// where to holds a folder); what moved before stays moved.
bool MoveEntriesInto(const std::string &from, const std::string &to);

// Whether MoveEntriesInto(from, to) finds nothing in its way (no file where to
// holds a folder). Nothing moves.
bool CanMoveEntriesInto(const std::string &from, const std::string &to);

} // namespace pivrel

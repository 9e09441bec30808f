#pragma once

#include <string>
#include <string_view>

namespace pivrel {

// The channel tag a download carries in its file name: "PivrelSetup.abc" gives
// "abc", "PivrelSetup" gives "". Only the file name counts, so dots in folder
// names never leak into the tag; every ".exe" is dropped first, as downloads
// named for Windows may still carry it.
std::string ChannelTagFromProgramPath(std::string_view programPath);

} // namespace pivrel

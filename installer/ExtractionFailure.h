#pragma once

#include <string>
#include <string_view>

namespace pivrel {

// The words for a package that 7-Zip, reading it, ended with an error: one
// whose encrypted headers the password does not open, or one whose data or
// structure is broken; empty when what 7-Zip wrote names neither.
std::string PackageFailureText(std::string_view sevenZipOutput);

// The words for an extraction into folder that 7-Zip ended with an error,
// read from what 7-Zip wrote: a full file system, or a package failure as
// above; any other failure names the folder only.
std::string ExtractionFailureText(std::string_view sevenZipOutput, const std::string &folder);

} // namespace pivrel

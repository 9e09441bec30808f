#pragma once

#include "installer/ResourceTrailer.h"

#include <optional>
#include <string>
#include <string_view>

namespace pivrel {

// The running program's own file and the resources appended to it.
struct SetupProgram {
    std::string Path;  // canonical, as the kernel reports it
    std::string Bytes; // the whole file
    std::optional<ResourceTable> Table;

    bool Has(std::string_view name) const { return Table && Table->Find(name); }
    // The resource's bytes; empty when it is missing.
    std::string_view Resource(std::string_view name) const;
};

// Reads the running program's file. A file that cannot be read gives a
// program without resources.
SetupProgram LoadSetupProgram();

} // namespace pivrel

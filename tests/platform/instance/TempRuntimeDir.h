#pragma once

#include "tests/platform/ScopedEnv.h"
#include "tests/platform/process/TempFolder.h"

#include <string>

namespace pivrel::test {

// A private folder standing in for $XDG_RUNTIME_DIR for the life of the object.
class TempRuntimeDir {
public:
    TempRuntimeDir() { env_.Set("XDG_RUNTIME_DIR", root_.Path()); }

    // With a trailing slash.
    std::string Folder() const { return root_.Path() + "/"; }

private:
    TempFolder root_; // made before the environment points at it, removed after it is restored
    ScopedEnv env_;
};

} // namespace pivrel::test

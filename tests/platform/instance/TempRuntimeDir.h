#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdlib.h>
#include <string>

namespace pivrel::test {

// A private folder standing in for $XDG_RUNTIME_DIR for the life of the object.
class TempRuntimeDir {
public:
    TempRuntimeDir()
    {
        char pattern[] = "/tmp/pivrel-runtime-XXXXXX";
        root_ = ::mkdtemp(pattern);
        if (const char *old = std::getenv("XDG_RUNTIME_DIR"))
            saved_ = old;
        ::setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
    }
    ~TempRuntimeDir()
    {
        if (saved_)
            ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TempRuntimeDir(const TempRuntimeDir &) = delete;
    TempRuntimeDir &operator=(const TempRuntimeDir &) = delete;

    // With a trailing slash.
    std::string Folder() const { return root_ + "/"; }

private:
    std::string root_;
    std::optional<std::string> saved_;
};

} // namespace pivrel::test

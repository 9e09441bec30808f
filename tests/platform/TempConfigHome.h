#pragma once

#include "tests/platform/ScopedEnv.h"
#include "tests/platform/process/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace pivrel::test {

// A private folder standing in for the user's home and configuration folder
// for the life of the object; the real home is never touched.
class TempConfigHome {
public:
    TempConfigHome()
    {
        env_.Set("HOME", root_ / "home");
        env_.Set("XDG_CONFIG_HOME", root_ / "config");
    }

    const std::string &Root() const { return root_.Path(); }
    std::string ConfigHome() const { return root_ / "config/"; }
    std::string SettingsFolder() const { return ConfigHome() + "Pivrel/"; }

    static std::optional<std::string> Read(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Write(const std::string &path, const std::string &bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

private:
    TempFolder root_; // made before the environment points at it, removed after it is restored
    ScopedEnv env_;
};

} // namespace pivrel::test

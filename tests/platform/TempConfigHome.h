#pragma once

#include <cstdlib>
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
        char pattern[] = "/tmp/pivrel-config-XXXXXX";
        root_ = ::mkdtemp(pattern);
        Save("XDG_CONFIG_HOME", savedConfig_);
        Save("HOME", savedHome_);
        ::setenv("HOME", (root_ + "/home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    }
    ~TempConfigHome()
    {
        Restore("XDG_CONFIG_HOME", savedConfig_);
        Restore("HOME", savedHome_);
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TempConfigHome(const TempConfigHome &) = delete;
    TempConfigHome &operator=(const TempConfigHome &) = delete;

    const std::string &Root() const { return root_; }
    std::string ConfigHome() const { return root_ + "/config/"; }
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
    static void Save(const char *name, std::optional<std::string> &slot)
    {
        if (const char *value = std::getenv(name))
            slot = value;
    }
    static void Restore(const char *name, const std::optional<std::string> &slot)
    {
        if (slot)
            ::setenv(name, slot->c_str(), 1);
        else
            ::unsetenv(name);
    }

    std::string root_;
    std::optional<std::string> savedConfig_, savedHome_;
};

} // namespace pivrel::test

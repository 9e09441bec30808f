/*
 * A temporary folder owned by one object: created under a unique name from a mkdtemp pattern and
 * removed with everything in it on destruction. `operator/` builds paths inside it and `AddScript`
 * writes executable files there.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace pivrel::test {

// A private temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pivrel-test-XXXXXX").string();
        // `mkdtemp` rewrites the XXXXXX part inside the buffer it is given, which is why the
        // pattern's own storage is passed and then kept.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        // Errors are ignored so the destructor never throws.
        std::filesystem::remove_all(path_, ignored);
    }
    // Copying is deleted so two objects never remove the same folder.
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::string &Path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

    // Writes an executable script into the folder and returns its path.
    std::string AddScript(const std::string &name, const std::string &text) const
    {
        const std::string file = *this / name;
        std::ofstream(file) << text;
        // `owner_all` gives the owner read, write and execute, making the file runnable.
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
        return file;
    }

private:
    std::string path_;
};

} // namespace pivrel::test

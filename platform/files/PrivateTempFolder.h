#pragma once

#include <string>

namespace pivrel {

// A new owner-only folder under $TMPDIR (or /tmp), or under parent when one
// is given (a path with a trailing "/"), removed with everything in it when
// the object ends.
class PrivateTempFolder {
public:
    explicit PrivateTempFolder(const std::string &prefix, const std::string &parent = {});
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder &) = delete;
    PrivateTempFolder &operator=(const PrivateTempFolder &) = delete;

    // False when the folder could not be made.
    bool Valid() const { return !path_.empty(); }
    // With a trailing "/"; empty when not Valid.
    const std::string &Path() const { return path_; }

private:
    std::string path_;
};

} // namespace pivrel

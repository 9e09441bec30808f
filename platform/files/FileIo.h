#pragma once

#include "platform/files/UniqueFd.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace pivrel {

// Creates the folder and any missing parents; folders made here are owner-only.
// True when the folder exists afterwards.
bool EnsureFolder(const std::string &path);

// Opens a file for reading only when it is a regular file, and never waits
// doing so (opening a FIFO for reading would wait for a writer). Empty (Get()
// below 0) when it is missing, unreadable or anything else than a regular file;
// st (when given) receives what the file is.
UniqueFd OpenRegularFile(const std::string &path, struct stat *st = nullptr);

// Reads a whole regular file. False when it is missing, not a regular file
// (a FIFO would block), unreadable, or larger than maxBytes.
bool ReadWholeFile(const std::string &path, std::string &out, std::size_t maxBytes);

// Replaces the file at path with bytes: they go to a temporary owner-only file
// in the same folder, reach the disk, and only then take the old file's name,
// so a crash at any moment leaves the old file or the new one whole, never a
// mix. On failure the old file stays as it was; error (when given) says why.
bool WriteFileAtomically(const std::string &path, std::string_view bytes, std::string *error = nullptr);

// A file written piece by piece, for data that arrives over time.
class FileWriter {
public:
    FileWriter() = default;
    FileWriter(const FileWriter &) = delete;
    FileWriter &operator=(const FileWriter &) = delete;

    // Creates the file owner-only, or empties it when it exists. False when
    // it cannot be created (its folder missing, no permission).
    bool Create(const std::string &path);
    bool Write(std::string_view bytes);
    // Closes the file; false when a write failed on the way.
    bool Close();

private:
    UniqueFd fd_;
};

} // namespace pivrel

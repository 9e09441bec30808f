/*
 * Wraps POSIX file calls: creating folders, reading only regular files up to a size cap, replacing
 * a file atomically through a temporary file and a rename, and writing a file piece by piece.
 * UniqueFd holds each descriptor so that every way out closes it.
 */
#include "FileIo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pivrel {

namespace {
bool WriteAll(int fd, std::string_view bytes)
{
    // Loops because write may take fewer bytes than it was given. An interrupted call is retried;
    // any other error ends the write.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string FolderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // For example, "/a/b" gives "/a", "/b" gives "/", and "b" gives the current folder ".".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool Fail(std::string *error, const char *what)
{
    if (error)
        *error = std::string(what) + ": " + std::strerror(errno);
    return false;
}
} // namespace

bool EnsureFolder(const std::string &path)
{
    if (path.empty())
        return false;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from position 1 skips a leading "/". For "/a/b" this makes "/a", then, once
        // find returns npos, the whole "/a/b".
        pos = path.find('/', pos + 1);
        const std::string part = path.substr(0, pos);
        if (part.empty() || part == "/")
            continue;
        // An existing part is not an error here; only the full path is checked afterwards to be a
        // folder.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

UniqueFd OpenRegularFile(const std::string &path, struct stat *st)
{
    // O_NONBLOCK keeps open from waiting on a FIFO, and fstat on the open descriptor checks the
    // very file that will be read.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat own {};
    struct stat &info = st ? *st : own;
    if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return UniqueFd(-1);
    return fd;
}

bool ReadWholeFile(const std::string &path, std::string &out, std::size_t maxBytes)
{
    struct stat st {};
    UniqueFd fd = OpenRegularFile(path, &st);
    // A file already over the limit is refused before any read.
    if (fd.Get() < 0 || static_cast<std::size_t>(st.st_size) > maxBytes)
        return false;
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        if (text.size() + static_cast<std::size_t>(n) > maxBytes)
            return false; // grew while being read
        text.append(buffer, static_cast<std::size_t>(n));
    }
    out = std::move(text);
    return true;
}

bool WriteFileAtomically(const std::string &path, std::string_view bytes, std::string *error)
{
    std::string temp = path + ".XXXXXX";
    // mkostemp fills in the six X's and creates the file owner-only, in the same folder as path,
    // so the rename stays on one file system.
    UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.Get() < 0)
        return Fail(error, "create temporary file");
    const bool written = WriteAll(fd.Get(), bytes) && ::fsync(fd.Get()) == 0;
    if (!written || !fd.Close()) {
        // Fail reads errno before unlink can overwrite it.
        Fail(error, "write temporary file");
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        Fail(error, "replace file");
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself must reach the disk too, or a crash could bring back the old name.
    UniqueFd folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0)
        ::fsync(folder.Get());
    return true;
}

bool FileWriter::Create(const std::string &path)
{
    fd_ = UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    return fd_.Get() >= 0;
}

bool FileWriter::Write(std::string_view bytes) { return fd_.Get() >= 0 && WriteAll(fd_.Get(), bytes); }

// Close releases the descriptor, so a second call returns false.
bool FileWriter::Close() { return fd_.Get() >= 0 && fd_.Close(); }

} // namespace pivrel

/*
 * Loads the running program's own file by resolving /proc/self/exe, reading the file whole up to a
 * size cap and parsing its resource trailer; Resource then serves entries straight from those
 * bytes.
 */
#include "SetupProgram.h"

#include "platform/files/FileIo.h"

#include <climits>
#include <unistd.h>

namespace pivrel {

namespace {
// Far above the client, 7-Zip and the package together.
constexpr std::size_t kMaxProgramBytes = std::size_t{1} << 30;
} // namespace

std::string_view SetupProgram::Resource(std::string_view name) const
{
    const ResourceEntry *entry = Table ? Table->Find(name) : nullptr;
    return entry ? ResourceBytes(Bytes, *entry) : std::string_view();
}

SetupProgram LoadSetupProgram()
{
    SetupProgram program;
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    // readlink adds no terminator, and a result that fills the whole buffer may be cut, so it
    // counts as a failure and the program keeps an empty path.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path)
        return program;
    program.Path.assign(path, static_cast<std::size_t>(length));
    if (ReadWholeFile(program.Path, program.Bytes, kMaxProgramBytes))
        program.Table = ParseResourceTrailer(program.Bytes);
    return program;
}

} // namespace pivrel

/*
 * Saves and loads a HashFile as text: a first line holding width, height and hash count, then one
 * decimal hash per line.
 */
#include "bench/HashFile.h"

#include <fstream>

namespace pivrel::bench {

bool WriteHashFile(const std::string &path, const HashFile &file)
{
    std::ofstream out(path);
    out << file.width << ' ' << file.height << ' ' << file.hashes.size() << '\n';
    for (std::uint64_t hash : file.hashes)
        out << hash << '\n';
    return static_cast<bool>(out);
}

bool ReadHashFile(const std::string &path, HashFile &file)
{
    std::ifstream in(path);
    std::size_t count = 0;
    if (!(in >> file.width >> file.height >> count))
        return false;
    // The count from the header sizes the vector; a file that ends early makes a read fail and the
    // function return false.
    file.hashes.resize(count);
    for (std::uint64_t &hash : file.hashes)
        in >> hash;
    return static_cast<bool>(in);
}

} // namespace pivrel::bench

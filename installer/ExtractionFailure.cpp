#include "ExtractionFailure.h"

#include <array>

namespace pivrel {

namespace {

bool Says(std::string_view output, std::string_view words) { return output.find(words) != std::string_view::npos; }

} // namespace

std::string PackageFailureText(std::string_view sevenZipOutput)
{
    // The package's headers are encrypted: a wrong password fails before any file. Broken data
    // behind headers that opened asks "Wrong password?" too, but the password was right.
    if (Says(sevenZipOutput, "Cannot open encrypted archive"))
        return "Wrong package password";
    constexpr std::array<std::string_view, 5> kDamage = {"CRC Failed", "Data Error", "Headers Error",
                                                         "Unexpected end of archive", "Cannot open the file as"};
    for (const std::string_view words : kDamage)
        if (Says(sevenZipOutput, words))
            return "The package is damaged";
    return {};
}

std::string ExtractionFailureText(std::string_view sevenZipOutput, const std::string &folder)
{
    // 7-Zip reports a system error by its number and the system's words for it (ENOSPC is 28).
    if (Says(sevenZipOutput, "errno=28 ") || Says(sevenZipOutput, "No space left on device"))
        return "Not enough space in " + folder;
    if (std::string words = PackageFailureText(sevenZipOutput); !words.empty())
        return words;
    return "The package could not be extracted into " + folder;
}

} // namespace pivrel

// Makes PivrelSetup: the bare installer program with the resources "VER" (the
// version text), "7ZA" (the standalone 7-Zip program) and "pak" (the client's
// program files in a 7-Zip archive with encrypted headers) appended.
//
// Usage: pivrel_setup_pack <bare installer> <output> <version> <7za> <strip> <client> <icon>
// The bare installer and the client are stripped by <strip>; the package holds
// the client as "Pivrel" and the icon as "Pivrel.png"; "wizard" and "piv-rel"
// beside the client go in when present.
#include "installer/ResourceTrailer.h"
#include "installer/SetupSettings.h"
#include "installer/UninstallPlan.h"
#include "platform/files/FileIo.h"
#include "platform/files/PrivateTempFolder.h"
#include "platform/files/UniqueFd.h"
#include "platform/process/ChildProcess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

using namespace pivrel;

namespace {

constexpr std::size_t kMaxInputBytes = std::size_t{1} << 30;

int Fail(const std::string &what)
{
    std::fprintf(stderr, "pivrel_setup_pack: %s\n", what.c_str());
    return 1;
}

// 7-Zip asks for the new archive's password twice on its standard input.
bool MakePackage(const std::string &sevenZip, const std::string &archive, const std::vector<std::string> &inputs)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    UniqueFd readEnd(ends[0]);
    {
        UniqueFd writeEnd(ends[1]);
        const std::string password = CurrentSetupSettings().PackagePassword + "\n";
        const std::string twice = password + password;
        if (::write(writeEnd.Get(), twice.data(), twice.size()) != static_cast<ssize_t>(twice.size()))
            return false;
    }
    std::vector<std::string> argv = {sevenZip, "a", "-t7z", "-mhe=on", "-p", "-bd", archive};
    argv.insert(argv.end(), inputs.begin(), inputs.end());
    SpawnRequest request{argv};
    request.inputFd = readEnd.Get();
    ProcessHandle child = SpawnProcess(request);
    return child.Valid() && child.Wait() == 0;
}

// Debug information is no use to a user and makes either program many times larger
// (the installer's goes into every "Uninstall" too).
bool WriteStrippedCopy(const std::string &strip, const std::string &program, const std::string &copy)
{
    ProcessHandle child = SpawnProcess({{strip, "--strip-all", "-o", copy, program}});
    return child.Valid() && child.Wait() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 8)
        return Fail("usage: pivrel_setup_pack <bare installer> <output> <version> <7za> <strip> <client> <icon>");
    const std::string bare = argv[1], output = argv[2], version = argv[3], sevenZip = argv[4], strip = argv[5],
                      client = argv[6], icon = argv[7];

    const PrivateTempFolder temp("pivrel-setup-pack");
    if (!temp.Valid())
        return Fail("cannot make a temporary folder");
    // Absolute paths: 7-Zip stores each input under its own name, at the archive's top level.
    std::vector<std::string> inputs = {temp.Path() + "Pivrel", temp.Path() + kClientIconName};
    if (!WriteStrippedCopy(strip, client, inputs[0]))
        return Fail("cannot strip " + client);
    std::error_code error;
    if (!std::filesystem::copy_file(icon, inputs[1], error))
        return Fail("cannot copy " + icon);
    const std::filesystem::path beside = std::filesystem::absolute(client).parent_path();
    for (const char *extra : {"wizard", "piv-rel"})
        if (std::filesystem::exists(beside / extra))
            inputs.push_back((beside / extra).string());
    const std::string archive = temp.Path() + "package.7z";
    if (!MakePackage(sevenZip, archive, inputs))
        return Fail("7-Zip could not make the package");

    const std::string strippedBare = temp.Path() + "PivrelSetup";
    if (!WriteStrippedCopy(strip, bare, strippedBare))
        return Fail("cannot strip " + bare);
    std::string program, sevenZipBytes, package;
    if (!ReadWholeFile(strippedBare, program, kMaxInputBytes) ||
        !ReadWholeFile(sevenZip, sevenZipBytes, kMaxInputBytes) || !ReadWholeFile(archive, package, kMaxInputBytes))
        return Fail("cannot read the inputs");
    const std::optional<std::string> setup =
        AppendResources(program, {{"VER", version}, {"7ZA", sevenZipBytes}, {"pak", package}});
    if (!setup || !WriteFileAtomically(output, *setup) || ::chmod(output.c_str(), 0755) != 0)
        return Fail("cannot write " + output);
    return 0;
}

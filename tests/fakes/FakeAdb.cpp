/*
 * Gives a test a private temporary folder holding a link named "adb" to the scripted fake adb
 * program, plus the scenario file that program answers from and the log it appends one line per
 * call to. The constructor creates the folder, writes an empty rule list and exports both paths
 * through environment variables, so any child started while the object lives finds them.
 * SetScenario swaps the scenario in while calls may run, Rule and Reply build its JSON, and Calls,
 * CallLines and WaitForCall read the log back. The destructor clears the variables and deletes the
 * folder.
 */
#include "FakeAdb.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace pivrel::test {

FakeAdb::FakeAdb()
{
    // mkdtemp needs the pattern to end in XXXXXX and rewrites those characters in place, so after
    // success pattern holds the created folder's path.
    std::string pattern = (fs::temp_directory_path() / "pivrel-fakeadb-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    folder_ = pattern + "/";
    scenarioPath_ = folder_ + "scenario.json";
    logPath_ = folder_ + "calls.log";
    // A link, so the folder's "adb" runs the program built at PIVREL_FAKE_ADB.
    fs::create_symlink(PIVREL_FAKE_ADB, folder_ + "adb");
    // With an empty rule list, a call made before any SetScenario matches nothing and exits 0
    // without output.
    SetScenario(nlohmann::json{{"rules", nlohmann::json::array()}});
    // The last argument 1 overwrites any earlier value; child processes inherit the setting.
    setenv("FAKE_ADB_SCENARIO", scenarioPath_.c_str(), 1);
    setenv("FAKE_ADB_LOG", logPath_.c_str(), 1);
}

FakeAdb::~FakeAdb()
{
    unsetenv("FAKE_ADB_SCENARIO");
    unsetenv("FAKE_ADB_LOG");
    // Errors are swallowed so the destructor never throws.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::string FakeAdb::Program() { return PIVREL_FAKE_ADB; }

void FakeAdb::SetScenario(const nlohmann::json &scenario)
{
    std::error_code ignored;
    // Deleting the ".state" folder clears reply counters and the remembered tunnel, so each rule
    // of the new scenario starts at its first reply.
    fs::remove_all(scenarioPath_ + ".state", ignored);
    const std::string temp = scenarioPath_ + ".new";
    // The unnamed stream is flushed and closed at the end of this statement, before the rename.
    std::ofstream(temp) << scenario.dump(2);
    fs::rename(temp, scenarioPath_); // a call running now sees the old or the new file, never half of one
}

nlohmann::json FakeAdb::Rule(std::vector<std::string> match, nlohmann::json replies)
{
    // A single reply becomes a one-element array, e.g. Rule({"devices"}, Reply("x")) gives replies
    // [{"out":"x","code":0}].
    if (!replies.is_array())
        replies = nlohmann::json::array({replies});
    return {{"match", std::move(match)}, {"replies", std::move(replies)}};
}

nlohmann::json FakeAdb::Reply(const std::string &out, int code) { return {{"out", out}, {"code", code}}; }

std::vector<std::vector<std::string>> FakeAdb::Calls() const
{
    std::vector<std::vector<std::string>> calls;
    std::ifstream log(logPath_);
    std::string line;
    while (std::getline(log, line)) {
        // Parsed without throwing; a line that is not valid JSON comes back discarded and is
        // skipped.
        const auto entry = nlohmann::json::parse(line, nullptr, false);
        if (entry.is_object() && entry.contains("argv"))
            calls.push_back(entry["argv"].get<std::vector<std::string>>());
    }
    return calls;
}

std::vector<std::string> FakeAdb::CallLines() const
{
    std::vector<std::string> lines;
    for (const auto &call : Calls()) {
        std::ostringstream joined;
        for (size_t i = 0; i < call.size(); ++i)
            joined << (i ? " " : "") << call[i];
        lines.push_back(joined.str());
    }
    return lines;
}

bool FakeAdb::WaitForCall(const std::string &text, std::chrono::milliseconds bound) const
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        for (const auto &line : CallLines())
            if (line.find(text) != std::string::npos)
                return true;
        // The log is checked before the deadline test, so even a zero bound looks once.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // The stand-in is another process that only writes a file: polling the log is the only signal there is.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void FakeAdb::RemoveAdb()
{
    std::error_code ignored;
    // Only the link goes; the built program is untouched.
    fs::remove(folder_ + "adb", ignored);
}

} // namespace pivrel::test

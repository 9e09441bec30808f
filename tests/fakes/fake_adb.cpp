// A scripted stand-in for adb, for tests. A compiled program, so that a test
// with many adb calls does not spend its time starting an interpreter.
//
// It answers each call from a JSON scenario and logs the call, so a test can
// run the client's real command paths without a phone:
//
//   FAKE_ADB_SCENARIO  path of the scenario (required)
//   FAKE_ADB_LOG       file that gets one JSON line per call: {"argv": [...], "cwd": "..."}
//
// Scenario: {"rules": [{"match": [patterns...], "replies": [reply, ...]}, ...]}
//   match    shell-style patterns (*, ?, [...]) compared with the arguments
//            after "adb", one by one; a last pattern "..." matches any
//            remaining arguments (also none). The first matching rule answers.
//   replies  used in order, one per call; after the last, the last one repeats.
//   reply    {"out": text, "err": text, "code": int, "sleep": seconds,
//             "exec": [argv...]}  -- exec replaces this process after out/err
//            are written; items "{port}" and "{tunnel}" become the port and
//            direction of the last successful reverse/forward of
//            localabstract:pivrel, and an item "{args}" expands into the
//            original arguments.
// A call that matches no rule writes nothing and exits 0. State (reply
// counters, tunnel) lives in <scenario>.state/, guarded by a file lock.
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using nlohmann::json;

namespace {

bool Matches(const std::vector<std::string> &patterns, const std::vector<std::string> &args)
{
    const auto same = [](const std::string &pattern, const std::string &arg) {
        return fnmatch(pattern.c_str(), arg.c_str(), FNM_NOESCAPE) == 0;
    };
    if (!patterns.empty() && patterns.back() == "...") {
        const std::size_t fixed = patterns.size() - 1;
        if (args.size() < fixed)
            return false;
        for (std::size_t i = 0; i < fixed; ++i)
            if (!same(patterns[i], args[i]))
                return false;
        return true;
    }
    if (args.size() != patterns.size())
        return false;
    for (std::size_t i = 0; i < args.size(); ++i)
        if (!same(patterns[i], args[i]))
            return false;
    return true;
}

// The direction and port a tunnel command sets up, or null.
json TunnelOf(const std::vector<std::string> &args)
{
    std::string text;
    for (std::size_t i = 0; i < args.size(); ++i)
        text += (i ? " " : "") + args[i];
    static const std::regex reverse("(?:^| )reverse localabstract:pivrel tcp:(\\d+)$");
    static const std::regex forward("(?:^| )forward tcp:(\\d+) localabstract:pivrel$");
    std::smatch m;
    if (std::regex_search(text, m, reverse))
        return {{"tunnel", "reverse"}, {"port", m[1].str()}};
    if (std::regex_search(text, m, forward))
        return {{"tunnel", "forward"}, {"port", m[1].str()}};
    return nullptr;
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

std::string Dump(const json &value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

void WriteAll(int fd, const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote <= 0)
            return;
        done += static_cast<std::size_t>(wrote);
    }
}

std::string Replace(std::string text, const std::string &what, const std::string &with)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const char *scenarioPath = std::getenv("FAKE_ADB_SCENARIO");
    if (!scenarioPath) {
        std::fputs("fake adb: FAKE_ADB_SCENARIO is not set\n", stderr);
        return 2;
    }
    const std::string stateDir = std::string(scenarioPath) + ".state";
    mkdir(stateDir.c_str(), 0700);

    json reply = json::object();
    json current = {{"tunnel", ""}, {"port", ""}};
    {
        const int lock = open((stateDir + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock < 0 || flock(lock, LOCK_EX) != 0) {
            std::fputs("fake adb: cannot lock the state\n", stderr);
            return 2;
        }
        if (const char *logPath = std::getenv("FAKE_ADB_LOG")) {
            char cwd[4096] = "";
            if (!getcwd(cwd, sizeof cwd))
                cwd[0] = '\0';
            std::ofstream(logPath, std::ios::app) << Dump({{"argv", args}, {"cwd", cwd}}) << "\n";
        }

        const json scenario = json::parse(ReadFile(scenarioPath), nullptr, false);
        const json rules = scenario.is_object() ? scenario.value("rules", json::array()) : json::array();
        for (std::size_t index = 0; index < rules.size(); ++index) {
            const json &rule = rules[index];
            if (!Matches(rule.value("match", std::vector<std::string>{}), args))
                continue;
            json replies = rule.value("replies", json::array());
            if (!replies.is_array() || replies.empty())
                replies = json::array({json::object()});
            const std::string counterPath = stateDir + "/rule" + std::to_string(index);
            const std::size_t used = Exists(counterPath) ? std::stoul(ReadFile(counterPath)) : 0;
            std::ofstream(counterPath) << used + 1;
            reply = replies[std::min(used, replies.size() - 1)];
            break;
        }

        const std::string tunnelPath = stateDir + "/tunnel.json";
        const json tunnel = TunnelOf(args);
        if (!tunnel.is_null() && reply.value("code", 0) == 0)
            std::ofstream(tunnelPath) << Dump(tunnel);
        if (Exists(tunnelPath))
            current = json::parse(ReadFile(tunnelPath), nullptr, false);
        close(lock);
    }

    WriteAll(STDOUT_FILENO, reply.value("out", ""));
    WriteAll(STDERR_FILENO, reply.value("err", ""));
    const double sleepSeconds = reply.value("sleep", 0.0);
    if (sleepSeconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(sleepSeconds));
    if (reply.contains("exec") && !reply["exec"].empty()) {
        std::vector<std::string> command;
        for (const json &item : reply["exec"]) {
            const std::string text = item.get<std::string>();
            if (text == "{args}")
                command.insert(command.end(), args.begin(), args.end());
            else
                command.push_back(Replace(Replace(text, "{port}", current.value("port", "")), "{tunnel}",
                                          current.value("tunnel", "")));
        }
        std::vector<char *> execArgv;
        for (std::string &item : command)
            execArgv.push_back(item.data());
        execArgv.push_back(nullptr);
        execv(execArgv[0], execArgv.data());
        std::perror("fake adb: exec");
        return 127;
    }
    return reply.value("code", 0);
}

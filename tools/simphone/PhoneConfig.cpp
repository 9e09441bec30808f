/*
 * Parses the phone simulator's command line into a PhoneConfig in one pass, stopping at the first
 * error with a message in error. Flags without a value are checked first. Next come the options
 * whose names match server options but which belong to the phone. Then comes anything
 * ParseServerOption accepts for the embedded server settings, and last the phone's own one-value
 * options.
 */
#include "tools/simphone/PhoneConfig.h"

#include <charconv>

namespace pivrel::simphone {

bool ParsePhoneCommandLine(const std::vector<std::string> &args, PhoneConfig &config, std::string &error)
{
    for (size_t i = 0; i < args.size();) {
        const std::string &opt = args[i];
        if (opt == "--no-wlan" || opt == "--no-reverse") {
            (opt == "--no-wlan" ? config.wlan : config.reverse) = false;
            ++i;
            continue;
        }
        if (opt == "--port" || opt == "--log" || opt == "--commands") {
            // The phone's own port, log and commands; its servers share the log.
            ServerConfig scratch;
            if (ParseServerOption(args, i, scratch, error) < 0)
                return false;
            if (opt == "--port")
                config.port = scratch.port;
            else if (opt == "--log")
                config.logPath = config.server.logPath = scratch.logPath;
            else
                config.commandsPath = scratch.commandsPath;
            // Skips the option and its single value.
            i += 2;
            continue;
        }
        // A negative result is an error, zero means the option is not a server option, and a
        // positive result is the number of arguments consumed.
        const int used = ParseServerOption(args, i, config.server, error);
        if (used < 0)
            return false;
        if (used > 0) {
            i += static_cast<size_t>(used);
            continue;
        }
        // Every option left needs a value, so a final argument without one is reported here, even
        // when its name is unknown.
        if (i + 1 >= args.size()) {
            error = "unknown option or missing value: " + opt;
            return false;
        }
        const std::string &v = args[i + 1];
        if (opt == "--address") {
            config.address = v;
        } else if (opt == "--product") {
            config.product = v;
        } else if (opt == "--model") {
            config.model = v;
        } else if (opt == "--device") {
            config.device = v;
        } else if (opt == "--manufacturer") {
            config.manufacturer = v;
        } else if (opt == "--locale") {
            config.locale = v;
        } else if (opt == "--auth") {
            if (v == "accept") {
                config.auth = AuthMode::Accept;
            } else if (v == "never") {
                config.auth = AuthMode::Never;
            } else if (v.rfind("delay:", 0) == 0) {
                int ms = 0;
                const std::string n = v.substr(6);
                const auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), ms);
                if (ec != std::errc{} || p != n.data() + n.size() || ms < 0) {
                    error = "bad --auth delay";
                    return false;
                }
                config.auth = AuthMode::Delay;
                config.authDelay = std::chrono::milliseconds(ms);
            } else {
                error = "--auth takes accept, never or delay:MS";
                return false;
            }
        } else {
            error = "unknown option " + opt;
            return false;
        }
        i += 2;
    }
    return true;
}

} // namespace pivrel::simphone

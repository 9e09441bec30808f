/*
 * Builds a statistics request as JSON: the values in a fixed member order, plus a SHA-1 over the
 * same values followed by a salt.
 */
#include "StatRequest.h"

#include "Digest.h"

#include <ctime>

namespace pivrel {

std::int64_t LocalSecondsAsUtc(std::chrono::system_clock::time_point now)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    if (::localtime_r(&t, &local) == nullptr)
        return static_cast<std::int64_t>(t);
    // tm_gmtoff is the offset east of UTC, so at UTC+2 a clock showing 12:00 yields the seconds of
    // 12:00 UTC. If localtime_r fails, plain UTC seconds are returned.
    return static_cast<std::int64_t>(t) + local.tm_gmtoff;
}

std::string StatHash(const StatFields &fields, std::string_view salt)
{
    // The strings are joined with no separator, and the optional count is added only when present,
    // so an absent count and an empty one cannot be told apart in the input.
    std::string input = fields.Lang + fields.Channel + fields.Uuid + fields.Version;
    if (fields.PingCount)
        input += std::to_string(*fields.PingCount);
    input += std::to_string(fields.Seconds);
    input += salt;
    return Sha1Hex(input);
}

nlohmann::ordered_json StatRequest(const StatFields &fields, std::string_view salt)
{
    nlohmann::ordered_json request = nlohmann::ordered_json::object();
    request["lang"] = fields.Lang;
    request["fl"] = fields.Channel;
    request["uuid"] = fields.Uuid;
    request["version"] = fields.Version;
    if (fields.PingCount)
        request["t"] = *fields.PingCount;
    // Wraps past 2038 on purpose: the service reads a 32-bit member.
    request["ts"] = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(fields.Seconds)));
    // For example, Seconds 4294967301 (2^32 + 5) gives "ts" 5, while the digest text holds
    // 4294967301; 2147483648 gives "ts" −2147483648.
    request["hash"] = StatHash(fields, salt);
    return request;
}

} // namespace pivrel

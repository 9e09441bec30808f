#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pivrel {

// The values one statistics request carries, before its digest.
struct StatFields {
    std::string Lang;
    std::string Channel; // "fl"
    std::string Uuid;
    std::string Version;
    std::optional<std::int64_t> PingCount; // "t", only in the activity ping
    std::int64_t Seconds = 0;              // "ts": local wall-clock seconds counted as UTC
};

// The local wall-clock time of now as seconds since 1970-01-01, counted as if
// that local time were UTC.
std::int64_t LocalSecondsAsUtc(std::chrono::system_clock::time_point now);

// The request's digest: SHA-1 over the values in order, the full seconds count
// as decimal text, then the salt.
std::string StatHash(const StatFields &fields, std::string_view salt);

// The request object, members in their fixed order; "ts" holds the low 32
// bits of the count as a signed integer, the digest the full count.
nlohmann::ordered_json StatRequest(const StatFields &fields, std::string_view salt);

} // namespace pivrel

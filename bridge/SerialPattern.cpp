#define PCRE2_CODE_UNIT_WIDTH 8
#include "ProcessRoutines.h"

#include <pcre2.h>

#include <memory>

namespace pivrel {

namespace {

struct CodeDeleter {
    void operator()(pcre2_code *code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data *data) const { pcre2_match_data_free(data); }
};

// Compiled once, shared read-only by every thread. "$" may not match before a
// final newline: the whole text has to match.
const pcre2_code *AddressAndPortPattern()
{
    // A function-local static is initialised exactly once, even when the first calls come from
    // several threads at once; a failed compile leaves it null for every later call.
    static const std::unique_ptr<pcre2_code, CodeDeleter> code = [] {
        static constexpr char kPattern[] = R"(^\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}:\d{2,5}$)";
        int error = 0;
        PCRE2_SIZE offset = 0;
        return std::unique_ptr<pcre2_code, CodeDeleter>(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPattern),
                                                                      PCRE2_ZERO_TERMINATED, PCRE2_DOLLAR_ENDONLY,
                                                                      &error, &offset, nullptr));
    }();
    return code.get();
}

} // namespace

bool IsIPAndPort(const std::string &S)
{
    const pcre2_code *pattern = AddressAndPortPattern();
    if (!pattern)
        return false;
    const std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(
        pcre2_match_data_create_from_pattern(pattern, nullptr));
    if (!match)
        return false;
    // A result of zero or more is a match, while no match and errors are negative. The length is
    // passed, so the string need not end in a zero byte, and a zero byte inside it makes the match
    // fail.
    return pcre2_match(pattern, reinterpret_cast<PCRE2_SPTR>(S.data()), S.size(), 0, 0, match.get(), nullptr) >= 0;
}

} // namespace pivrel

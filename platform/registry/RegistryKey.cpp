/*
 * Keeps a tree of keys as JSON files under the user's config folder: a backslash key path becomes
 * a relative file path plus ".json", and each value is a member of that file's object. Reads load
 * the whole file without a lock; each change takes the store-wide file lock, reloads, edits and
 * writes the file again. Load refuses files that are too large, nested past kMaxDepth, not JSON or
 * not an object, and Open never replaces such a file.
 */
#include "RegistryKey.h"

#include "platform/files/FileIo.h"
#include "platform/files/FileLock.h"
#include "platform/folders/UserFolders.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <unistd.h>

namespace pivrel {

namespace {
using Values = nlohmann::ordered_json;

// 1 << 20 bytes is 1 MiB; a larger key file fails to load.
constexpr std::size_t kMaxKeyFileBytes = 1 << 20;
// As deep as the settings reader goes; deeper nesting would overflow the stack
// of the recursive copies and writes of the document.
constexpr std::size_t kMaxDepth = 512;

// Walks the text without building anything, failing past kMaxDepth open containers.
class DepthCheck : public nlohmann::json_sax<Values> {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t &) override { return true; }
    bool string(string_t &) override { return true; }
    bool binary(binary_t &) override { return true; }
    bool start_object(std::size_t) override { return Open(); }
    bool key(string_t &) override { return true; }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }

private:
    // Example: 512 nested arrays pass; opening the 513th fails and stops the parse.
    bool Open() { return ++depth_ <= kMaxDepth; }
    bool Close()
    {
        --depth_;
        return true;
    }
    std::size_t depth_ = 0;
};

// "Software\Pivrel" -> "Software/Pivrel"; empty for anything that could leave the store.
std::string RelativePathOf(std::string_view keyPath)
{
    std::string relative;
    std::size_t start = 0;
    // Using <= lets the loop handle the last segment, so an empty path or a trailing backslash
    // yields an empty segment and an empty result. Example: "A\..\B" hits ".." and gives empty.
    while (start <= keyPath.size()) {
        std::size_t end = keyPath.find('\\', start);
        if (end == std::string_view::npos)
            end = keyPath.size();
        const std::string_view segment = keyPath.substr(start, end - start);
        // Rejecting "/" and NUL keeps a segment from adding folders or cutting the C path short.
        if (segment.empty() || segment == "." || segment == ".." ||
            segment.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
            return {};
        if (!relative.empty())
            relative += '/';
        relative += segment;
        start = end + 1;
    }
    return relative;
}

std::optional<Values> Load(const std::string &file)
{
    std::string text;
    if (!ReadWholeFile(file, text, kMaxKeyFileBytes))
        return std::nullopt;
    DepthCheck depth;
    // The depth check runs first, so the real parse never builds an over-deep document.
    if (!Values::sax_parse(text, &depth))
        return std::nullopt; // too deep, or not JSON at all
    // Parses without exceptions; on failure the result is a discarded value, which is not an
    // object.
    Values values = Values::parse(text, nullptr, false);
    if (!values.is_object())
        return std::nullopt;
    return values;
}

bool Store(const std::string &file, const Values &values)
{
    // Compact output; invalid UTF-8 in strings is replaced instead of throwing.
    return WriteFileAtomically(file, values.dump(-1, ' ', false, Values::error_handler_t::replace));
}

std::string StoreRoot()
{
    const std::string home = ConfigHome();
    // Empty when there is no config folder; Open and DeleteKey then fail.
    return home.empty() ? std::string() : home + "Pivrel/registry/";
}

// The client and the installer may change the store at the same time; each
// change reads, edits and replaces a key file under this lock, so none is lost.
FileLock LockStore() { return FileLock(StoreRoot() + ".lock"); }
} // namespace

std::optional<RegistryKey> RegistryKey::Open(std::string_view keyPath, bool create)
{
    const std::string relative = RelativePathOf(keyPath);
    const std::string root = StoreRoot();
    if (relative.empty() || root.empty())
        return std::nullopt;
    const std::string file = root + relative + ".json";
    // An existing, loadable key needs no lock.
    if (Load(file))
        return RegistryKey(file);
    // A missing key is made only with create, and its parent folders are made first.
    if (!create || !EnsureFolder(file.substr(0, file.rfind('/'))))
        return std::nullopt;
    const FileLock lock = LockStore();
    if (!lock.Held())
        return std::nullopt;
    if (Load(file)) // made by another process meanwhile
        return RegistryKey(file);
    if (::access(file.c_str(), F_OK) == 0 || !Store(file, Values::object())) // a damaged key is never overwritten
        return std::nullopt;
    return RegistryKey(file);
}

bool RegistryKey::DeleteKey(std::string_view keyPath)
{
    const std::string relative = RelativePathOf(keyPath);
    const std::string root = StoreRoot();
    if (relative.empty() || root.empty())
        return false;
    const std::string file = root + relative + ".json";
    // An absent file already counts as deleted, without the lock; any other access failure goes on
    // to unlink.
    if (::access(file.c_str(), F_OK) != 0 && errno == ENOENT)
        return true;
    const FileLock lock = LockStore();
    // ENOENT also counts as success when another process removed the file before we held the lock.
    return lock.Held() && (::unlink(file.c_str()) == 0 || errno == ENOENT);
}

RegistryKey::ValueState RegistryKey::Query(const std::string &name, std::string *text) const
{
    // Reads without the lock; a key file that no longer loads answers Missing for every name.
    const std::optional<Values> values = Load(file_);
    if (!values)
        return ValueState::Missing;
    const auto it = values->find(name);
    if (it == values->end())
        return ValueState::Missing;
    if (!it->is_string())
        return ValueState::OtherType;
    if (text)
        *text = it->get<std::string>();
    return ValueState::String;
}

bool RegistryKey::WriteString(const std::string &name, const std::string &value)
{
    const FileLock lock = LockStore();
    // Without the lock nothing is loaded, so the change fails rather than risk overwriting another
    // process's edit.
    std::optional<Values> values = lock.Held() ? Load(file_) : std::nullopt;
    if (!values)
        return false;
    (*values)[name] = value;
    return Store(file_, *values);
}

RegistryKey::ValueState RegistryKey::QueryOrCreateString(const std::string &name, const std::string &value,
                                                         std::string *text)
{
    const FileLock lock = LockStore();
    std::optional<Values> values = lock.Held() ? Load(file_) : std::nullopt;
    if (!values)
        return ValueState::Missing;
    const auto it = values->find(name);
    if (it != values->end() && !it->is_string())
        return ValueState::OtherType;
    // An empty string counts as unset and is replaced. Example: a value holding "" with value "x"
    // stores "x" and reports "x".
    if (it != values->end() && !it->get_ref<const std::string &>().empty()) {
        if (text)
            *text = it->get<std::string>();
        return ValueState::String;
    }
    (*values)[name] = value;
    Store(file_, *values);
    if (text)
        *text = value;
    return ValueState::String;
}

bool RegistryKey::DeleteValue(const std::string &name)
{
    const FileLock lock = LockStore();
    std::optional<Values> values = lock.Held() ? Load(file_) : std::nullopt;
    if (!values)
        return false;
    // Nothing to remove means nothing to write; the file is left untouched.
    if (values->erase(name) == 0)
        return true;
    return Store(file_, *values);
}

} // namespace pivrel

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pivrel {

// A key of the per-user key-value store that stands in for the registry,
// shared by the client and the installer. A key "A\B\C" is the file
// <config home>/Pivrel/registry/A/B/C.json holding one JSON object of values;
// every read goes to the file, every change replaces it atomically.
class RegistryKey {
public:
    enum class ValueState { Missing, String, OtherType };

    // Opens the key; with create, makes it when missing. Empty when the path
    // is not a plain key path, the store's folder is unknown, the file is
    // damaged or unreadable, or the key is missing and create is false.
    static std::optional<RegistryKey> Open(std::string_view keyPath, bool create);
    // Removes the key with all its values. True when it is gone afterwards
    // (also when it never existed); false for a path that is not a plain key
    // path or a key that cannot be removed.
    static bool DeleteKey(std::string_view keyPath);

    // What the value holds; for a string, text receives it.
    ValueState Query(const std::string &name, std::string *text = nullptr) const;
    bool WriteString(const std::string &name, const std::string &value);
    // Under the store's lock, so programs starting together agree: stores value
    // when name is missing or an empty string. Then reports what name holds, as
    // Query does; a value that could not be stored is still given back in text.
    ValueState QueryOrCreateString(const std::string &name, const std::string &value, std::string *text);
    // True when the value is gone afterwards (also when it never existed).
    bool DeleteValue(const std::string &name);

    const std::string &FilePath() const { return file_; }

private:
    explicit RegistryKey(std::string file) : file_(std::move(file)) {}
    std::string file_;
};

} // namespace pivrel

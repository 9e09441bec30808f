#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace pivrel {

// Pictures of the action image list that the rows show.
constexpr int kPictureOffline = 3;
constexpr int kPictureOnline = 4;

// One remembered network phone.
struct DeviceRow {
    std::string Caption; // the phone's name
    std::string Detail;  // its IPv4 address without a port; the row's key
    int PictureIndex = kPictureOffline;
    int Tag = 0; // 1 = the phone of the current session
};

// The rows of the network-device list, in list order. No widget dependency.
class DeviceRows {
public:
    // Updates the row keyed IP (keeps its caption when Name is empty), else
    // appends one. The tag is not touched. Returns the row's index.
    std::size_t AddListItem(const std::string &IP, bool isOnline, const std::string &Name);
    // Deletes the row keyed IP, if any; returns the index it had.
    std::optional<std::size_t> RemoveListItem(const std::string &IP);
    // Every row offline with tag 0; then online when PhoneIds lists its address
    // on port 5555, and tag 1 when that serial is the session's.
    void ApplyPhoneIds(const std::vector<std::string> &PhoneIds, const std::string &SessionSerial);

    const std::vector<DeviceRow> &Rows() const { return rows_; }

private:
    std::vector<DeviceRow> rows_;
    // Row index by address: a search of the rows at every add made loading
    // many remembered phones quadratic.
    std::unordered_map<std::string, std::size_t> index_;
};

} // namespace pivrel

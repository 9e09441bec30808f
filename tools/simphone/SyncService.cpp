/*
 * Serves the file transfer protocol on one stream. RunSyncService reads 8-byte requests (a 4-byte
 * id and a little-endian length), reads the path that follows, and answers from
 * PhoneDaemon::StatFile; for SEND it hands the stream to ReceiveFile until DONE, then goes back to
 * its loop. Replies are assembled with PutId and Put in little-endian order. A failed read or
 * write, an oversized path or an unknown id ends the service, after a FAIL message where one is
 * sent, and QUIT ends it with no reply.
 */
#include "tools/simphone/SyncService.h"

#include "tools/simphone/PhoneDaemon.h"
#include "tools/simphone/SocketIo.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

namespace pivrel::simphone {

namespace {

uint32_t Le32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Appends the low `bytes` bytes of v, least significant first: Put(out, 0x0102, 2) appends 02 01.
void Put(std::vector<uint8_t> &out, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutId(std::vector<uint8_t> &out, const char *id) { out.insert(out.end(), id, id + 4); }

bool Reply(int fd, const std::vector<uint8_t> &bytes) { return WriteAll(fd, bytes.data(), bytes.size()); }

// A FAIL reply is the id, a 4-byte message length and the message bytes with no terminator.
bool Fail(int fd, const std::string &message)
{
    std::vector<uint8_t> out;
    PutId(out, "FAIL");
    Put(out, message.size(), 4);
    out.insert(out.end(), message.begin(), message.end());
    return Reply(fd, out);
}

bool ReadPath(int fd, uint32_t length, std::string &path)
{
    // The length is checked before anything is allocated, so a bad length field cannot force a
    // huge string.
    if (length > kSyncMaxPath)
        return false;
    path.assign(length, '\0');
    return length == 0 || ReadExact(fd, path.data(), length);
}

// The 72-byte answer to STA2 and LST2.
std::vector<uint8_t> Stat2(const char *id, const std::optional<FileEntry> &entry)
{
    std::vector<uint8_t> out;
    PutId(out, id);
    // Status 0 when the file exists, 2 otherwise; a missing file gets zeros in every field below
    // except links and the two ids.
    Put(out, entry ? 0 : 2, 4); // ENOENT
    Put(out, 0, 8);             // device
    Put(out, 0, 8);             // inode
    Put(out, entry ? entry->mode : 0, 4);
    Put(out, 1, 4);    // links
    // The user and group ids are both reported as 2000.
    Put(out, 2000, 4); // shell user
    Put(out, 2000, 4);
    Put(out, entry ? entry->size : 0, 8);
    Put(out, entry ? entry->mtime : 0, 8);
    Put(out, entry ? entry->mtime : 0, 8);
    Put(out, entry ? entry->mtime : 0, 8);
    return out;
}

// SEND: "path,mode", then DATA chunks and DONE with the time stamp.
bool ReceiveFile(int fd, const std::string &spec, PhoneDaemon &phone)
{
    // rfind keeps any earlier comma inside the path. Example: "/data/x,33188" gives path "/data/x"
    // and mode 33188, read in decimal, which is 0100644 and becomes 0644 after the mask below.
    const auto comma = spec.rfind(',');
    const std::string path = spec.substr(0, comma);
    const uint32_t mode =
        comma == std::string::npos ? 0644 : static_cast<uint32_t>(std::strtoul(spec.c_str() + comma + 1, nullptr, 10));
    uint64_t size = 0;
    // Each chunk is read into this one buffer and overwritten by the next; only the byte count
    // reaches StoreFile.
    std::vector<uint8_t> data(kSyncMaxData);
    for (;;) {
        uint8_t request[8];
        if (!ReadExact(fd, request, sizeof request))
            return false;
        const uint32_t length = Le32(request + 4);
        if (std::memcmp(request, "DATA", 4) == 0) {
            if (length > kSyncMaxData)
                return Fail(fd, "data chunk too large") && false;
            if (length > 0 && !ReadExact(fd, data.data(), length))
                return false;
            size += length;
        } else if (std::memcmp(request, "DONE", 4) == 0) {
            std::string error;
            // In DONE the length field carries the modification time; the mode keeps only its
            // permission bits and is marked as a regular file.
            if (!phone.StoreFile(path, {S_IFREG | (mode & 07777), size, length}, error))
                return Fail(fd, error);
            std::vector<uint8_t> out;
            PutId(out, "OKAY");
            Put(out, 0, 4);
            return Reply(fd, out);
        } else {
            return Fail(fd, "unexpected request during SEND") && false;
        }
    }
}

} // namespace

void RunSyncService(UniqueFd fd, PhoneDaemon &phone)
{
    const int f = fd.Get();
    for (;;) {
        uint8_t request[8];
        if (!ReadExact(f, request, sizeof request))
            return;
        const uint32_t length = Le32(request + 4);
        const std::string id(reinterpret_cast<const char *>(request), 4);
        // QUIT is handled before the path read, so whatever its length field says is never
        // consumed.
        if (id == "QUIT")
            return;
        std::string path;
        if (!ReadPath(f, length, path)) {
            Fail(f, "path too long");
            return;
        }
        if (id == "STAT") {
            const auto entry = phone.StatFile(path);
            std::vector<uint8_t> out;
            PutId(out, "STAT");
            // The old STAT reply has 4-byte fields, so only the low 32 bits of the size are sent.
            Put(out, entry ? entry->mode : 0, 4);
            Put(out, entry ? entry->size : 0, 4);
            Put(out, entry ? entry->mtime : 0, 4);
            if (!Reply(f, out))
                return;
        } else if (id == "STA2" || id == "LST2") {
            if (!Reply(f, Stat2(id.c_str(), phone.StatFile(path))))
                return;
        } else if (id == "LIST") {
            // LIST always answers an empty directory: a DONE entry followed by 16 zero bytes.
            std::vector<uint8_t> out;
            PutId(out, "DONE");
            Put(out, 0, 16);
            if (!Reply(f, out))
                return;
        } else if (id == "SEND") {
            // True means DONE was answered, so the loop goes on to the next request.
            if (!ReceiveFile(f, path, phone))
                return;
        } else {
            Fail(f, "unsupported sync request " + id);
            return;
        }
    }
}

} // namespace pivrel::simphone

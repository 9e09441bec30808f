#include "platform/instance/InstanceGuard.h"

#include "platform/files/FileIo.h"
#include "platform/files/FileLock.h"
#include "platform/files/UniqueFd.h"
#include "platform/folders/UserFolders.h"
#include "platform/process/ProgramOfProcess.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace pivrel {
namespace {

constexpr std::chrono::milliseconds kNotifyLimit{5000};
// A peer that has not sent its message number by then is dropped.
constexpr int kPeerLimitMs = 5000;
constexpr std::chrono::milliseconds kBusyRetry{20};
// How long accepting rests when the process is out of descriptors.
constexpr std::chrono::milliseconds kAcceptRetry{100};

std::system_error SystemError(int code, const char *what) { return {code, std::generic_category(), what}; }

// An owner-only folder of this user, not a link.
bool IsPrivateFolder(const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// The address of the socket file at `path`. A socket address holds at most
// 107 bytes of path; a longer one (a deep home folder) is reached through a
// descriptor of its folder as /proc/self/fd/N/<name>, which the kernel
// resolves to the same file in the same private folder.
class SocketAddress {
public:
    explicit SocketAddress(const std::string &path)
    {
        address_.sun_family = AF_UNIX;
        std::string reachable = path;
        if (path.size() >= sizeof(address_.sun_path)) {
            const std::size_t slash = path.rfind('/');
            if (slash == std::string::npos)
                return;
            folder_ = UniqueFd(::open(path.substr(0, slash + 1).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (folder_.Get() < 0)
                return;
            reachable = "/proc/self/fd/" + std::to_string(folder_.Get()) + path.substr(slash);
        }
        if (reachable.size() >= sizeof(address_.sun_path)) {
            errno = ENAMETOOLONG;
            return;
        }
        std::memcpy(address_.sun_path, reachable.c_str(), reachable.size() + 1);
        valid_ = true;
    }
    // False, with errno set, when the path cannot be reached at all.
    bool Valid() const { return valid_; }
    const sockaddr *Get() const { return reinterpret_cast<const sockaddr *>(&address_); }
    socklen_t Size() const { return sizeof(address_); }

private:
    sockaddr_un address_{};
    UniqueFd folder_; // open while the address is used
    bool valid_ = false;
};

std::optional<ucred> PeerOf(int fd)
{
    ucred cred{};
    socklen_t size = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return std::nullopt;
    return cred;
}

bool PeerIsThisUser(int fd)
{
    const std::optional<ucred> peer = PeerOf(fd);
    return peer && peer->uid == ::getuid();
}

// The listening process's program file is program (empty: any program). The
// socket's credentials name the process that listens on it, the running client.
bool PeerRuns(int fd, const std::string &program)
{
    if (program.empty())
        return true;
    const std::optional<ucred> peer = PeerOf(fd);
    return peer && peer->pid > 0 && ProgramPathOf(peer->pid) == CanonicalPath(program);
}

// Outcome of one connection attempt to the socket.
enum class ConnectOutcome { Connected, Busy, Nobody, Failed };

ConnectOutcome ConnectTo(const std::string &path, UniqueFd &fd)
{
    const SocketAddress address(path);
    if (!address.Valid())
        return ConnectOutcome::Failed;
    fd = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.Get() < 0)
        return ConnectOutcome::Failed;
    if (::connect(fd.Get(), address.Get(), address.Size()) == 0)
        return ConnectOutcome::Connected;
    switch (errno) {
    case EAGAIN:
        return ConnectOutcome::Busy;
    case ECONNREFUSED:
    case ENOENT:
        return ConnectOutcome::Nobody;
    default:
        return ConnectOutcome::Failed;
    }
}

// Waits for `events` on `fd` until `deadline`.
bool WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready > 0)
            return (p.revents & events) != 0;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

bool NotifyAt(const std::string &path, std::uint32_t msg, std::chrono::milliseconds limit,
              const std::string &program = {})
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    UniqueFd fd(-1);
    ConnectOutcome state = ConnectTo(path, fd);
    // A full backlog clears as the running client accepts.
    while (state == ConnectOutcome::Busy && std::chrono::steady_clock::now() + kBusyRetry < deadline) {
        std::this_thread::sleep_for(kBusyRetry);
        state = ConnectTo(path, fd);
    }
    if (state != ConnectOutcome::Connected || !PeerIsThisUser(fd.Get()) || !PeerRuns(fd.Get(), program))
        return false;
    if (!WaitFor(fd.Get(), POLLOUT, deadline) ||
        ::send(fd.Get(), &msg, sizeof(msg), MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof(msg)))
        return false;
    std::uint32_t answer = 0;
    std::size_t filled = 0;
    while (filled < sizeof(answer)) {
        if (!WaitFor(fd.Get(), POLLIN, deadline))
            return false;
        const ssize_t got = ::recv(fd.Get(), reinterpret_cast<char *>(&answer) + filled, sizeof(answer) - filled, 0);
        if (got <= 0 && !(got < 0 && errno == EINTR))
            return false;
        if (got > 0)
            filled += static_cast<std::size_t>(got);
    }
    return true;
}

std::unique_ptr<InstanceGuard> &ProcessGuard()
{
    static std::unique_ptr<InstanceGuard> guard;
    return guard;
}

} // namespace

// Accepts later clients on the user-interface thread and answers each one's
// message number; no read ever blocks the thread.
class InstanceGuard::Listener : public QObject {
public:
    Listener(int listenFd, Handler handler) : listenFd_(listenFd), handler_(std::move(handler))
    {
        QObject::connect(&notifier_, &QSocketNotifier::activated, this, [this] { AcceptAll(); });
        retry_.setSingleShot(true);
        QObject::connect(&retry_, &QTimer::timeout, this, [this] { notifier_.setEnabled(true); });
        notifier_.setEnabled(true);
    }

private:
    // One connected client: reads its 4 bytes, answers, closes.
    class Peer : public QObject {
    public:
        Peer(int fd, Listener &owner) : QObject(&owner), fd_(fd), owner_(owner), notifier_(fd, QSocketNotifier::Read)
        {
            QObject::connect(&notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
            QObject::connect(&timer_, &QTimer::timeout, this, [this] { Finish(); });
            timer_.setSingleShot(true);
            timer_.start(kPeerLimitMs);
            notifier_.setEnabled(true);
        }

    private:
        void Read()
        {
            const ssize_t got = ::recv(fd_.Get(), buffer_ + filled_, sizeof(buffer_) - filled_, MSG_DONTWAIT);
            if (got < 0 && (errno == EAGAIN || errno == EINTR))
                return;
            if (got <= 0) {
                Finish();
                return;
            }
            filled_ += static_cast<std::size_t>(got);
            if (filled_ < sizeof(buffer_))
                return;
            notifier_.setEnabled(false);
            std::uint32_t msg = 0;
            std::memcpy(&msg, buffer_, sizeof(msg));
            const std::intptr_t result = owner_.handler_ ? owner_.handler_(msg) : 0;
            const auto answer = static_cast<std::uint32_t>(result);
            // Four bytes always fit a fresh socket's buffer; a peer that left loses its answer.
            static_cast<void>(::send(fd_.Get(), &answer, sizeof(answer), MSG_DONTWAIT | MSG_NOSIGNAL));
            Finish();
        }

        void Finish()
        {
            notifier_.setEnabled(false);
            timer_.stop();
            deleteLater();
        }

        UniqueFd fd_;
        Listener &owner_;
        QSocketNotifier notifier_;
        QTimer timer_;
        char buffer_[sizeof(std::uint32_t)] = {};
        std::size_t filled_ = 0;
    };

    void AcceptAll()
    {
        for (;;) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    // The waiting peer stays queued and would wake the loop again at once:
                    // rest until descriptors may have come free.
                    notifier_.setEnabled(false);
                    retry_.start(kAcceptRetry);
                }
                return;
            }
            if (!PeerIsThisUser(fd)) {
                ::close(fd);
                continue;
            }
            new Peer(fd, *this);
        }
    }

    int listenFd_;
    Handler handler_;
    QSocketNotifier notifier_{listenFd_, QSocketNotifier::Read};
    QTimer retry_; // runs while accepting rests for want of descriptors
};

InstanceGuard::InstanceGuard() = default;

InstanceGuard::~InstanceGuard()
{
    listener_.reset();
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        ::unlink(path_.c_str());
    }
}

bool InstanceGuard::Exists(const std::string &name)
{
    const std::string folder = RuntimeFolder(name);
    if (folder.empty())
        throw SystemError(EACCES, "no private runtime folder");
    path_ = folder + name + ".instance";
    // Two clients starting together take turns at the check and the bind.
    FileLock lock(folder + name + ".lock");
    UniqueFd probe(-1);
    switch (ConnectTo(path_, probe)) {
    case ConnectOutcome::Connected:
    case ConnectOutcome::Busy:
        return true;
    case ConnectOutcome::Failed:
        throw SystemError(errno, "cannot reach the instance socket");
    case ConnectOutcome::Nobody:
        break;
    }
    // Left by a client that ended without cleaning up: nobody answers on it.
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            throw SystemError(EEXIST, "instance path is not a socket");
        ::unlink(path_.c_str());
    }
    const SocketAddress address(path_);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!address.Valid() || fd.Get() < 0 || ::bind(fd.Get(), address.Get(), address.Size()) != 0)
        throw SystemError(errno, "cannot create the instance socket");
    // The folder already keeps others out; the socket says so itself as well.
    if (::chmod(path_.c_str(), 0600) != 0 || ::listen(fd.Get(), 8) != 0) {
        const int error = errno;
        ::unlink(path_.c_str());
        throw SystemError(error, "cannot listen on the instance socket");
    }
    listenFd_ = fd.Release();
    return false;
}

void InstanceGuard::Answer(Handler handler)
{
    if (listenFd_ >= 0)
        listener_ = std::make_unique<Listener>(listenFd_, std::move(handler));
}

bool InstanceGuard::Notify(std::uint32_t msg, std::chrono::milliseconds limit) const
{
    return NotifyAt(path_, msg, limit);
}

std::string RuntimeFolder(const std::string &prefix)
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime)) {
        std::string folder = runtime;
        if (folder.back() != '/')
            folder += '/';
        return folder;
    }
    // Inside the user's own folders, where no other user can make the name first
    // (in a shared folder like /tmp, a planted folder or link would stop the client).
    const std::string home = ConfigHome();
    if (home.empty())
        return {};
    const std::string folder = home + prefix + "/runtime";
    if (!EnsureFolder(folder))
        return {};
    // A folder of other rights, or a link in its place, is never used.
    return IsPrivateFolder(folder) ? folder + "/" : std::string();
}

bool InstanceExists(const std::string &name)
{
    ProcessGuard() = std::make_unique<InstanceGuard>();
    return ProcessGuard()->Exists(name);
}

void SaveInstanceHandle(InstanceGuard::Handler handler)
{
    if (ProcessGuard())
        ProcessGuard()->Answer(std::move(handler));
}

bool NotifyRunningInstance(const std::string &name, std::uint32_t msg, std::chrono::milliseconds limit)
{
    return NotifyRunningInstanceOf(name, {}, msg, limit);
}

bool NotifyRunningInstanceOf(const std::string &name, const std::string &program, std::uint32_t msg,
                             std::chrono::milliseconds limit)
{
    const std::string folder = RuntimeFolder(name);
    return !folder.empty() && NotifyAt(folder + name + ".instance", msg, limit, program);
}

void NotifyInstanceAndExit(std::uint32_t msg)
{
    if (ProcessGuard())
        static_cast<void>(ProcessGuard()->Notify(msg, kNotifyLimit));
    std::_Exit(0);
}

} // namespace pivrel

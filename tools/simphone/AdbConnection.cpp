/*
 * Plays the device side of the adb protocol for a simulated phone over one host socket. Run reads
 * messages on one thread and Handle dispatches them: CNXN and AUTH at any time, while OPEN, OKAY,
 * WRTE and CLSE are served only once the state is Online. Each stream joins a socket pair: the
 * connection keeps the bridge end, and a pump thread turns what arrives there into WRTE messages,
 * one awaiting OKAY at a time. The far end goes to a service thread or, for reverse connections,
 * to OpenReverse's caller. Ended streams wait in ended_ until ReapFinished joins their threads,
 * and HandleOpen needs the object to be owned by a shared_ptr.
 */
#include "tools/simphone/AdbConnection.h"

#include "tools/simphone/PhoneDaemon.h"
#include "tools/simphone/ShellService.h"
#include "tools/simphone/SocketIo.h"
#include "tools/simphone/SyncService.h"

#include <sys/socket.h>

#include <random>

namespace pivrel::simphone {

using namespace std::chrono_literals;

// Per-stream state shared through shared_ptr by the reader thread, the pump and the service
// thread, so it outlives its removal from streams_.
struct AdbConnection::Stream {
    // Key in streams_ and arg0 of every message this side sends for the stream; assigned under
    // mutex_ when the stream is registered.
    uint32_t localId = 0;
    UniqueFd bridge;  // the connection's end; shut down when the stream ends
    std::mutex mutex; // guards the four fields below
    std::condition_variable changed;
    uint32_t remoteId = 0;
    bool opened = false;    // our OPEN was answered with OKAY
    bool writeAcked = true; // no WRTE of ours waits for its OKAY
    bool closed = false;    // CLSE sent or received
    // Pump and service threads still running; each is counted before its thread starts, so
    // ReapFinished never sees 0 for a thread not yet begun.
    std::atomic<int> threadsRunning{0};
    std::thread pump;
    // Only for streams the host opened; a stream from OpenReverse has just a pump.
    std::thread service;
};

AdbConnection::AdbConnection(PhoneDaemon &phone, UniqueFd socket, uint16_t localPort)
    : phone_(phone), socket_(std::move(socket)), localPort_(localPort)
{
}

// Run() has ended and joined every stream's threads before the last owner lets go.
AdbConnection::~AdbConnection() = default;

// shutdown, not close, so the descriptor stays valid for other threads while a read blocked in Run
// and any later write fail at once.
void AdbConnection::Close() { ::shutdown(socket_.Get(), SHUT_RDWR); }

// writeMutex_ keeps each encoded message whole on the socket, since the reader, pump and service
// threads all send.
bool AdbConnection::Send(uint32_t command, uint32_t arg0, uint32_t arg1, const std::vector<uint8_t> &payload)
{
    const auto bytes = EncodeAdbMessage({command, arg0, arg1, payload});
    std::lock_guard lock(writeMutex_);
    return WriteAll(socket_.Get(), bytes.data(), bytes.size());
}

bool AdbConnection::SendText(uint32_t command, uint32_t arg0, uint32_t arg1, const std::string &text)
{
    return Send(command, arg0, arg1, std::vector<uint8_t>(text.begin(), text.end()));
}

void AdbConnection::Run()
{
    // Each message is a fixed header, then that many payload bytes when its length is nonzero; a
    // short read or a header DecodeAdbHeader rejects ends the connection.
    for (;;) {
        uint8_t header[adb::kHeaderSize];
        if (!ReadExact(socket_.Get(), header, sizeof header))
            break;
        AdbHeader h;
        if (!DecodeAdbHeader(header, h)) {
            phone_.Log().Event("adb-bad-header", {{"port", localPort_}});
            break;
        }
        AdbMessage msg{h.command, h.arg0, h.arg1, std::vector<uint8_t>(h.length)};
        if (h.length > 0 && !ReadExact(socket_.Get(), msg.payload.data(), h.length))
            break;
        Handle(msg);
    }
    // The host hears of the end at once, not when this object is released.
    Close();
    std::vector<std::shared_ptr<Stream>> all;
    {
        // Closed stops StartStream, GoOnline and OpenReverse from adding to a connection that is
        // ending. Streams are taken out under the lock and ended after it, as EndStream takes
        // mutex_ itself.
        std::lock_guard lock(mutex_);
        state_ = State::Closed;
        for (auto &[id, stream] : streams_)
            all.push_back(stream);
        streams_.clear();
    }
    changed_.notify_all();
    for (auto &stream : all)
        EndStream(stream);
    phone_.Log().Event("adb-disconnected", {{"port", localPort_}});
    // With no reader left, every queued stream's threads are joined, not only the finished ones.
    ReapFinished(true);
    finished_ = true;
}

void AdbConnection::Handle(const AdbMessage &msg)
{
    // Snapshot of the state before this message; the stream commands below are gated on it, even
    // though CNXN or AUTH may change state_.
    State state;
    {
        std::lock_guard lock(mutex_);
        state = state_;
    }
    switch (msg.command) {
    case adb::kCnxn: {
        std::lock_guard lock(mutex_);
        // The host's largest payload, kept within 1024..kMaxPayload: 4096 stays 4096 and 256
        // becomes 1024. Pump sizes its chunks from it.
        maxPayload_ = std::clamp<uint32_t>(msg.arg1, 1024, adb::kMaxPayload);
    }
        phone_.Log().Event("adb-connect", {{"port", localPort_}, {"banner", msg.PayloadText()}});
        HandleConnect();
        return;
    case adb::kAuth:
        HandleAuth(msg);
        return;
    default:
        break;
    }
    if (state != State::Online)
        return; // streams only once the host is accepted
    switch (msg.command) {
    case adb::kOpen:
        HandleOpen(msg);
        break;
    case adb::kOkay:
        HandleOkay(msg);
        break;
    case adb::kWrte:
        HandleWrite(msg);
        break;
    case adb::kClse:
        HandleClose(msg);
        break;
    default:
        break;
    }
}

void AdbConnection::HandleConnect()
{
    // An authorized phone goes online at once; otherwise the host has to answer a token.
    if (phone_.IsAuthorized()) {
        GoOnline();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        state_ = State::AwaitingKey;
    }
    SendToken();
}

void AdbConnection::SendToken()
{
    // One generator per thread, seeded once; each token is 20 of its outputs cut to bytes.
    static thread_local std::mt19937 random{std::random_device{}()};
    std::vector<uint8_t> token(20);
    for (auto &b : token)
        b = static_cast<uint8_t>(random());
    Send(adb::kAuth, adb::kAuthToken, 0, token);
}

void AdbConnection::HandleAuth(const AdbMessage &msg)
{
    if (msg.arg0 == adb::kAuthSignature) {
        // No signature is ever good enough: the host then offers its public key.
        SendToken();
    } else if (msg.arg0 == adb::kAuthPublicKey) {
        {
            std::lock_guard lock(mutex_);
            // A key counts only after a token was sent; a repeated key in AwaitingUser, or one
            // arriving when already Online, is ignored.
            if (state_ != State::AwaitingKey)
                return;
            state_ = State::AwaitingUser;
        }
        phone_.Log().Event("adb-key-offered", {{"port", localPort_}});
        phone_.KeyOffered();
        // KeyOffered may authorize the phone at once; otherwise Authorize can be called later
        // while the state is still AwaitingUser.
        if (phone_.IsAuthorized())
            Authorize();
    }
}

void AdbConnection::Authorize()
{
    {
        std::lock_guard lock(mutex_);
        // Only a host still waiting is brought online, so an Online or Closed connection gets no
        // second CNXN.
        if (state_ != State::AwaitingUser && state_ != State::AwaitingKey)
            return;
    }
    GoOnline();
}

void AdbConnection::GoOnline()
{
    {
        std::lock_guard lock(mutex_);
        if (state_ == State::Closed)
            return;
        state_ = State::Online;
    }
    // This CNXN names kMaxPayload as what the phone accepts and carries the phone's banner.
    SendText(adb::kCnxn, adb::kVersion, adb::kMaxPayload, phone_.Banner());
    phone_.Log().Event("adb-online", {{"port", localPort_}});
}

std::shared_ptr<AdbConnection::Stream> AdbConnection::Find(uint32_t localId)
{
    std::lock_guard lock(mutex_);
    auto it = streams_.find(localId);
    // A shared_ptr copy, so the stream stays usable even if another thread removes it from
    // streams_ meanwhile.
    return it == streams_.end() ? nullptr : it->second;
}

bool AdbConnection::StartStream(uint32_t remoteId, std::function<void(UniqueFd)> body)
{
    auto stream = std::make_shared<Stream>();
    UniqueFd far;
    if (!MakeSocketPair(stream->bridge, far))
        return false;
    stream->remoteId = remoteId;
    // The host's OPEN already gave its id, so this stream is open from the start, unlike those
    // from OpenReverse.
    stream->opened = true;
    {
        std::lock_guard lock(mutex_);
        // Refused once Run has closed, so no stream starts after Run took its final snapshot of
        // streams_.
        if (state_ == State::Closed)
            return false;
        stream->localId = nextId_++;
        streams_[stream->localId] = stream;
    }
    // OKAY(local, remote) accepts the host's OPEN; it is sent before the pump starts, so no WRTE
    // can precede it.
    Send(adb::kOkay, stream->localId, remoteId);
    StartPump(stream);
    ++stream->threadsRunning;
    // The service owns the far end; once that end is closed, the pump's read on the bridge sees
    // end of stream and the pump sends CLSE.
    stream->service = std::thread([stream, body = std::move(body), fd = std::move(far)]() mutable {
        body(std::move(fd));
        --stream->threadsRunning;
    });
    return true;
}

void AdbConnection::StartPump(const std::shared_ptr<Stream> &stream)
{
    ++stream->threadsRunning;
    stream->pump = std::thread([this, stream] {
        Pump(stream);
        --stream->threadsRunning;
    });
}

void AdbConnection::Pump(const std::shared_ptr<Stream> &stream)
{
    uint32_t chunk;
    {
        std::lock_guard lock(mutex_);
        // Chunk is the host's limit capped at 256 KiB: a host allowing 4096 gets 4096-byte WRTEs,
        // and one allowing 1 MiB gets 262144.
        chunk = std::min<uint32_t>(maxPayload_, 256 * 1024);
    }
    std::vector<uint8_t> buffer(chunk);
    for (;;) {
        const long n = ReadSome(stream->bridge.Get(), buffer.data(), buffer.size());
        if (n <= 0)
            break;
        uint32_t remoteId;
        {
            std::unique_lock lock(stream->mutex);
            // One WRTE in flight per stream: the next waits for HandleOkay's acknowledgement or
            // for the stream to close. In the second case whoever closed it owns the cleanup, and
            // no CLSE is sent from here.
            stream->changed.wait(lock, [&] { return stream->writeAcked || stream->closed; });
            if (stream->closed)
                return;
            stream->writeAcked = false;
            remoteId = stream->remoteId;
        }
        if (!Send(adb::kWrte, stream->localId, remoteId, std::vector<uint8_t>(buffer.begin(), buffer.begin() + n)))
            break;
    }
    // The service ended its side: tell the host, once.
    uint32_t remoteId;
    {
        std::lock_guard lock(stream->mutex);
        // closed is checked and set together under the lock, so the CLSE goes at most once even if
        // the host closes at the same moment.
        if (stream->closed)
            return;
        stream->closed = true;
        remoteId = stream->remoteId;
    }
    // Let the host read the last WRTE before the stream goes.
    {
        std::unique_lock lock(stream->mutex);
        // Waits at most 2 s for the last WRTE's OKAY; the CLSE is sent either way.
        stream->changed.wait_for(lock, 2s, [&] { return stream->writeAcked; });
    }
    Send(adb::kClse, stream->localId, remoteId);
    std::lock_guard lock(mutex_);
    // Queued for joining only if still registered, since HandleClose or Run may already have
    // removed and queued it.
    if (streams_.erase(stream->localId))
        ended_.push_back(stream);
}

void AdbConnection::EndStream(const std::shared_ptr<Stream> &stream)
{
    {
        std::lock_guard lock(stream->mutex);
        // Setting closed and notifying wakes a Pump waiting for an OKAY so it returns. The
        // shutdown makes both the pump's read and the far end see end of stream.
        stream->closed = true;
    }
    stream->changed.notify_all();
    ::shutdown(stream->bridge.Get(), SHUT_RDWR);
    std::lock_guard lock(mutex_);
    ended_.push_back(stream);
}

// Joins the threads of ended streams: with `all`, every one (the connection is over, so none
// waits for this reader thread any more); otherwise only those whose threads have finished, as a
// server still starting may wait for a packet that only this thread can deliver.
void AdbConnection::ReapFinished(bool all)
{
    std::vector<std::shared_ptr<Stream>> done;
    {
        std::lock_guard lock(mutex_);
        for (auto it = ended_.begin(); it != ended_.end();) {
            if (all || (*it)->threadsRunning == 0) {
                done.push_back(std::move(*it));
                it = ended_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto &stream : done) {
        // A thread cannot join itself, so the calling thread's own entry is left unjoined.
        for (std::thread *t : {&stream->pump, &stream->service})
            if (t->joinable() && t->get_id() != std::this_thread::get_id())
                t->join();
    }
}

void AdbConnection::HandleOpen(const AdbMessage &msg)
{
    // Finished streams are joined before new ones start, so ended_ does not keep growing on a long
    // connection.
    ReapFinished(false);
    const std::string service = msg.PayloadText();
    const uint32_t remoteId = msg.arg0;
    phone_.Log().Event("adb-open", {{"service", service}, {"port", localPort_}});
    bool started = false;
    // The service lambdas hold self, keeping the connection alive while any service thread runs.
    auto self = shared_from_this();
    // rfind(prefix, 0) == 0 tests for a prefix: "shell", "shell:ls" and "exec:cat" all match here.
    if (service.rfind("shell", 0) == 0 || service.rfind("exec:", 0) == 0) {
        started = StartStream(
            remoteId, [self, service](UniqueFd fd) { RunShellService(service, std::move(fd), self->phone_, self); });
    } else if (service == "sync:") {
        started = StartStream(remoteId, [self](UniqueFd fd) { RunSyncService(std::move(fd), self->phone_); });
    } else if (service.rfind("reverse:", 0) == 0) {
        bool ok = false;
        // The reply is worked out here on the reader thread; the stream only carries it to the
        // host, after which its service ends and the pump closes the stream.
        const std::string reply = ReverseRequest(service.substr(8), ok);
        started = StartStream(remoteId, [reply](UniqueFd fd) { WriteAll(fd.Get(), reply.data(), reply.size()); });
    } else if (service.rfind("tcpip:", 0) == 0) {
        const std::string port = service.substr(6);
        const bool ok = phone_.ListenTcpip(port);
        const std::string reply = ok ? "restarting in TCP mode port: " + port + "\n" : "invalid port\n";
        started = StartStream(remoteId, [reply](UniqueFd fd) { WriteAll(fd.Get(), reply.data(), reply.size()); });
    } else if (service == "usb:") {
        started = StartStream(remoteId, [self](UniqueFd fd) {
            const std::string reply = "restarting in USB mode\n";
            WriteAll(fd.Get(), reply.data(), reply.size());
            // The far end is released before SwitchToUsbSoon is called, so the pump can deliver
            // the reply and close the stream.
            fd = UniqueFd();
            self->phone_.SwitchToUsbSoon();
        });
    } else if (service.rfind("localabstract:", 0) == 0 && phone_.HasAbstractListener(service.substr(14))) {
        started = StartStream(remoteId, [self, name = service.substr(14)](UniqueFd fd) {
            self->phone_.ConnectAbstract(name, std::move(fd));
        });
    }
    if (!started) {
        phone_.Log().Event("adb-refused", {{"service", service}});
        // A refusal is a CLSE carrying local id 0 and the host's id.
        Send(adb::kClse, 0, remoteId);
    }
}

std::string AdbConnection::ReverseRequest(const std::string &request, bool &ok)
{
    // Replies are a four-letter status and, for a message, its length in four hex digits; a
    // 22-character message becomes "FAIL0016" followed by the text.
    auto fail = [&](const std::string &message) {
        char length[5];
        std::snprintf(length, sizeof length, "%04zx", message.size());
        ok = false;
        phone_.Log().Event("reverse-failed", {{"request", request}, {"message", message}});
        return "FAIL" + std::string(length) + message;
    };
    ok = true;
    // The whole request runs under mutex_, which also guards reverse_ for OpenReverse.
    std::lock_guard lock(mutex_);
    if (request == "list-forward") {
        std::string list;
        // Each entry is listed as "(reverse) <local> <remote>" on its own line.
        for (const auto &[local, remote] : reverse_)
            list += "(reverse) " + local + " " + remote + "\n";
        char length[5];
        std::snprintf(length, sizeof length, "%04zx", list.size());
        return "OKAY" + std::string(length) + list;
    }
    if (request == "killforward-all") {
        reverse_.clear();
        phone_.Log().Event("reverse-removed-all");
        return "OKAY";
    }
    if (request.rfind("killforward:", 0) == 0) {
        const std::string local = request.substr(12);
        if (!reverse_.erase(local))
            return fail("listener '" + local + "' not found");
        phone_.Log().Event("reverse-removed", {{"local", local}});
        return "OKAYOKAY";
    }
    if (request.rfind("forward:", 0) == 0) {
        std::string spec = request.substr(8);
        // "norebind:" is stripped first, and the rest is "<local>;<remote>": "tcp:5000;tcp:6000"
        // gives local "tcp:5000" and remote "tcp:6000".
        const bool noRebind = spec.rfind("norebind:", 0) == 0;
        if (noRebind)
            spec = spec.substr(9);
        const auto semicolon = spec.find(';');
        if (semicolon == std::string::npos)
            return fail("bad forward: " + spec);
        const std::string local = spec.substr(0, semicolon), remote = spec.substr(semicolon + 1);
        // A spec with no ';' fails first; after that, a phone that refuses reverse reports so
        // before either side is checked.
        if (!phone_.AllowsReverse())
            return fail("cannot bind listener: Operation not permitted");
        if (local.rfind("localabstract:", 0) != 0 && local.rfind("tcp:", 0) != 0)
            return fail("cannot bind listener: " + local);
        if (remote.rfind("tcp:", 0) != 0)
            return fail("unsupported host side: " + remote);
        // Without norebind, an existing local is simply remapped to the new remote.
        if (noRebind && reverse_.count(local))
            return fail("cannot rebind existing socket");
        reverse_[local] = remote;
        phone_.Log().Event("reverse-added", {{"local", local}, {"remote", remote}});
        return "OKAYOKAY";
    }
    return fail("unknown reverse request: " + request);
}

void AdbConnection::HandleOkay(const AdbMessage &msg)
{
    // arg1 is the phone-side id and arg0 the host's; an OKAY for an unknown stream is dropped.
    auto stream = Find(msg.arg1);
    if (!stream)
        return;
    {
        std::lock_guard lock(stream->mutex);
        // The first OKAY on a stream from OpenReverse opens it and gives the host's id; every OKAY
        // also acknowledges the WRTE in flight.
        if (!stream->opened) {
            stream->opened = true;
            stream->remoteId = msg.arg0;
        }
        stream->writeAcked = true;
    }
    // Wakes OpenReverse waiting for the open and Pump waiting for the acknowledgement.
    stream->changed.notify_all();
}

void AdbConnection::HandleWrite(const AdbMessage &msg)
{
    // Data for an unknown stream is dropped with no reply.
    auto stream = Find(msg.arg1);
    if (!stream)
        return;
    // Writing before acknowledging keeps the host to the service's pace.
    WriteAll(stream->bridge.Get(), msg.payload.data(), msg.payload.size());
    // The OKAY goes only after WriteAll returns, so while the service does not read, the host gets
    // no OKAY and sends no more.
    Send(adb::kOkay, stream->localId, msg.arg0);
}

void AdbConnection::HandleClose(const AdbMessage &msg)
{
    std::shared_ptr<Stream> stream;
    {
        std::lock_guard lock(mutex_);
        auto it = streams_.find(msg.arg1);
        if (it == streams_.end())
            return;
        stream = it->second;
        // Removed under mutex_ and ended after the lock, since EndStream takes mutex_ too.
        streams_.erase(it);
    }
    EndStream(stream);
}

UniqueFd AdbConnection::OpenReverse(const std::string &localSpec, std::chrono::milliseconds timeout)
{
    std::string remote;
    auto stream = std::make_shared<Stream>();
    UniqueFd far;
    if (!MakeSocketPair(stream->bridge, far))
        return UniqueFd();
    stream->opened = false;
    {
        std::lock_guard lock(mutex_);
        auto it = reverse_.find(localSpec);
        // Only a registered local spec, matched exactly, on an online connection can be opened.
        if (it == reverse_.end() || state_ != State::Online)
            return UniqueFd();
        remote = it->second;
        stream->localId = nextId_++;
        streams_[stream->localId] = stream;
    }
    // Only exactly the registered host side may be opened: adb refuses anything else.
    SendText(adb::kOpen, stream->localId, 0, remote + std::string(1, '\0'));
    bool opened;
    {
        std::unique_lock lock(stream->mutex);
        // Waits up to timeout for HandleOkay to open the stream, or for the host's CLSE to close
        // it through HandleClose and EndStream, whichever comes first.
        stream->changed.wait_for(lock, timeout, [&] { return stream->opened || stream->closed; });
        opened = stream->opened && !stream->closed;
    }
    if (!opened) {
        std::lock_guard lock(mutex_);
        // No threads were started, so queuing only lets ReapFinished drop the stream; if the
        // host's CLSE already removed it, it is not queued twice.
        if (streams_.erase(stream->localId))
            ended_.push_back(stream);
        phone_.Log().Event("reverse-open-failed", {{"remote", remote}});
        return UniqueFd();
    }
    // No service thread here: the caller gets the far end and plays the service, while the pump
    // forwards whatever it writes.
    StartPump(stream);
    phone_.Log().Event("reverse-opened", {{"remote", remote}});
    return far;
}

} // namespace pivrel::simphone

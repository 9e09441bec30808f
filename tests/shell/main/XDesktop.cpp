/*
 * Runs a private X desktop for tests and reads it with command-line X tools. The constructor
 * starts Xvfb on a display it picks itself and then openbox. It stops at the first problem and
 * records it in `missing_`, which callers check before using the desktop. Every query goes through
 * `Run`, which runs a tool against that display and keeps its output only on a clean zero exit.
 * `VisibleWindows`, `ClientArea`, `Frame`, `Pixels` and `States` turn that output into windows,
 * rectangles, bytes and state atoms. `Eventually` polls a condition, because the window manager
 * applies changes after the call that asked for them.
 */
#include "tests/shell/main/XDesktop.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <array>
#include <cstdio>
#include <sstream>

namespace pivrel::test {
namespace {

// Bounds every wait in this file that has no shorter bound of its own: process start, the wait for
// Xvfb's display number, and each tool run.
constexpr int kStartMs = 30000;

// Asks the process to end, and kills it only if it is still running after 5 s; a process that is
// not running is left alone.
void End(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// A tool's "<key><separator><number>" lines (keys may be indented): the
// rectangle of the four keys named, x, y, width and height, when all are there.
std::optional<QRect> RectFromLines(const std::string &text, char separator, const std::array<std::string, 4> &keys)
{
    // One slot per key, in the order x, y, width, height; a slot stays empty until a line names
    // its key, and a later line with the same key overwrites it.
    std::array<std::optional<int>, 4> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto end = line.find(separator);
        const auto begin = line.find_first_not_of(' ');
        // Skips lines with no separator, and lines whose key would be empty (separator first or
        // only spaces before it).
        if (end == std::string::npos || begin >= end)
            continue;
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (line.compare(begin, end - begin, keys[i]) == 0)
                values[i] = std::atoi(line.c_str() + end + 1);
    }
    // Example: "X=10", "Y=20", "WIDTH=300" and "HEIGHT=400" give QRect(10, 20, 300, 400); if any
    // one of the four is absent the result is nullopt.
    if (!values[0] || !values[1] || !values[2] || !values[3])
        return std::nullopt;
    return QRect(*values[0], *values[1], *values[2], *values[3]);
}

} // namespace

XDesktop::XDesktop()
{
    // Only the first missing tool is reported, and nothing is started in that case.
    for (const char *tool : {"Xvfb", "openbox", "xdotool", "wmctrl", "xprop", "xwininfo", "import"}) {
        if (QStandardPaths::findExecutable(QString::fromUtf8(tool)).isEmpty()) {
            missing_ = std::string("no ") + tool + " (scripts/install-deps installs it)";
            return;
        }
    }
    // Xvfb picks a free display and writes its number to standard output.
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    server_.setStandardErrorFile(QProcess::nullDevice());
    if (!StartProcess(server_, QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                       QStringLiteral("tcp")})) {
        missing_ = "Xvfb did not start";
        return;
    }
    QDeadlineTimer deadline(kStartMs);
    // Stops waiting on a whole line, on the deadline, or when Xvfb exits; in the last two cases
    // the read below yields an empty number.
    while (!server_.canReadLine() && !deadline.hasExpired() && server_.state() == QProcess::Running)
        server_.waitForReadyRead(100);
    const QString number = QString::fromUtf8(server_.readLine()).trimmed();
    if (number.isEmpty()) {
        missing_ = "Xvfb gave no display";
        return;
    }
    display_ = QStringLiteral(":") + number;
    windowManager_.setStandardOutputFile(QProcess::nullDevice());
    windowManager_.setStandardErrorFile(QProcess::nullDevice());
    // `wmctrl -m` succeeds only once a window manager answers on the display, so it serves as
    // openbox's readiness check.
    if (!StartProcess(windowManager_, QStringLiteral("openbox"), {QStringLiteral("--sm-disable")}) ||
        !Eventually([this] { return Run(QStringLiteral("wmctrl"), {QStringLiteral("-m")}).has_value(); }))
        missing_ = "openbox did not start";
}

XDesktop::~XDesktop()
{
    // Ends the processes in the reverse order of their start, so the X server goes last.
    End(trayHost_);
    End(windowManager_);
    End(server_);
}

bool XDesktop::StartProcess(QProcess &process, const QString &program, const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // `display_` is still empty while Xvfb itself starts, so the server gets the unchanged
    // environment; later processes get the new display.
    if (!display_.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display_);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    return process.waitForStarted(kStartMs);
}

bool XDesktop::StartTrayHost()
{
    // Returns false when the tool is absent, so callers that assert on it fail rather than skip.
    if (QStandardPaths::findExecutable(QStringLiteral("wmdocker")).isEmpty())
        return false;
    trayHost_.setStandardOutputFile(QProcess::nullDevice());
    trayHost_.setStandardErrorFile(QProcess::nullDevice());
    if (!StartProcess(trayHost_, QStringLiteral("wmdocker"), {}))
        return false;
    // Ready once its window is up; it takes the tray selection with it.
    return Eventually([this] {
        const auto windows = Run(QStringLiteral("xdotool"),
                                 {QStringLiteral("search"), QStringLiteral("--classname"), QStringLiteral("docker")});
        return windows.has_value() && !windows->empty();
    });
}

std::optional<std::string> XDesktop::Run(const QString &program, const QStringList &arguments) const
{
    // Each call starts a fresh tool process and blocks until it ends or `kStartMs` runs out;
    // standard error is discarded.
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    tool.setProcessEnvironment(env);
    tool.setStandardErrorFile(QProcess::nullDevice());
    tool.start(program, arguments);
    // A timeout, a crash or a non-zero exit all give nullopt, so callers cannot tell them apart.
    if (!tool.waitForFinished(kStartMs) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return tool.readAllStandardOutput().toStdString();
}

std::vector<XDesktop::Window> XDesktop::VisibleWindows(qint64 pid) const
{
    std::vector<Window> windows;
    const auto ids = Run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                     QStringLiteral("--pid"), QString::number(pid)});
    if (!ids)
        return windows;
    // The ids are read as whitespace-separated numbers; a window that disappears before its
    // geometry is read is skipped, and geometry that cannot be parsed gives an empty QRect.
    std::istringstream list(*ids);
    unsigned long id = 0;
    while (list >> id) {
        const auto shell = Run(QStringLiteral("xdotool"),
                               {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(id)});
        if (!shell)
            continue;
        windows.push_back({id, RectFromLines(*shell, '=', {"X", "Y", "WIDTH", "HEIGHT"}).value_or(QRect())});
    }
    return windows;
}

std::optional<QRect> XDesktop::ClientArea(unsigned long id) const
{
    const auto text = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)});
    if (!text)
        return std::nullopt;
    return RectFromLines(*text, ':', {"Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"});
}

std::optional<QRect> XDesktop::Frame(unsigned long id) const
{
    const auto client = ClientArea(id);
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    const auto text = Run(QStringLiteral("xprop"),
                          {QStringLiteral("-id"), QString::number(id), QStringLiteral("_NET_FRAME_EXTENTS")});
    if (!client || !text)
        return std::nullopt;
    const auto equals = text->find('=');
    if (equals == std::string::npos)
        return std::nullopt;
    int left = 0, right = 0, top = 0, bottom = 0;
    if (std::sscanf(text->c_str() + equals + 1, " %d , %d , %d , %d", &left, &right, &top, &bottom) != 4)
        return std::nullopt;
    // `adjusted` widens the client rectangle by the frame extents. Example: client (100, 50,
    // 300×200) with extents left 1, right 1, top 20, bottom 1 gives x 99, y 30, 302×221.
    return client->adjusted(-left, -top, right, bottom);
}

std::optional<std::string> XDesktop::Pixels(const QRect &area) const
{
    const auto bytes =
        Run(QStringLiteral("import"),
            {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
             QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y()),
             QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgb:-")});
    // The crop is written as 8-bit RGB, so exactly width × height × 3 bytes must come back; for a
    // 10×4 area that is 120 bytes, and any other count gives nullopt.
    if (!bytes || bytes->size() != static_cast<std::size_t>(area.width()) * area.height() * 3)
        return std::nullopt;
    return bytes;
}

std::vector<std::string> XDesktop::States(unsigned long id) const
{
    std::vector<std::string> states;
    const auto text =
        Run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(id), QStringLiteral("_NET_WM_STATE")});
    if (!text)
        return states;
    const auto equals = text->find('=');
    if (equals == std::string::npos)
        return states;
    // The atoms after '=' are split on commas and trimmed of spaces and newlines; pieces that are
    // only whitespace are dropped. On failure the list is empty, so `HasState` is false.
    std::istringstream list(text->substr(equals + 1));
    for (std::string atom; std::getline(list, atom, ',');) {
        const auto first = atom.find_first_not_of(" \n");
        const auto last = atom.find_last_not_of(" \n");
        if (first != std::string::npos)
            states.push_back(atom.substr(first, last - first + 1));
    }
    return states;
}

bool XDesktop::HasState(unsigned long id, const std::string &state) const
{
    for (const std::string &s : States(id))
        if (s == state)
            return true;
    return false;
}

bool Eventually(const std::function<bool()> &condition, std::chrono::milliseconds bound)
{
    QDeadlineTimer deadline(bound);
    // The condition is tested before the deadline, so a condition that already holds returns true
    // at once, even with an expired bound; otherwise it is retried every 50 ms.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace pivrel::test

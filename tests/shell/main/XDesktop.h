#pragma once

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pivrel::test {

// A real X desktop for window-system tests: a private Xvfb display with the
// openbox window manager, driven and read by xdotool, wmctrl, xprop, xwininfo
// and ImageMagick's import.
// Everything started here ends with the object.
class XDesktop {
public:
    XDesktop();
    ~XDesktop();
    XDesktop(const XDesktop &) = delete;
    XDesktop &operator=(const XDesktop &) = delete;

    // Empty when the desktop runs; otherwise why it does not.
    const std::string &Missing() const { return missing_; }
    const QString &Display() const { return display_; }

    // Starts a tray host (wmdocker), so programs get a real notification area.
    bool StartTrayHost();

    // Runs an X tool on the display; its standard output, or nothing when it failed.
    std::optional<std::string> Run(const QString &program, const QStringList &arguments) const;

    struct Window {
        unsigned long id = 0;
        QRect geometry;
    };
    // The mapped windows of a process, as the window system places them.
    std::vector<Window> VisibleWindows(qint64 pid) const;
    // The window's client area as the X server places it (xdotool's geometry
    // counts the offset of the window manager's frame twice).
    std::optional<QRect> ClientArea(unsigned long id) const;
    // The window with the borders and title bar the window manager put around it.
    std::optional<QRect> Frame(unsigned long id) const;
    // The screen's pixels in a rectangle, three bytes (red, green, blue) each, row by row.
    std::optional<std::string> Pixels(const QRect &area) const;
    // The window's _NET_WM_STATE atoms, by name.
    std::vector<std::string> States(unsigned long id) const;
    bool HasState(unsigned long id, const std::string &state) const;

private:
    bool StartProcess(QProcess &process, const QString &program, const QStringList &arguments);

    std::string missing_;
    QString display_;
    QProcess server_;
    QProcess windowManager_;
    QProcess trayHost_;
};

// Polls a condition of the window system until it holds or the bound passes:
// window managers answer asynchronously, and a busy machine answers slowly.
bool Eventually(const std::function<bool()> &condition, std::chrono::milliseconds bound = std::chrono::seconds(30));

} // namespace pivrel::test

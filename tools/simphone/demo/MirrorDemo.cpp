// pivrel-mirror-demo: a small window that mirrors one phone with the session object, until the
// whole client exists. Usage: pivrel-mirror-demo SERIAL [--program-folder DIR]
//   [--screenshot FILE] (saves the window once the phone's picture shows, then quits)

#include "bridge/ProcessRoutines.h"
#include "session/RemoteScreen.h"
#include "session/input/QtKeyAdapter.h"
#include "session/ui/NavigationButtonGroup.h"
#include "session/ui/RemoteCanvas.h"
#include "session/ui/RemotePanel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <iostream>

using namespace pivrel;

namespace {

// Keys typed anywhere in the window go to the phone.
class KeyForwarder : public QObject {
public:
    // remote_ is a reference, so the TRemote must outlive the filter; in main, keys is declared
    // after remote and is therefore destroyed first.
    explicit KeyForwarder(TRemote& remote) : remote_(remote) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            // One key event may yield several strokes, and each is sent in order.
            for (const TKeyStroke& s : KeyStrokesOf(*static_cast<QKeyEvent*>(event)))
                remote_.KeyAction(s.down, s.key, s.keyChar, s.shift);
            // The key event is consumed here, so no widget in the window receives it.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TRemote& remote_;
};

const char* reasonText(TDisconnectType reason)
{
    switch (reason) {
    case TDisconnectType::E_None: return "stream ended";
    case TDisconnectType::E_Port: return "no tunnel port";
    case TDisconnectType::E_Accept: return "no connection from the phone";
    case TDisconnectType::E_DeviceInfo: return "no device information";
    case TDisconnectType::E_Terminate: return "stopped during set-up";
    }
    // Reached only for values outside the listed cases.
    return "?";
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::cerr << "usage: pivrel-mirror-demo SERIAL [--program-folder DIR] [--screenshot FILE]\n";
        return 2;
    }
    const std::string serial = args[1].toStdString();
    QString screenshot;
    std::string folder = QCoreApplication::applicationDirPath().toStdString() + "/";
    // Options are read in pairs; one left without a value is ignored, and an unknown option skips
    // the argument after it.
    for (int i = 2; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--screenshot")
            screenshot = args[i + 1];
        else if (args[i] == u"--program-folder")
            folder = args[i + 1].toStdString() + "/";
    }
    // The program folder is set before any Open call, with a trailing slash added.
    SetAppPath(folder);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Pivrel demo: connecting to %1").arg(QString::fromStdString(serial)));
    // Widgets and layouts get the window as parent, so Qt deletes them with it.
    auto* layout = new QVBoxLayout(&window);
    auto* panel = new TRemotePanel(&window);
    panel->setMinimumSize(300, 560);
    layout->addWidget(panel, 1);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);

    TRemote remote;
    remote.SetForm(&window);
    remote.SetRemoteCanvas(panel->Canvas());
    remote.SetRemotePanel(panel);
    remote.SetFootPanel(panel->FootPanel());
    remote.SetArmPanel(panel->ArmPanel());
    remote.SetHorizonAction(panel->HorizonAction());
    remote.SetVerticalAction(panel->VerticalAction());
    remote.SetShowNavigationBar(true);
    for (TNavigationButtonGroup* bar : {panel->HorizonAction(), panel->VerticalAction()}) {
        // Both navigation bars share this handler; any button other than Back or Home sends the
        // app-switch key.
        bar->OnButtonClick = [&remote](TNavigationButton b) {
            remote.SendKeyCode(b == TNavigationButton::Back ? AKEYCODE_BACK
                               : b == TNavigationButton::Home ? AKEYCODE_HOME
                                                              : AKEYCODE_APP_SWITCH);
        };
    }
    const std::pair<const char*, std::function<void()>> actions[] = {
        {"Rotate", [&] { remote.RotateScreen(); }},
        {"Power", [&] { remote.PowerPress(); }},
        {"Screen off", [&] { remote.TurnOffScreen(); }},
        {"Vol +", [&] { remote.SendKeyCode(AKEYCODE_VOLUME_UP); }},
        {"Vol -", [&] { remote.SendKeyCode(AKEYCODE_VOLUME_DOWN); }},
    };
    for (const auto& [label, action] : actions) {
        auto* b = new QPushButton(QString::fromUtf8(label), &window);
        // Keeping focus off the buttons stops a key typed for the phone, such as Space, from also
        // clicking a focused button.
        b->setFocusPolicy(Qt::NoFocus);
        QObject::connect(b, &QPushButton::clicked, &window, action);
        buttons->addWidget(b);
    }
    KeyForwarder keys(remote);
    window.installEventFilter(&keys);

    // Set once the application is leaving, so no reconnect is scheduled after that.
    bool quitting = false;
    remote.OnConnected = [&](const std::string& name, const std::string& ip) {
        window.setWindowTitle(QStringLiteral("Pivrel demo: %1 %2").arg(QString::fromStdString(name), QString::fromStdString(ip)));
    };
    remote.OnScreenChanged = [&] {
        remote.ResizeNavigationBar();
        // Each screen change schedules a grab 1.5 seconds later; the first to fire saves the
        // window and quits.
        if (!screenshot.isEmpty())
            QTimer::singleShot(1500, &window, [&] {
                window.grab().save(screenshot);
                quitting = true;
                app.quit();
            });
    };
    remote.OnDisconnected = [&](TDisconnectType reason) {
        window.setWindowTitle(QStringLiteral("Pivrel demo: disconnected (%1), retrying").arg(QString::fromUtf8(reasonText(reason))));
        // A retry uses the same arguments as the first Open, two seconds after the disconnect.
        if (!quitting)
            QTimer::singleShot(2000, &window, [&] { remote.Open(serial, false, 2, IsIPAndPort(serial)); });
    };

    window.resize(420, 820);
    window.show();
    remote.Open(serial, false, 2, IsIPAndPort(serial));
    const int code = app.exec();
    // Set before Stop so that a disconnect reported while stopping schedules no retry.
    quitting = true;
    remote.Stop();
    return code;
}

// The buttons of the pages and of the mirroring page, bound to what they do.
#include "shell/main/MainWindow.h"

#include "session/RemoteScreen.h"

#include <QAbstractButton>

#include <functional>
#include <utility>

namespace pivrel {

void MainWindow::BindButtons()
{
    // Each connection uses this window as its context, so it ends when the window is destroyed;
    // the clicked signal's checked argument is ignored.
    const auto onClick = [this](QAbstractButton *button, std::function<void()> action) {
        connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    };
    // Builds a fresh closure for each button, with the key code captured by value, that sends it
    // through Remote.SendKeyCode.
    const auto keyCode = [this](Tandroid_keycode code) { return [this, code] { Remote.SendKeyCode(code); }; };

    onClick(SelectBtn, [this] { SelectBtnClick(); });
    onClick(AuthBackBtn, [this] { AuthBackBtnClick(); });
    onClick(AuthRetryBtn, [this] { AuthRetryBtnClick(); });
    onClick(RemoteBtn, [this] { RemoteBtnClick(); });

    // Both buttons of each H and V pair get the same action.
    for (QAbstractButton *back : {HBackBtn, VBackBtn})
        onClick(back, keyCode(AKEYCODE_BACK));
    for (QAbstractButton *home : {HHomeBtn, VHomeBtn})
        onClick(home, keyCode(AKEYCODE_HOME));
    for (QAbstractButton *appSwitch : {HSwitchBtn, VSwitchBtn})
        onClick(appSwitch, keyCode(AKEYCODE_APP_SWITCH));
    // The volume buttons leave their popup open, so a level can be stepped repeatedly.
    onClick(VolumePlusBtn, keyCode(AKEYCODE_VOLUME_UP));
    onClick(VolumeMinusBtn, keyCode(AKEYCODE_VOLUME_DOWN));
    onClick(VolumeMuteBtn, keyCode(AKEYCODE_VOLUME_MUTE));

    onClick(PowerBtn, [this] { Remote.PowerPress(); });
    onClick(RotateScreenBtn, [this] { Remote.RotateScreen(); });
    onClick(TurnOffScreenBtn, [this] { Remote.TurnOffScreen(); });
    onClick(MoreBtn, [this] { MoreBtnPopup->Open(); });
    // The More popup is closed before the session takes the screenshot.
    onClick(ScreenshotBtn, [this] {
        MoreBtnPopup->ClosePopup();
        Remote.Screenshot();
    });
    // The switch's new checked state is passed on first, so the resize that follows sizes the bar
    // for it.
    onClick(ShowNavigationSwitch, [this] {
        Remote.SetShowNavigationBar(ShowNavigationSwitch->isChecked());
        Remote.ResizeNavigationBar();
    });
}

} // namespace pivrel

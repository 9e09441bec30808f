#pragma once

#include "installer/SetupProgram.h"
#include "installer/SetupTexts.h"

#include <QWidget>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace pivrel {

// The installer's only window: a frameless, always-on-top card dragged by
// itself, in its install look (folder choice behind "Advanced Settings") or
// its update look, centred on the screen that holds the pointer. Where no
// compositing manager draws the transparent area around the card, the window
// is shaped to the card. User-interface thread.
class SetupWindow : public QWidget {
public:
    // driveList: the install folder choices (install look only).
    SetupWindow(const SetupProgram &program, SetupTexts texts, const std::vector<std::string> &driveList);

    QFrame *MainPanel;
    QLabel *IconImage;
    QLabel *TitleLabel;
    QLabel *IntroLabel;
    QLabel *InstallToLabel;
    QComboBox *DriveComboBox;
    QPushButton *CloseBtn;
    QPushButton *InstallButton;
    QProgressBar *ProgressBar;
    QCheckBox *CheckBox;
    QLabel *StatusLabel; // why a job failed
    QTimer *Timer;

    // The collapsed card height (the install look sets it).
    int PanelTag = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Ends the installer, except while an update replaces the old installation.
    void closeEvent(QCloseEvent *event) override;

private:
    void CheckBoxChange();
    void ShapeToCard();
    void TimerTimer();
    void InstallButtonClick();
    // Runs on the job's thread while it waits.
    void StartInstall(SetupTexts &texts);

    const SetupProgram &program_;
    SetupTexts texts_;
    bool composited_ = true;
    QPoint dragOffset_;
    Qt::MouseButton dragButton_ = Qt::NoButton; // the button of the card's own drag; none while none runs
    bool replacing_ = false;                    // from the old uninstaller's start to the job's end
};

} // namespace pivrel

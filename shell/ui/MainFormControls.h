/*
 * Gathers raw pointers to the main window's named controls, grouped by the page, overlay or pane
 * they belong to, so that the window and its helpers reach each control by name. All start null
 * and are set while TMainForm's constructor builds its panel; nothing here deletes them.
 */
#pragma once

#include "session/ui/NavigationButtonGroup.h"
#include "session/ui/RemoteCanvasWidget.h"
#include "session/ui/RemotePanelWidget.h"
#include "shell/ui/BusyIndicator.h"
#include "shell/ui/Clickable.h"
#include "shell/ui/DeviceListBox.h"
#include "shell/ui/PictureBox.h"
#include "shell/ui/Popup.h"
#include "shell/ui/SidePane.h"
#include "shell/ui/Switch.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>

namespace pivrel {

// Every named control of the main window, filled by the layout. Each control
// also carries its name as its object name. Owned by the window (Qt parents).
struct MainFormControls {
    QFrame *MainPanel = nullptr;
    QFrame *RightPanel = nullptr;

    // Mirroring page.
    RemotePanelWidget *RemotePanel = nullptr;
    RemoteCanvasWidget *RemoteCanvas = nullptr;
    QWidget *FootPanel = nullptr;
    QWidget *ArmPanel = nullptr;
    NavigationButtonGroup *HorizonAction = nullptr;
    QAbstractButton *HBackBtn = nullptr;
    QAbstractButton *HHomeBtn = nullptr;
    QAbstractButton *HSwitchBtn = nullptr;
    NavigationButtonGroup *VerticalAction = nullptr;
    QAbstractButton *VSwitchBtn = nullptr;
    QAbstractButton *VHomeBtn = nullptr;
    QAbstractButton *VBackBtn = nullptr;

    // Waiting page and its brand guide.
    QFrame *WaitPanel = nullptr;
    QFrame *WaitPrimaryPanel = nullptr;
    PictureBox *WaitImage = nullptr;
    QLabel *WaitTitleLabel = nullptr;
    QPushButton *WaitHelpBtn = nullptr;
    QFrame *WaitBrandPanel = nullptr;
    PictureBox *WaitBrandImage = nullptr;
    // Filled by the settings view through AppendBrand; SelectFirstBrand picks its index 0.
    QComboBox *WaitBrandComboBox = nullptr;
    QPushButton *WaitNextBtn = nullptr;
    QFrame *WaitWizardPanel = nullptr;
    QLabel *WaitWizardStepLabel = nullptr;
    QLabel *WaitWizardInfoLabel = nullptr;
    PictureBox *WaitWizardFrameImage = nullptr;
    PictureBox *WaitWizardImage = nullptr;
    QPushButton *WaitWizardPreviousBtn = nullptr;
    QPushButton *WaitWizardNextBtn = nullptr;
    Popup *FeedbackTimerPopup = nullptr;
    QLabel *FeedbackTimerLabel = nullptr;
    QPushButton *FeedbackTimerBackBtn = nullptr;
    QPushButton *FeedbackTimerNeedBtn = nullptr;

    // Authorisation, connecting and phone-choice pages.
    QFrame *AuthPanel = nullptr;
    PictureBox *AuthBgImage = nullptr;
    PictureBox *AuthImage = nullptr;
    QLabel *AuthLabel = nullptr;
    QPushButton *AuthBackBtn = nullptr;
    QPushButton *AuthRetryBtn = nullptr;
    QFrame *ConnectPanel = nullptr;
    PictureBox *ConnectImage = nullptr;
    QLabel *ConnectLabel = nullptr;
    BusyIndicator *ConnectAni = nullptr;
    QFrame *SelectPanel = nullptr;
    PictureBox *SelectImage = nullptr;
    QComboBox *SelectComboBox = nullptr;
    QPushButton *SelectBtn = nullptr;

    // Network-device overlay.
    Clickable<QFrame> *WiFiDevicesPanel = nullptr;
    QFrame *WiFiDevicesSubPanel = nullptr;
    QPushButton *WiFiDevicesBackBtn = nullptr;
    QFrame *WiFiDevicesPlaceholder2Panel = nullptr;
    QPushButton *ReconnectBtn = nullptr;
    QPushButton *EnableWiFiBtn = nullptr;
    QPushButton *DisableWiFiBtn = nullptr;
    QLabel *WiFiNotFoundLabel = nullptr;
    QFrame *WiFiDevicesPlaceholder3Panel = nullptr;
    QLabel *WiFiDevicesTitleLabel = nullptr;
    // Receives TMainForm's AddListItem, RemoveListItem and UpdateRowStates. Its rows are keyed by
    // address without a port, and their pictures come from the action image list.
    DeviceListBox *WiFiDevicesListBox = nullptr;
    QFrame *WiFiDevicesWaitPanel = nullptr;
    BusyIndicator *SwitchWiFiAni = nullptr;
    PictureBox *WiFiDevicesWaitImage = nullptr;
    QPushButton *WiFiDevicesWaitCancelBtn = nullptr;
    QFrame *WiFiDevicesErrorPanel = nullptr;
    PictureBox *WiFiDevicesErrorImage = nullptr;
    QPushButton *WiFiDevicesCloseBtn = nullptr;

    // Dialog overlay.
    QFrame *DialogPanel = nullptr;
    // HideDialog keeps DialogPanel shown while this panel's own flag, or UpdatePanel's, is set.
    // The settings view sets this panel's flag through SetFirstTimePanelVisible.
    QFrame *FirstTimePanel = nullptr;
    // Its click, and that of the skip button below, fire the settings view's first-run events.
    QPushButton *FirstTimeEnableAutoStartBtn = nullptr;
    QPushButton *FirstTimeSkipAutoStartBtn = nullptr;
    // Holds the dialog overlay up while its own flag is set, as FirstTimePanel does.
    QFrame *UpdatePanel = nullptr;
    PictureBox *UpdateImage = nullptr;
    QPlainTextEdit *UpdateMemo = nullptr;
    QPushButton *UpdateBtn = nullptr;
    QPushButton *NotNowBtn = nullptr;
    QPushButton *SkipThisBtn = nullptr;

    // Settings panel.
    QFrame *SettingsPanel = nullptr;
    QScrollArea *SettingsScrollBox = nullptr;
    QPushButton *SettingsBackBtn = nullptr;
    // Only the clicked signal is connected, so a user click fires OnAutoStartSwitchClick, while
    // SetAutoStartSwitch's setChecked fires nothing.
    Switch *AutoStartSwitch = nullptr;
    // The settings view reads and sets its checked state.
    Switch *TurnOffSwitch = nullptr;
    // The settings view reads and sets its checked state; SetShowNavigationBar leaves it
    // untouched.
    Switch *ShowNavigationSwitch = nullptr;
    // Read by SetTopMost: when checked, the main window goes on top unless it is maximised;
    // otherwise the floating icon takes the top layer.
    Switch *StayOnTopSwitch = nullptr;
    // The settings view reads and sets its checked state.
    Switch *ShowFloatingIconSwitch = nullptr;
    // This slider and the next are read back as doubles by the settings view. Their setters pass
    // values straight to setValue, so QSlider clamps them to its own range.
    QSlider *UsbQualityTrackBar = nullptr;
    QSlider *WiFiQualityTrackBar = nullptr;
    QPushButton *KillAdbBtn = nullptr;
    QPushButton *FeedbackBtn = nullptr;
    // The settings view can hide it through HideCheckUpdateBtn.
    QPushButton *CheckUpdateBtn = nullptr;
    QLabel *AboutSettingsInfoLabel = nullptr;
    Clickable<QLabel> *AboutWebsiteLabel = nullptr;

    // Popups.
    Popup *RightMenuPopup = nullptr;
    QFrame *RightMenuPanel = nullptr;
    QFrame *RightMenuGroup = nullptr;
    QPushButton *ShowFormMenuBtn = nullptr;
    QPushButton *SettingsMenuBtn = nullptr;
    QPushButton *FeedbackMenuBtn = nullptr;
    QPushButton *ExitMenuBtn = nullptr;
    Popup *MoreBtnPopup = nullptr;
    QPushButton *VolumePlusBtn = nullptr;
    QPushButton *VolumeMinusBtn = nullptr;
    QPushButton *VolumeMuteBtn = nullptr;
    QPushButton *ScreenshotBtn = nullptr;

    // Side pane.
    SidePane *MultiView = nullptr;
    QFrame *LeftPanel = nullptr;
    QPushButton *MasterBtn = nullptr;
    QFrame *BtnGroup = nullptr;
    QPushButton *RemoteBtn = nullptr;
    QPushButton *PictureBtn = nullptr;
    QPushButton *NotificationBtn = nullptr;
    QFrame *ActionBtnGroup = nullptr;
    QPushButton *PowerBtn = nullptr;
    QPushButton *TurnOffScreenBtn = nullptr;
    QPushButton *RotateScreenBtn = nullptr;
    QPushButton *MoreBtn = nullptr;
    QPushButton *DeviceManagerBtn = nullptr;
    QPushButton *SettingsBtn = nullptr;

    // Kept with the controls, and like them null until the window's constructor has built the
    // panel.
    QTimer *FeedbackTimer = nullptr;
};

} // namespace pivrel

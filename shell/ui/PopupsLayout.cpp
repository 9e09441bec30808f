/*
 * Builds the form's two popups: a four-entry menu and the More menu of volume and screenshot
 * entries, which opens above MoreBtn. The More popup reads c.MoreBtn, so BuildSidePane must run
 * first, as it does in BuildMainPanel.
 */
#include "shell/ui/LayoutKit.h"
#include "shell/ui/MainFormLayout.h"
#include "shell/ui/Popup.h"

#include <QPushButton>

namespace pivrel {

void BuildPopups(QWidget *form, MainFormControls &c)
{
    constexpr QSize kMenuCell(180, 40);
    // No placement target is set, so Open uses the placement rectangle or the popup's current
    // position.
    c.RightMenuPopup = new Popup(form);
    c.RightMenuPopup->setObjectName(QStringLiteral("RightMenuPopup"));
    c.RightMenuPanel = MakePanel(c.RightMenuPopup, "RightMenuPanel");
    // The panel is 180 wide and 4 × 40 = 160 high, one cell for each entry.
    c.RightMenuPanel->setFixedSize(kMenuCell.width(), kMenuCell.height() * 4);
    Column(c.RightMenuPopup)->addWidget(c.RightMenuPanel);
    c.RightMenuGroup = MakeButtonGroup(c.RightMenuPanel, "RightMenuGroup", QBoxLayout::TopToBottom);
    Column(c.RightMenuPanel)->addWidget(c.RightMenuGroup);
    c.ShowFormMenuBtn =
        AddGroupCell(c.RightMenuGroup, "ShowFormMenuBtn", "showform", QStringLiteral("Open Pivrel"), kMenuCell);
    c.SettingsMenuBtn =
        AddGroupCell(c.RightMenuGroup, "SettingsMenuBtn", "settings", QStringLiteral("Settings"), kMenuCell);
    c.FeedbackMenuBtn =
        AddGroupCell(c.RightMenuGroup, "FeedbackMenuBtn", "feedback", QStringLiteral("Feedback"), kMenuCell);
    c.ExitMenuBtn = AddGroupCell(c.RightMenuGroup, "ExitMenuBtn", "exit", QStringLiteral("Exit"), kMenuCell);
    // Connected first, so a chosen entry closes the menu before it acts.
    for (QAbstractButton *entry : {c.ShowFormMenuBtn, c.SettingsMenuBtn, c.FeedbackMenuBtn, c.ExitMenuBtn})
        c.RightMenuPopup->CloseOnClick(entry);

    constexpr QSize kMoreCell(170, 40);
    c.MoreBtnPopup = new Popup(form);
    c.MoreBtnPopup->setObjectName(QStringLiteral("MoreBtnPopup"));
    // MoreBtn must already exist; the target is held through a QPointer, so a destroyed button
    // leaves no target.
    c.MoreBtnPopup->SetPlacementTarget(c.MoreBtn);
    QFrame *more = MakeButtonGroup(c.MoreBtnPopup, "MoreBtnGroup", QBoxLayout::TopToBottom);
    Column(c.MoreBtnPopup)->addWidget(more);
    c.VolumePlusBtn = AddGroupCell(more, "VolumePlusBtn", "volumeplus", QStringLiteral("Volume up"), kMoreCell);
    c.VolumeMinusBtn = AddGroupCell(more, "VolumeMinusBtn", "volumeminus", QStringLiteral("Volume down"), kMoreCell);
    c.VolumeMuteBtn = AddGroupCell(more, "VolumeMuteBtn", "volumemute", QStringLiteral("Mute"), kMoreCell);
    c.ScreenshotBtn = AddGroupCell(more, "ScreenshotBtn", "screenshot", QStringLiteral("Screenshot"), kMoreCell);
}

} // namespace pivrel

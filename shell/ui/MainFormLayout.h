#pragma once

#include "shell/ui/MainFormControls.h"

class QGridLayout;
class QWidget;

namespace pivrel {

// The parts of the main window's layout, each filling its share of the
// controls. Called once, in this order, by the window's constructor.
void BuildMainPanel(QWidget *form, MainFormControls &c);
void BuildRemotePanel(QWidget *rightPanel, QGridLayout *stack, MainFormControls &c);
void BuildPages(QWidget *rightPanel, QGridLayout *stack, MainFormControls &c);
void BuildWiFiDevicesPanel(QWidget *rightPanel, QGridLayout *stack, MainFormControls &c);
void BuildDialogPanel(QWidget *rightPanel, QGridLayout *stack, MainFormControls &c);
void BuildSettingsPanel(QWidget *mainPanel, MainFormControls &c);
void BuildPopups(QWidget *form, MainFormControls &c);
void BuildSidePane(QWidget *mainPanel, MainFormControls &c);

} // namespace pivrel

#pragma once

#include "shell/ui/MainFormControls.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace pivrel {

class ZOrder;

// The main window: its whole control tree (MainFormControls), first states and
// sizes, and the small operations that several parts of the shell share.
// The window's own files reach the controls directly; each feature object is
// handed only the controls it uses. Everything here runs on the
// user-interface thread.
class TMainForm : public QWidget, protected MainFormControls {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 1036;
    static constexpr int kClientHeight = 716;

    explicit TMainForm(ZOrder &zorder, QWidget *parent = nullptr);
    ~TMainForm() override;

    // Every control, for the tests that inspect and drive the window.
    const MainFormControls &Controls() const { return *this; }

    // The window's own events, for the parts that give them behaviour; each is
    // fired only when assigned. A close goes ahead unless OnCloseQuery clears CanClose.
    std::function<void(bool &CanClose)> OnCloseQuery;
    std::function<void()> OnDestroy;
    std::function<void(QKeyEvent *event)> OnKeyDown;
    std::function<void(QKeyEvent *event)> OnKeyUp;
    std::function<void()> OnResize;

    // The floating icon window, which SetTopMost keeps above other windows.
    void SetFloatForm(QWidget *floatForm) { floatForm_ = floatForm; }

    // Shows the dialog overlay.
    void ShowDialog();
    // Hides the overlay unless the first-run or update panel is still set visible.
    void HideDialog();

    // Network-device rows, keyed by IPv4 address without a port.
    void AddListItem(const std::string &IP, bool isOnline, const std::string &Name);
    void RemoveListItem(const std::string &IP);
    // Row states from the serials of one "adb devices -l" pass and the session's serial.
    void UpdateRowStates(const std::vector<std::string> &PhoneIds, const std::string &SessionSerial);

    // isMax: the window is, or is about to be, maximised. With the stay-on-top
    // switch on and not maximised, the main window goes on top; otherwise it
    // leaves the top layer and the floating icon goes on top.
    void SetTopMost(bool isMax);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The settings' view of the window reads and sets its switches.
    friend class MainFormConfigControls;

    ZOrder &zorder_;
    QPointer<QWidget> floatForm_;
    bool placed_ = false;
};

// The visibility flag a control has of its own, whatever its parents show.
bool OwnVisible(const QWidget *control);

} // namespace pivrel

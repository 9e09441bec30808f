#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace pivrel {

class TMainForm;

// Sends every key of the main window to the window's own key hooks while the
// session takes keys, whichever control has the focus: Tab and Shift+Tab then
// reach the phone instead of moving the focus, and no control or shortcut of
// the window acts on them. Text an input method commits goes to onCommittedText.
// Otherwise keys take their usual way through the window's controls.
// Installed on the application; user-interface thread only.
class WindowKeyRouter : public QObject {
    Q_OBJECT
public:
    using TakesKeys = std::function<bool()>;
    using CommittedText = std::function<void(const QString &text, Qt::KeyboardModifiers modifiers)>;

    WindowKeyRouter(TMainForm &form, TakesKeys takesKeys, CommittedText onCommittedText);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TMainForm &form_;
    TakesKeys takesKeys_;
    CommittedText onCommittedText_;
};

} // namespace pivrel

#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace pivrel {

class TMainForm;

// Sends every key of the main window to the window's own key hooks while the
// session takes keys, whichever control has the focus: Tab and Shift+Tab then
// reach the phone instead of moving the focus, and no control or shortcut of
// the window acts on them. Every control then accepts input methods, and text
// an input method commits (a dead key's composed character) goes to
// onCommittedText. Otherwise keys take their usual way through the window's controls.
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
    void FollowTakesKeys();

    TMainForm &form_;
    TakesKeys takesKeys_;
    CommittedText onCommittedText_;
    bool tookKeys_ = false; // takesKeys as last seen; checked at every event
};

} // namespace pivrel

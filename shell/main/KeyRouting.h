#pragma once

#include "platform/window/RawKeyEvents.h"
#include "shell/main/InputMethodPresses.h"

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
// onCommittedText; a press the input method took still counts as a key (so a
// Shift around a dead key is no lone Shift). Otherwise keys take their usual
// way through the window's controls.
// Installed on the application; user-interface thread only.
class WindowKeyRouter : public QObject {
    Q_OBJECT
public:
    using TakesKeys = std::function<bool()>;
    using CommittedText = std::function<void(const QString &text, Qt::KeyboardModifiers modifiers)>;
    using KeyTaken = std::function<void()>;

    // onKeyTaken: a key press went to the input method (a dead key), before
    // the key event that follows it.
    WindowKeyRouter(TMainForm &form, TakesKeys takesKeys, CommittedText onCommittedText, KeyTaken onKeyTaken);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FollowTakesKeys();

    TMainForm &form_;
    TakesKeys takesKeys_;
    CommittedText onCommittedText_;
    KeyTaken onKeyTaken_;
    InputMethodPresses presses_;
    RawKeyEvents rawKeys_;    // after what it feeds
    bool pressTaken_ = false; // a key event's match found a press the input method took
    bool tookKeys_ = false;   // takesKeys as last seen; checked at every event
};

} // namespace pivrel

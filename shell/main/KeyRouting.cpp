#include "shell/main/KeyRouting.h"

#include "shell/ui/MainForm.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <utility>

namespace pivrel {

WindowKeyRouter::WindowKeyRouter(TMainForm &form, TakesKeys takesKeys, CommittedText onCommittedText,
                                 KeyTaken onKeyTaken)
    : QObject(&form), form_(form), takesKeys_(std::move(takesKeys)), onCommittedText_(std::move(onCommittedText)),
      onKeyTaken_(std::move(onKeyTaken)), rawKeys_([this](const RawKeyEvents::Event &e) { presses_.Raw(e); })
{
}

bool WindowKeyRouter::eventFilter(QObject *watched, QEvent *event)
{
    FollowTakesKeys();
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride &&
        type != QEvent::InputMethod && type != QEvent::InputMethodQuery)
        return QObject::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    bool taken = false;
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        // A key event reaches the window first, then the focused control: it
        // is matched at the first, and what it found told at the control.
        if (event->spontaneous()) {
            const auto *key = static_cast<const QKeyEvent *>(event);
            pressTaken_ |= presses_.Delivered(type == QEvent::KeyPress, key->nativeScanCode(),
                                              static_cast<std::uint32_t>(key->timestamp()));
        }
        if (widget != nullptr)
            taken = std::exchange(pressTaken_, false);
    }
    if (widget == nullptr || widget->window() != &form_ || !tookKeys_)
        return QObject::eventFilter(watched, event);
    if (taken && onKeyTaken_)
        onKeyTaken_();
    switch (type) {
    case QEvent::KeyPress:
        if (form_.OnKeyDown)
            form_.OnKeyDown(static_cast<QKeyEvent *>(event));
        break;
    case QEvent::KeyRelease:
        if (form_.OnKeyUp)
            form_.OnKeyUp(static_cast<QKeyEvent *>(event));
        break;
    case QEvent::InputMethod: {
        const QString text = static_cast<QInputMethodEvent *>(event)->commitString();
        if (!text.isEmpty() && onCommittedText_)
            onCommittedText_(text, QGuiApplication::keyboardModifiers());
        break;
    }
    case QEvent::InputMethodQuery: {
        // Any control of the window takes text for the phone, so the input
        // method composes (dead keys, compose sequences) whichever has the focus.
        auto *query = static_cast<QInputMethodQueryEvent *>(event);
        if (!query->queries().testFlag(Qt::ImEnabled) || widget->testAttribute(Qt::WA_InputMethodEnabled))
            return QObject::eventFilter(watched, event);
        query->setValue(Qt::ImEnabled, true);
        break;
    }
    default: // a shortcut override taken here keeps the key a plain key press
        break;
    }
    event->accept();
    return true;
}

void WindowKeyRouter::FollowTakesKeys()
{
    const bool takes = takesKeys_();
    if (takes == tookKeys_)
        return;
    tookKeys_ = takes;
    // The platform asks whether the focused control accepts input methods only
    // when the focus moves; the answer changes with the session's keys too.
    QGuiApplication::inputMethod()->update(Qt::ImEnabled);
}

} // namespace pivrel

/*
 * Exercises the session's key handling end to end. Qt key and input-method events reach a widget
 * that converts them with the Qt key adapter and passes each stroke to TRemote::KeyAction, and the
 * fixture's Sent() reads back what went out. Tests cover meta states, lone modifiers sent only on
 * release, Ctrl+V/C/X clipboard handling through a fake clipboard, characters sent as text,
 * auto-repeat and pausing. The tests rely on each Sent() call giving only what was sent since the
 * previous one.
 */
#include "tests/session/support/RemoteInputFixture.h"

#include "session/input/QtKeyAdapter.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

using namespace pivrel;
using namespace expect;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Stands in for the main window: hands its key events to the session the way
// the window's key handlers do.
class KeyForwarder : public QWidget {
public:
    // Input-method support is switched on so that inputMethodEvent receives committed text.
    explicit KeyForwarder(TRemote &remote) : remote_(remote) { setAttribute(Qt::WA_InputMethodEnabled); }

protected:
    void keyPressEvent(QKeyEvent *event) override { Forward(KeyStrokesOf(*event)); }
    void keyReleaseEvent(QKeyEvent *event) override { Forward(KeyStrokesOf(*event)); }
    void inputMethodEvent(QInputMethodEvent *event) override
    {
        // Committed text carries no modifiers of its own, so NoModifier is passed.
        Forward(KeyStrokesOfCommittedText(event->commitString(), Qt::NoModifier));
    }

private:
    // One KeyAction per stroke, in order, so an event with several characters becomes several
    // calls.
    void Forward(const std::vector<KeyStroke> &strokes)
    {
        for (const KeyStroke &s : strokes)
            remote_.KeyAction(s.down, s.key, s.keyChar, s.shift);
    }

    TRemote &remote_;
};

// Clipboard backed by a held optional; nullopt means a clipboard with no text.
class FakeClipboard : public Clipboard {
public:
    explicit FakeClipboard(std::optional<std::string> text) : text_(std::move(text)) {}
    std::optional<std::string> GetText() override { return text_; }
    void SetText(const std::string &text) override { text_ = text; }
    void SetImage(const QImage &) override {}

private:
    std::optional<std::string> text_;
};

class RemoteKeyTest : public RemoteInputFixture {
protected:
    // Builds the event directly so that the test chooses its text and auto-repeat flag, then
    // delivers it synchronously.
    void Send(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString &text, bool autoRepeat = false)
    {
        QKeyEvent event(type, key, modifiers, text, autoRepeat);
        QCoreApplication::sendEvent(&window, &event);
    }

    KeyForwarder window{remote};
};

// Android code for A: VK 65 maps to 29 in the key table.
constexpr int kA = 29;
// Meta states as MetaStateOf gives them: 0x41 for Shift, 0x3000 for Ctrl.
constexpr std::uint32_t kShiftMeta = 0x41;
constexpr std::uint32_t kCtrlMeta = 0x3000;

TEST_F(RemoteKeyTest, ShiftThenALetterCarriesShiftInItsMetaState)
{
    QTest::keyPress(&window, Qt::Key_A, Qt::ShiftModifier);
    QTest::keyRelease(&window, Qt::Key_A, Qt::ShiftModifier);
    EXPECT_THAT(Sent(), ElementsAre(Key(kDown, kA, kShiftMeta), Key(kUp, kA, kShiftMeta)));
}

TEST_F(RemoteKeyTest, ModifierPressedAndReleasedAloneIsAKeyOfItsOwn)
{
    struct Case {
        Qt::Key key;
        int code;
    };
    // 59, 113 and 57 are the table codes for VKs 16, 17 and 18. The press alone sends nothing, and
    // the release sends the down and up pair with meta 0.
    for (const Case c : {Case{Qt::Key_Shift, 59}, Case{Qt::Key_Control, 113}, Case{Qt::Key_Alt, 57}}) {
        QTest::keyPress(&window, c.key);
        EXPECT_THAT(Sent(), IsEmpty());
        QTest::keyRelease(&window, c.key);
        EXPECT_THAT(Sent(), ElementsAre(Key(kDown, c.code, 0), Key(kUp, c.code, 0))) << c.code;
    }
}

TEST_F(RemoteKeyTest, CtrlLetterCarriesCtrlAndCtrlVCXWorkTheClipboards)
{
    RemoteTestAccess::SetClipboard(remote, std::make_unique<FakeClipboard>(std::string("hi")));
    QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
    EXPECT_THAT(Sent(), ElementsAre(Key(kDown, kA, kCtrlMeta), Key(kUp, kA, kCtrlMeta)));
    // Ctrl+V sends the clipboard text as one message instead of key strokes.
    QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
    EXPECT_THAT(Sent(), ElementsAre("08 01 00 00 00 02 68 69"));
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    // Ctrl+C and Ctrl+X go as the single codes 278 and 277, with no Ctrl in the meta state.
    EXPECT_THAT(Sent(), ElementsAre(Key(kDown, 278, 0), Key(kUp, 278, 0)));
    QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
    EXPECT_THAT(Sent(), ElementsAre(Key(kDown, 277, 0), Key(kUp, 277, 0)));
    // Without Ctrl they are letters.
    QTest::keyClick(&window, Qt::Key_V);
    // Plain V is VK 86, so its code is 86 − 65 + 29 = 50.
    EXPECT_THAT(Sent(), ElementsAre(Key(kDown, 50, 0), Key(kUp, 50, 0)));
}

TEST_F(RemoteKeyTest, CtrlVWithoutTextOnTheClipboardSendsNothing)
{
    for (const std::optional<std::string> &content : {std::optional<std::string>(), std::optional<std::string>("")}) {
        RemoteTestAccess::SetClipboard(remote, std::make_unique<FakeClipboard>(content));
        QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
        EXPECT_THAT(Sent(), IsEmpty());
    }
    // Having no clipboard at all is handled like an empty one.
    RemoteTestAccess::SetClipboard(remote, nullptr);
    QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(RemoteKeyTest, CharactersWithoutAKeyAreTypedAsTextOnThePressOnly)
{
    Send(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QStringLiteral("\u00E9"));
    Send(QEvent::KeyRelease, Qt::Key_Eacute, Qt::NoModifier, QStringLiteral("\u00E9"));
    // é has no table key: the press sends one text message with its two UTF-8 bytes, and the
    // release sends nothing.
    EXPECT_THAT(Sent(), ElementsAre("01 00 00 00 02 C3 A9"));
    // A character of the table goes as its key, whatever Qt calls the key.
    Send(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("a"));
    Send(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_THAT(Sent(), ElementsAre(Key(kDown, kA, 0), Key(kUp, kA, 0)));
}

TEST_F(RemoteKeyTest, InputMethodTextArrivesAsCharacters)
{
    QInputMethodEvent event;
    event.setCommitString(QStringLiteral("a\u00E9\U0001F600"));
    QCoreApplication::sendEvent(&window, &event);
    // 'a' goes as a key pair, while é and U+1F600 go as text messages of 2 and 4 UTF-8 bytes.
    EXPECT_THAT(Sent(),
                ElementsAre(Key(kDown, kA, 0), Key(kUp, kA, 0), "01 00 00 00 02 C3 A9", "01 00 00 00 04 F0 9F 98 80"));
}

TEST_F(RemoteKeyTest, KeysOutsideTheTableAndWindowsKeysSendNothing)
{
    QTest::keyClick(&window, Qt::Key_F13);
    QTest::keyClick(&window, Qt::Key_VolumeUp);
    // A Windows key sends nothing, even though the adapter gives Super_R as VK 92 and the key
    // table maps 92.
    QTest::keyClick(&window, Qt::Key_Super_L);
    // Codes absent from the key table send nothing, even when a table character such as 'a' is
    // attached.
    remote.KeyAction(true, 226, 0, {});
    remote.KeyAction(true, 229, U'a', {});
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(RemoteKeyTest, AnotherKeyBetweenModifierPressAndReleaseCancelsIt)
{
    QTest::keyPress(&window, Qt::Key_Shift);
    QTest::keyClick(&window, Qt::Key_F13); // outside the table, yet it counts
    QTest::keyRelease(&window, Qt::Key_Shift);
    // The intervening key cancels the pending lone Shift, so its release sends nothing.
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(RemoteKeyTest, AutoRepeatSendsFurtherPressesOnly)
{
    Send(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    for (int i = 0; i < 2; ++i) {
        Send(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), true);
        Send(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), true);
    }
    Send(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // Each auto-repeat release is dropped and each auto-repeat press is another down; the real
    // release gives the single up.
    EXPECT_THAT(Sent(), ElementsAre(Key(kDown, kA, 0), Key(kDown, kA, 0), Key(kDown, kA, 0), Key(kUp, kA, 0)));
}

TEST_F(RemoteKeyTest, ShiftedSymbolsGoAsTheirPhysicalKey)
{
    QTest::keyClick(&window, Qt::Key_Exclam, Qt::ShiftModifier);
    QTest::keyClick(&window, Qt::Key_Colon, Qt::ShiftModifier);
    // ! goes as the 1 key, VK 49, giving 7 + 1 = 8; : goes as VK 186, giving 74; both keep Shift.
    EXPECT_THAT(Sent(), ElementsAre(Key(kDown, 8, kShiftMeta), Key(kUp, 8, kShiftMeta), Key(kDown, 74, kShiftMeta),
                                    Key(kUp, 74, kShiftMeta)));
}

TEST_F(RemoteKeyTest, NothingIsSentWhilePaused)
{
    remote.SetPauseRender(true);
    QTest::keyClick(&window, Qt::Key_A);
    // Even a lone modifier click, otherwise sent on release, is held back while paused.
    QTest::keyClick(&window, Qt::Key_Shift);
    EXPECT_THAT(Sent(), IsEmpty());
}

} // namespace

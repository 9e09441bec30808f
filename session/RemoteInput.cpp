// Input side of a session: mouse, wheel, touch and keys on the mirrored
// picture become control messages in the phone's pixels and key codes.
// User-interface thread only.
#include "RemoteScreen.h"

#include "platform/math/Rounding.h"
#include "session/input/KeyTables.h"
#include "session/ui/NavigationButtonGroup.h"

#include <QCursor>
#include <QString>
#include <QWidget>

namespace pivrel {

namespace {

// Pairs a phone point with the frame size it was mapped against, casting each side of the size to
// 16 bits.
TMsgposition PositionOf(FrameDimensions size, PhonePoint point)
{
    return {{static_cast<std::uint16_t>(size.width), static_cast<std::uint16_t>(size.height)}, point};
}

// The virtual finger mirrors the mouse through the frame's centre.
PhonePoint Mirrored(FrameDimensions size, PhonePoint point) { return {size.width - point.x, size.height - point.y}; }

// Mouse points are mapped from whole units.
float Whole(float v) { return static_cast<float>(RoundHalfEven(v)); }

// A null form, or one that is minimised, maximised or full screen, is not in the normal state.
bool WindowInNormalState(const QWidget *form)
{
    return form && !(form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

} // namespace

// Stores the canvas and hands it to Video. A null canvas only clears these two. A non-null canvas
// gets a 1 by 1 bitmap and mouse callbacks that capture this, so those callbacks must not run
// after this object is gone.
void TRemote::SetRemoteCanvas(RemoteCanvasWidget *value)
{
    FRemoteCanvas = value;
    Video.SetCanvas(value);
    if (!value)
        return;
    value->SetBitmapSize(1, 1);
    // The right button is the phone's back key, never a context menu.
    value->setContextMenuPolicy(Qt::PreventContextMenu);
    value->OnMouseWheel = [this](ShiftState shift, int delta, bool &handled) {
        RemoteCanvasMouseWheel(shift, delta, handled);
    };
    value->OnMouseDown = [this](MouseButton button, ShiftState shift, float x, float y) {
        RemoteCanvasMouseDown(button, shift, x, y);
    };
    value->OnMouseUp = [this](MouseButton button, ShiftState shift, float x, float y) {
        RemoteCanvasMouseUp(button, shift, x, y);
    };
    value->OnMouseMove = [this](ShiftState shift, float x, float y) { RemoteCanvasMouseMove(shift, x, y); };
    value->OnMouseLeave = [this] { RemoteCanvasMouseLeave(); };
}

// Maps the point using the canvas size and the device size read from the atomics. It returns false
// when no canvas is set or when MapPointToFrame refuses the point.
bool TRemote::MapToFrame(float x, float y, PhonePoint &DevicePoint, FrameDimensions &FrameSize)
{
    if (!FRemoteCanvas)
        return false;
    return MapPointToFrame(FRemoteCanvas->width(), FRemoteCanvas->height(), {FDeviceWidth.load(), FDeviceHeight.load()},
                           x, y, DevicePoint, FrameSize);
}

// Sends the primary contact's down or up with pressure 1 or 0. HasMousePoint changes only when the
// point maps, so Leave knows whether a contact is still down.
bool TRemote::SendMouseTouch(bool Down, float X, float Y)
{
    PhonePoint point;
    FrameDimensions size;
    if (!MapToFrame(X, Y, point, size))
        return false;
    HasMousePoint = Down;
    PushControlMsg(Tcontrol_msg::InjectTouchEvent(Down ? AMOTION_EVENT_ACTION_DOWN : AMOTION_EVENT_ACTION_UP,
                                                  MOUSE_POINTER_ID, PositionOf(size, point), Down ? 1.0f : 0.0f,
                                                  AMOTION_EVENT_BUTTON_PRIMARY));
    return true;
}

void TRemote::RemoteCanvasMouseDown(MouseButton Button, ShiftState Shift, float X, float Y)
{
    if (!UIAvaliable())
        return;
    // Rounding is half to even: 10.5 becomes 10 and 11.5 becomes 12.
    X = Whole(X);
    Y = Whole(Y);
    PhonePoint point;
    FrameDimensions size;
    float width = 0;
    if (Shift.Contains(ssTouch)) {
        // The touch itself arrives through SendTouch; only the trim request is taken here.
        if (OnTrimScreen && !MapToFrame(X, Y, point, size) && Shift.Contains(ssDouble) && GetTrimWidth(width))
            OnTrimScreen(width);
        return;
    }
    // The right button sends back-or-screen-on and the middle button sends a home press and
    // release; only the left button goes on to touch handling.
    switch (Button) {
    case MouseButton::mbRight:
        PushControlMsg(Tcontrol_msg::OfType(CONTROL_MSG_TYPE_BACK_OR_SCREEN_ON));
        return;
    case MouseButton::mbMiddle:
        SendKeyCode(AKEYCODE_HOME);
        return;
    case MouseButton::mbLeft:
        break;
    }
    // A left double click that lands off the picture asks for a trim to the width from
    // GetTrimWidth.
    if (!SendMouseTouch(true, X, Y) && Shift.Contains(ssDouble) && GetTrimWidth(width) && OnTrimScreen)
        OnTrimScreen(width);
    // Ctrl starts a virtual finger at the point mirrored through the frame's centre, and only if
    // none is down yet. For example, in a 1080 by 1920 frame, (100, 200) becomes (980, 1720).
    if (Shift.Contains(ssCtrl) && !vfinger_down && MapToFrame(X, Y, point, size)) {
        PushControlMsg(Tcontrol_msg::InjectTouchEvent(AMOTION_EVENT_ACTION_DOWN, VFINGER_POINTER_ID,
                                                      PositionOf(size, Mirrored(size, point)), 1.0f,
                                                      AMOTION_EVENT_BUTTON_NONE));
        vfinger_down = true;
    }
}

void TRemote::RemoteCanvasMouseUp(MouseButton Button, ShiftState Shift, float X, float Y)
{
    // Only a left-button release from the mouse ends contacts; releases that come from touch input
    // are ignored.
    if (!UIAvaliable() || Shift.Contains(ssTouch) || Button != MouseButton::mbLeft)
        return;
    X = Whole(X);
    Y = Whole(Y);
    // Off the frame this sends nothing and leaves HasMousePoint as it was.
    SendMouseTouch(false, X, Y);
    PhonePoint point;
    FrameDimensions size;
    // Released off the frame, the virtual finger stays down until a release over it.
    if (vfinger_down && MapToFrame(X, Y, point, size)) {
        PushControlMsg(Tcontrol_msg::InjectTouchEvent(AMOTION_EVENT_ACTION_UP, VFINGER_POINTER_ID,
                                                      PositionOf(size, Mirrored(size, point)), 0.0f,
                                                      AMOTION_EVENT_BUTTON_NONE));
        vfinger_down = false;
    }
}

void TRemote::RemoteCanvasMouseMove(ShiftState Shift, float X, float Y)
{
    // Moves count only while the left button is held.
    if (!UIAvaliable() || Shift.Contains(ssTouch) || !Shift.Contains(ssLeft))
        return;
    PhonePoint point;
    FrameDimensions size;
    // Dragging off the picture lifts the primary contact where it last was.
    if (!MapToFrame(Whole(X), Whole(Y), point, size)) {
        RemoteCanvasMouseLeave();
        return;
    }
    // Kept so that Leave can lift the contact at its last on-frame point without mapping again.
    MousePoint = point;
    PushControlMsg(Tcontrol_msg::InjectTouchEvent(AMOTION_EVENT_ACTION_MOVE, MOUSE_POINTER_ID, PositionOf(size, point),
                                                  1.0f, AMOTION_EVENT_BUTTON_PRIMARY));
    if (vfinger_down)
        PushControlMsg(Tcontrol_msg::InjectTouchEvent(AMOTION_EVENT_ACTION_MOVE, VFINGER_POINTER_ID,
                                                      PositionOf(size, Mirrored(size, point)), 1.0f,
                                                      AMOTION_EVENT_BUTTON_NONE));
}

void TRemote::RemoteCanvasMouseLeave()
{
    // Does something only while a primary contact is down. It uses the device size from the
    // atomics together with the stored MousePoint.
    if (!UIAvaliable() || !HasMousePoint)
        return;
    HasMousePoint = false;
    PushControlMsg(Tcontrol_msg::InjectTouchEvent(AMOTION_EVENT_ACTION_UP, MOUSE_POINTER_ID,
                                                  PositionOf({FDeviceWidth.load(), FDeviceHeight.load()}, MousePoint),
                                                  0.0f, AMOTION_EVENT_BUTTON_PRIMARY));
}

void TRemote::RemoteCanvasMouseWheel(ShiftState, int WheelDelta, bool &Handled)
{
    // Handled is set before any check, so the wheel is always taken, even when nothing is sent.
    Handled = true;
    if (!UIAvaliable() || !FRemoteCanvas)
        return;
    // The cursor's current global position is used, mapped into canvas coordinates.
    const QPointF local = FRemoteCanvas->mapFromGlobal(QPointF(QCursor::pos()));
    PhonePoint point;
    FrameDimensions size;
    if (!QRectF(FRemoteCanvas->rect()).contains(local) || !MapToFrame(local.x(), local.y(), point, size))
        return;
    // The horizontal scroll is always 0; WheelSteps.Take turns the raw delta into the vertical
    // amount.
    PushControlMsg(Tcontrol_msg::InjectScrollEvent(PositionOf(size, point), 0, WheelSteps.Take(WheelDelta)));
}

bool TRemote::GetTrimWidth(float &Width)
{
    // Without the panel or both navigation bars, there is no width to compute.
    if (!FRemotePanel || !FHorizonAction || !FVerticalAction)
        return false;
    TrimInputs in;
    in.frame = {FDeviceWidth.load(), FDeviceHeight.load()};
    in.windowNormal = WindowInNormalState(FForm);
    in.panelHeight = FRemotePanel->height();
    in.horizonVisible = !FHorizonAction->isHidden();
    in.horizonHeight = FHorizonAction->height();
    in.verticalVisible = !FVerticalAction->isHidden();
    in.verticalWidth = FVerticalAction->width();
    return TrimWidth(in, Width);
}

// Returns true if at least one record produced a message.
bool TRemote::SendTouch(std::span<const TouchRecord> records)
{
    if (!UIAvaliable() || !FRemoteCanvas)
        return false;
    bool result = false;
    for (const TouchRecord &record : records) {
        Tandroid_motionevent_action action;
        switch (record.phase) {
        case TouchPhase::Down:
            action = AMOTION_EVENT_ACTION_DOWN;
            break;
        case TouchPhase::Up:
            action = AMOTION_EVENT_ACTION_UP;
            break;
        case TouchPhase::Move:
            action = AMOTION_EVENT_ACTION_MOVE;
            break;
        // Other phases are skipped.
        default:
            continue;
        }
        // Hundredths of a pixel to whole screen pixels, truncating toward zero.
        const QPointF local = FRemoteCanvas->mapFromGlobal(QPointF(record.x / 100, record.y / 100));
        // The record's id serves both as the pointer id sent to the phone and as the key into
        // TouchPoints.
        const std::uint64_t id = record.id;
        PhonePoint point;
        FrameDimensions size;
        if (QRectF(FRemoteCanvas->rect()).contains(local) && MapToFrame(local.x(), local.y(), point, size)) {
            result = true;
            // Down and move records remember the contact's last on-frame point.
            if (action != AMOTION_EVENT_ACTION_UP)
                TouchPoints[id] = point;
            PushControlMsg(
                Tcontrol_msg::InjectTouchEvent(action, id, PositionOf(size, point), 1.0f, AMOTION_EVENT_BUTTON_NONE));
        } else if (const auto stored = TouchPoints.find(id); stored != TouchPoints.end()) {
            // Slid off the frame: lift the contact where it last was on it.
            result = true;
            PushControlMsg(Tcontrol_msg::InjectTouchEvent(
                AMOTION_EVENT_ACTION_UP, id, PositionOf({FDeviceWidth.load(), FDeviceHeight.load()}, stored->second),
                1.0f, AMOTION_EVENT_BUTTON_NONE));
            TouchPoints.erase(stored);
        }
    }
    return result;
}

void TRemote::KeyAction(bool down, std::uint16_t Key, char32_t KeyChar, ShiftState Shift)
{
    if (!UIAvaliable())
        return;
    // Windows keys and the process key are never sent.
    if (Key == VK_LWIN || Key == VK_RWIN || Key == VK_PROCESSKEY)
        return;
    // A press only arms CSAState, and any other key clears it. For example, Shift down then Shift
    // up sends a left-shift press and release, while Shift down, A down, Shift up sends nothing
    // for Shift.
    if (Key == VK_SHIFT || Key == VK_CONTROL || Key == VK_MENU) {
        // A modifier reaches the phone as a key of its own only when pressed and released alone.
        if (down) {
            CSAState = true;
            return;
        }
        if (!CSAState)
            return;
        CSAState = false;
        const Tandroid_keycode code = Key == VK_SHIFT     ? AKEYCODE_SHIFT_LEFT
                                      : Key == VK_CONTROL ? AKEYCODE_CTRL_LEFT
                                                          : AKEYCODE_ALT_LEFT;
        const std::uint32_t meta = MetaStateOf(Shift);
        PushControlMsg(Tcontrol_msg::InjectKeycode(AKEY_EVENT_ACTION_DOWN, code, meta));
        PushControlMsg(Tcontrol_msg::InjectKeycode(AKEY_EVENT_ACTION_UP, code, meta));
        return;
    }
    CSAState = false;
    // Ctrl+V, Ctrl+C and Ctrl+X act on the press only. V pastes the host clipboard's text when it
    // is not empty; C and X send the phone's copy and cut keys.
    if ((Key == VK_V || Key == VK_C || Key == VK_X) && Shift.Contains(ssCtrl)) {
        if (!down)
            return;
        if (Key == VK_V) {
            const std::optional<std::string> text = ClipboardService ? ClipboardService->GetText() : std::nullopt;
            if (text && !text->empty())
                PasteText(*text);
        } else {
            SendKeyCode(Key == VK_C ? AKEYCODE_COPY : AKEYCODE_CUT);
        }
        return;
    }
    // Key 0 means only a character arrived; CharToVK tries to find a key for it first.
    if (Key == 0 && !CharToVK(KeyChar, Key)) {
        // A character without a key of its own is typed as text.
        if (down)
            PushControlMsg(Tcontrol_msg::InjectText(QString::fromUcs4(&KeyChar, 1).toStdString()));
        return;
    }
    Tandroid_keycode code;
    // Keys without an Android key code are dropped.
    if (!VKToAndroidKeycode(Key, code))
        return;
    PushControlMsg(
        Tcontrol_msg::InjectKeycode(down ? AKEY_EVENT_ACTION_DOWN : AKEY_EVENT_ACTION_UP, code, MetaStateOf(Shift)));
}

} // namespace pivrel

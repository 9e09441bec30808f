#pragma once

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>

namespace pivrel {

// The key presses and releases the X server delivers to this program, seen
// before the platform's input method takes any: a dead key's press never
// becomes a key event of the toolkit. Nothing on other window systems.
// Installed on the application while it lives; user-interface thread only.
class RawKeyEvents : public QAbstractNativeEventFilter {
public:
    struct Event {
        bool press = true;
        std::uint32_t scanCode = 0; // the key event's native scan code
        std::uint32_t time = 0;     // the key event's time stamp
    };

    explicit RawKeyEvents(std::function<void(const Event &event)> onEvent);
    ~RawKeyEvents() override;
    RawKeyEvents(const RawKeyEvents &) = delete;
    RawKeyEvents &operator=(const RawKeyEvents &) = delete;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    std::function<void(const Event &event)> onEvent_;
};

} // namespace pivrel

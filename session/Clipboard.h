#pragma once

#include <optional>
#include <string>

class QImage;

namespace pivrel {

// The computer's clipboard as the session uses it. Call on the user-interface
// thread only: session tasks queue their clipboard work there.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // The clipboard's text in UTF-8; empty when it holds no text or cannot be read.
    virtual std::optional<std::string> GetText() = 0;
    virtual void SetText(const std::string &text) = 0;
    virtual void SetImage(const QImage &image) = 0;
};

} // namespace pivrel

#pragma once

#include "session/Clipboard.h"

#include <memory>

namespace pivrel {

// The clipboard service over Qt's application clipboard.
class QtClipboard final : public Clipboard {
public:
    std::optional<std::string> GetText() override;
    void SetText(const std::string &text) override;
    void SetImage(const QImage &image) override;
};

// Qt's clipboard when a GUI application runs, else nothing.
std::unique_ptr<Clipboard> CreatePlatformClipboardService();

} // namespace pivrel

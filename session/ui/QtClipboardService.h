#pragma once

#include "session/ClipboardService.h"

#include <memory>

namespace pivrel {

// The clipboard service over Qt's application clipboard.
class TQtClipboardService final : public TClipboardService {
public:
    std::optional<std::string> GetText() override;
    void SetText(const std::string &text) override;
    void SetImage(const QImage &image) override;
};

// Qt's clipboard when a GUI application runs, else nothing.
std::unique_ptr<TClipboardService> CreatePlatformClipboardService();

} // namespace pivrel

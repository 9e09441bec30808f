#pragma once

#include "shell/ui/ZOrder.h"

#include <QWidget>

#include <string>
#include <utility>
#include <vector>

namespace pivrel::test {

// Records every z-order change by window name, and changes nothing.
class RecordingZOrder : public ZOrder {
public:
    std::vector<std::pair<std::string, bool>> calls;
    void SetTopmost(QWidget *window, bool topmost) override
    {
        calls.emplace_back(window->objectName().toStdString(), topmost);
    }
};

} // namespace pivrel::test

#pragma once

#include "shell/ui/DeviceRows.h"

#include <QScrollArea>

#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace pivrel {

class PictureBox;

// The network-device list: one drawn row per remembered phone (status picture,
// name, address, remove button), and a picture with a hint while it is empty.
class DeviceListBox : public QScrollArea {
    Q_OBJECT
public:
    explicit DeviceListBox(QWidget *parent);

    const DeviceRows &Model() const { return model_; }
    void AddListItem(const std::string &IP, bool isOnline, const std::string &Name);
    void RemoveListItem(const std::string &IP);
    void ApplyPhoneIds(const std::vector<std::string> &PhoneIds, const std::string &SessionSerial);

    // The drawn row at index, or null.
    QWidget *RowWidget(int index) const;

Q_SIGNALS:
    // The remove button of the row with this address was pressed.
    void RemoveClicked(const QString &ip);

private:
    struct RowControls {
        QWidget *panel = nullptr;
        PictureBox *status = nullptr;
        QLabel *name = nullptr;
        QLabel *ip = nullptr;
        QPushButton *remove = nullptr;
        int picture = -1; // the picture shown, so an unchanged one is not loaded again
    };
    RowControls MakeRow();
    // Brings one drawn row in line with the model; a change to one row leaves the others alone.
    void DrawRow(std::size_t index);
    // Brings every drawn row in line with the model, which has as many rows.
    void Redraw();

    DeviceRows model_;
    QWidget *content_ = nullptr;
    QVBoxLayout *rowsLayout_ = nullptr;
    QWidget *empty_ = nullptr;
    std::vector<RowControls> drawn_;
};

} // namespace pivrel

/*
 * Keeps a DeviceRows model and one set of drawn controls per model row, in the same order, so a
 * model index addresses both drawn_ and the rows' layout. Adding either redraws an existing row or
 * appends a new one. Removing deletes the row's panel and erases its entry at the index the model
 * reports. Applying phone ids redraws every row. The empty panel shows only while no row is drawn.
 */
#include "shell/ui/DeviceListBox.h"

#include "shell/ui/ElidedLabel.h"
#include "shell/ui/LayoutKit.h"
#include "shell/ui/PictureBox.h"

namespace pivrel {

DeviceListBox::DeviceListBox(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("WiFiDevicesListBox"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // content_ has no parent here; setWidget at the end hands it to the scroll area.
    content_ = MakePanel(nullptr, "WiFiDevicesListContent");
    QVBoxLayout *column = Column(content_);

    empty_ = MakePanel(content_, "WiFiDevicesEmptyPanel");
    QVBoxLayout *emptyColumn = Column(empty_, 12, 8);
    emptyColumn->addWidget(MakePicture(empty_, "WiFiDevicesEmptyImage", "multidevice", QSize(160, 160)), 0,
                           Qt::AlignHCenter);
    QLabel *hint = MakeLabel(empty_, "WiFiDevicesEmptyLabel",
                             tr("Phones you switch to network debugging are listed here."), "settings4");
    hint->setAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(hint);
    column->addWidget(empty_);

    auto *rows = new QWidget(content_);
    rowsLayout_ = Column(rows, 0, 2);
    column->addWidget(rows);
    column->addStretch(1);
    setWidget(content_);
    // With no rows yet, this only shows the empty panel.
    Redraw();
}

void DeviceListBox::AddListItem(const std::string &IP, bool isOnline, const std::string &Name)
{
    const std::size_t index = model_.AddListItem(IP, isOnline, Name);
    // The model returns the row's index. An index equal to the drawn count means a row was
    // appended at the end, so controls are made for it; any smaller index means an existing row
    // changed in place.
    if (index == drawn_.size()) {
        drawn_.push_back(MakeRow());
        rowsLayout_->addWidget(drawn_.back().panel);
    }
    DrawRow(index);
    empty_->setVisible(false);
}

void DeviceListBox::RemoveListItem(const std::string &IP)
{
    const std::optional<std::size_t> index = model_.RemoveListItem(IP);
    if (!index)
        return;
    // Deleting the panel also deletes its child controls and takes it out of rowsLayout_; the
    // erase keeps drawn_ aligned with the model.
    delete drawn_[*index].panel;
    drawn_.erase(drawn_.begin() + static_cast<std::ptrdiff_t>(*index));
    empty_->setVisible(drawn_.empty());
}

void DeviceListBox::ApplyPhoneIds(const std::vector<std::string> &PhoneIds, const std::string &SessionSerial)
{
    model_.ApplyPhoneIds(PhoneIds, SessionSerial);
    Redraw();
}

QWidget *DeviceListBox::RowWidget(int index) const
{
    if (index < 0 || index >= static_cast<int>(drawn_.size()))
        return nullptr;
    return drawn_[static_cast<std::size_t>(index)].panel;
}

DeviceListBox::RowControls DeviceListBox::MakeRow()
{
    RowControls row;
    row.panel = MakePanel(content_, "WiFiDevicesItemDesignerPanel");
    row.panel->setFixedHeight(52);
    QHBoxLayout *line = Row(row.panel, 8, 10);
    row.status = MakePicture(row.panel, "WiFiDevicesStatusImage", nullptr, QSize(28, 28));
    line->addWidget(row.status);
    auto *texts = new QWidget(row.panel);
    QVBoxLayout *textColumn = Column(texts, 0, 2);
    // A long name is cut short; the row's remove button stays in sight.
    row.name = SetUpLabel(new ElidedLabel(texts), "WiFiDevicesNameLabel", QString(), "settings1");
    row.name->setWordWrap(false);
    row.ip = MakeLabel(texts, "WiFiDevicesIPLabel", QString(), "settings4");
    row.ip->setWordWrap(false);
    textColumn->addWidget(row.name);
    textColumn->addWidget(row.ip);
    line->addWidget(texts, 1);
    row.remove = MakeButton(row.panel, "WiFiDevicesRemoveBtn", QString(), "flat");
    row.remove->setIcon(Icon("remove"));
    row.remove->setFixedSize(28, 28);
    row.remove->setToolTip(tr("Forget this phone"));
    line->addWidget(row.remove);
    QLabel *ip = row.ip;
    // The address is read from the label at click time, so the signal carries whatever DrawRow
    // last wrote there, not the address at creation.
    connect(row.remove, &QPushButton::clicked, this, [this, ip] { Q_EMIT RemoveClicked(ip->text()); });
    return row;
}

void DeviceListBox::DrawRow(std::size_t index)
{
    const DeviceRow &row = model_.Rows()[index];
    RowControls &controls = drawn_[index];
    controls.name->setText(QString::fromStdString(row.Caption));
    controls.name->setToolTip(controls.name->text());
    controls.ip->setText(QString::fromStdString(row.Detail));
    // picture starts at -1, so a new row differs from any non-negative picture index and loads its
    // picture on the first draw.
    if (controls.picture != row.PictureIndex) {
        controls.status->SetPicture(ActionBtnPicture(row.PictureIndex));
        controls.picture = row.PictureIndex;
    }
    QFont font = controls.name->font();
    font.setBold(row.Tag == 1);
    controls.name->setFont(font);
}

void DeviceListBox::Redraw()
{
    for (std::size_t i = 0; i < drawn_.size(); ++i)
        DrawRow(i);
    empty_->setVisible(drawn_.empty());
}

} // namespace pivrel

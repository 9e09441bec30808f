/*
 * Supplies the builders that the window layouts share. Pictures and icons load by name from the
 * ":/pictures" resources. Controls get their object name, a "look" property for the style sheet,
 * and fixed sizes. Button groups, cells and stacked pages build on MakePanel and MakeButton. Each
 * layout helper installs its layout on the owner widget.
 */
#include "shell/ui/LayoutKit.h"

#include "shell/ui/DarkSkin.h"
#include "shell/ui/PictureBox.h"

#include <QPainter>

#include <array>

namespace pivrel {

QPixmap Picture(const char *name)
{
    LoadResources();
    // A name with no matching resource gives a null pixmap.
    return QPixmap(QStringLiteral(":/pictures/%1.png").arg(QString::fromLatin1(name)));
}

QIcon Icon(const char *name) { return QIcon(Picture(name)); }

QIcon CellIcon(const char *name)
{
    // Drawn at twice the size so it stays sharp on a doubled display.
    QPixmap cell(kCellIconSize * 2);
    cell.fill(Qt::transparent);
    QPainter painter(&cell);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The glyph is as tall as the doubled cell. In the 80 by 40 pixmap it is 40 square at x = (80
    // − 40) / 2 = 20, which becomes 20 pixels centred in the first 40 once the icon is drawn at
    // kCellIconSize.
    const int glyph = kCellIconSize.height() * 2;
    painter.drawPixmap(QRect((cell.width() - glyph) / 2, 0, glyph, glyph), Picture(name));
    painter.end();
    return QIcon(cell);
}

QPixmap ActionBtnPicture(int index)
{
    // The order matches kPictureOffline (3) and kPictureOnline (4) of the device rows.
    static constexpr std::array<const char *, 5> names = {"back", "home", "appswitch", "phoneoffline", "phoneonline"};
    // An index outside 0 to 4 gives an empty pixmap.
    if (index < 0 || index >= static_cast<int>(names.size()))
        return {};
    return Picture(names[static_cast<std::size_t>(index)]);
}

QFrame *MakePanel(QWidget *parent, const char *name)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    // Lets the style sheet paint this frame's background.
    panel->setAttribute(Qt::WA_StyledBackground);
    return panel;
}

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text, const char *look)
{
    return SetUpLabel(new QLabel(parent), name, text, look);
}

QLabel *SetUpLabel(QLabel *label, const char *name, const QString &text, const char *look)
{
    label->setText(text);
    // Phone names and addresses come from phones and files: never let them render as markup.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QString::fromLatin1(name));
    label->setProperty("look", QString::fromLatin1(look));
    // A long name wraps onto more lines instead of widening the label.
    label->setWordWrap(true);
    return label;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text, const char *look)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setProperty("look", QString::fromLatin1(look));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

PictureBox *MakePicture(QWidget *parent, const char *name, const char *picture, QSize size)
{
    auto *box = new PictureBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // A null picture name leaves the box without a picture, for one set later.
    if (picture != nullptr)
        box->SetPicture(Picture(picture));
    box->setFixedSize(size);
    return box;
}

QFrame *MakeButtonGroup(QWidget *parent, const char *name, QBoxLayout::Direction direction)
{
    QFrame *group = MakePanel(parent, name);
    group->setProperty("look", QStringLiteral("group"));
    auto *layout = new QBoxLayout(direction, group);
    // No margins or spacing, so the cells touch and the group is exactly as large as its cells
    // together.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return group;
}

QPushButton *AddGroupCell(QFrame *group, const char *name, const char *icon, const QString &text, QSize cell)
{
    QPushButton *button = MakeButton(group, name, text, "cell");
    if (icon != nullptr) {
        button->setIcon(CellIcon(icon));
        button->setIconSize(kCellIconSize);
    }
    button->setFixedHeight(cell.height());
    // A width of 0 or less leaves the width to the layout, while the height is always fixed.
    if (cell.width() > 0)
        button->setFixedWidth(cell.width());
    // The group needs a layout, as MakeButtonGroup gives it; each new cell joins the end of the
    // row or column.
    group->layout()->addWidget(button);
    return button;
}

QVBoxLayout *Column(QWidget *owner, int margin, int spacing)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout *Row(QWidget *owner, int margin, int spacing)
{
    auto *layout = new QHBoxLayout(owner);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace pivrel

namespace pivrel {

QFrame *AddStackedPage(QWidget *parent, QGridLayout *stack, const char *name)
{
    QFrame *page = MakePanel(parent, name);
    page->setFixedHeight(kPageHeight);
    page->hide();
    // AlignVCenter keeps the page at its fixed 544 pixels, centred in the shared cell (0, 0),
    // instead of stretching it.
    stack->addWidget(page, 0, 0, Qt::AlignVCenter);
    return page;
}

void AddStackedLayer(QGridLayout *stack, QWidget *layer) { stack->addWidget(layer, 0, 0); }

QGridLayout *Stack(QWidget *owner)
{
    auto *grid = new QGridLayout(owner);
    // With no margins, each page or layer can cover the owner's whole area.
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    return grid;
}

} // namespace pivrel

#pragma once

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace pivrel {

class PictureBox;

// Small builders shared by the window layouts. Every control gets its object
// name; "look" is the style-sheet class of the dark skin (a dynamic property).

// A cell's icon: a 20-pixel glyph centred in the first 40 pixels, so a
// collapsed 40-wide side pane shows the icon alone.
constexpr QSize kCellIconSize(40, 20);

// A picture resource by its lower-case name, e.g. "wait".
QPixmap Picture(const char *name);
QIcon Icon(const char *name);
// The icon of a group cell: the glyph centred in a kCellIconSize box.
QIcon CellIcon(const char *name);
// The action image list: 0 back, 1 home, 2 app switch, 3 offline phone, 4 online phone.
QPixmap ActionBtnPicture(int index);

QFrame *MakePanel(QWidget *parent, const char *name);
QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text, const char *look);
// Sets up a label of a class of its own as MakeLabel does.
QLabel *SetUpLabel(QLabel *label, const char *name, const QString &text, const char *look);
QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text, const char *look = "button");
PictureBox *MakePicture(QWidget *parent, const char *name, const char *picture, QSize size);
// A row or column of cells of one fixed size.
QFrame *MakeButtonGroup(QWidget *parent, const char *name, QBoxLayout::Direction direction);
QPushButton *AddGroupCell(QFrame *group, const char *name, const char *icon, const QString &text, QSize cell);

QVBoxLayout *Column(QWidget *owner, int margin = 0, int spacing = 0);
QHBoxLayout *Row(QWidget *owner, int margin = 0, int spacing = 0);

} // namespace pivrel

namespace pivrel {

// Pages and dialog panels: 544 high, centred vertically, full width, hidden at
// first; stacked in one cell of the grid (later ones lie above earlier ones).
constexpr int kPageHeight = 544;
QFrame *AddStackedPage(QWidget *parent, QGridLayout *stack, const char *name);
// A layer that fills its cell of the stack.
void AddStackedLayer(QGridLayout *stack, QWidget *layer);
QGridLayout *Stack(QWidget *owner);

} // namespace pivrel

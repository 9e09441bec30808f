// Paints the client's pictures (icons and page illustrations) as PNG files.
// Usage: pivrel_paint_pictures <output folder>
// The PNGs are committed under app/resources/pictures; run this after changing a drawing.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Palette shared by the helpers and the drawings; the translucent fills further down are written
// inline from the same RGB values with an alpha added.
const QColor kInk(0xe8, 0xea, 0xed);
const QColor kAccent(0x3d, 0x8b, 0xfd);
const QColor kGreen(0x34, 0xc7, 0x59);
const QColor kRed(0xff, 0x5a, 0x5f);
const QColor kBody(0x2b, 0x2f, 0x37);
const QColor kEdge(0x6b, 0x73, 0x82);
const QColor kScreen(0x16, 0x19, 0x1f);
const QColor kDim(0x8a, 0x91, 0x9c);

// One output picture: Paint makes a transparent width×height image, runs draw on it and saves it
// as "<name>.png", so names must differ across both lists or a later job overwrites an earlier
// file.
struct PictureJob {
    const char *name;
    int width;
    int height;
    std::function<void(QPainter &)> draw; // draws in a 48-unit square (icons) or the picture's own size
};

// Every outline pen goes through here, so line ends and corners come out rounded; the open
// polylines of the glyphs, the tick and the arrow heads rely on this to look finished.
QPen Stroke(const QColor &color, qreal width) { return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// A phone outline at rect, screen filled with screenColor.
void Phone(QPainter &p, const QRectF &r, const QColor &screenColor = kScreen)
{
    // Every measure scales with the rect, so one helper serves phones of any size; for a 100×190
    // rect the corner radius is 14, the edge pen 3.5, and the screen is inset 7 at the sides and
    // 17.1 top and bottom.
    const qreal radius = r.width() * 0.14;
    p.setPen(Stroke(kEdge, r.width() * 0.035));
    p.setBrush(kBody);
    p.drawRoundedRect(r, radius, radius);
    const qreal m = r.width() * 0.07;
    const QRectF screen = r.adjusted(m, r.height() * 0.09, -m, -r.height() * 0.09);
    p.setPen(Qt::NoPen);
    p.setBrush(screenColor);
    p.drawRoundedRect(screen, radius * 0.4, radius * 0.4);
    // Speaker slot: 22% of the width, centred, 3.5% of the height below the top; for the 100×190
    // phone it is 22 wide and 3.42 tall, starting at top + 6.65.
    p.setBrush(kEdge);
    const qreal w = r.width() * 0.22;
    p.drawRoundedRect(QRectF(r.center().x() - w / 2, r.top() + r.height() * 0.035, w, r.height() * 0.018), 2, 2);
}

void Laptop(QPainter &p, const QRectF &r)
{
    // The lid takes the middle 80% of the width and the top 78% of the height; the base bar is the
    // full width, 2 below the lid and 10% of the height tall. The pen width, corner radii and
    // 8-unit screen inset are fixed, not scaled.
    const QRectF lid(r.left() + r.width() * 0.1, r.top(), r.width() * 0.8, r.height() * 0.78);
    p.setPen(Stroke(kEdge, 3));
    p.setBrush(kBody);
    p.drawRoundedRect(lid, 8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(kScreen);
    p.drawRoundedRect(lid.adjusted(8, 8, -8, -8), 3, 3);
    p.setBrush(kEdge);
    p.drawRoundedRect(QRectF(r.left(), lid.bottom() + 2, r.width(), r.height() * 0.1), 5, 5);
}

// Tick centred on c: from the left end at (-0.5s, 0) down to (-0.15s, 0.35s) and up to (0.5s,
// -0.35s), with y growing downward; callers draw it over a badge or box with the same centre.
void Check(QPainter &p, const QPointF &c, qreal s, const QColor &color)
{
    p.setPen(Stroke(color, s * 0.22));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(c + QPointF(-s * 0.5, 0));
    path.lineTo(c + QPointF(-s * 0.15, s * 0.35));
    path.lineTo(c + QPointF(s * 0.5, -s * 0.35));
    p.drawPath(path);
}

// Filled disc with a dark rim 18% of the radius wide, which sets it off from the phone or picture
// it overlaps.
void Badge(QPainter &p, const QPointF &c, qreal radius, const QColor &color)
{
    p.setPen(Stroke(QColor(0x12, 0x14, 0x18), radius * 0.18));
    p.setBrush(color);
    p.drawEllipse(c, radius, radius);
}

// Three arcs of radius 0.3, 0.6 and 0.9 × size share one centre. Each runs from 45° to 135°,
// counted counter-clockwise from 3 o'clock in Qt's sixteenths of a degree, so the arcs fan upward
// above base. With size 40 the radii are 12, 24 and 36, and the dot's radius is 3.6.
void WifiArcs(QPainter &p, const QPointF &base, qreal size, const QColor &color)
{
    p.setPen(Stroke(color, size * 0.12));
    p.setBrush(Qt::NoBrush);
    for (int i = 1; i <= 3; ++i) {
        const qreal r = size * 0.3 * i;
        p.drawArc(QRectF(base.x() - r, base.y() - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(base, size * 0.09, size * 0.09);
}

// The USB trident: a stem with an arrow on top and two arms ending in a dot and a square.
void UsbSymbol(QPainter &p, const QPointF &c, qreal size, const QColor &color)
{
    // Everything is laid out in tenths of size: with size 70, u is 7, the stem runs 56 units from
    // y−28 to y+28, and the arrowhead's tip sits at y−38.5.
    const qreal u = size / 10;
    p.setPen(Stroke(color, u * 0.9));
    p.setBrush(Qt::NoBrush);
    p.drawLine(c + QPointF(0, -4 * u), c + QPointF(0, 4 * u));
    p.drawPolyline(QPolygonF({c + QPointF(-3 * u, -1 * u), c + QPointF(-3 * u, 1 * u), c + QPointF(0, 2.5 * u)}));
    p.drawPolyline(QPolygonF({c + QPointF(3 * u, -2 * u), c + QPointF(3 * u, 0), c + QPointF(0, 1.5 * u)}));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(
        QPolygonF({c + QPointF(0, -5.5 * u), c + QPointF(-1.3 * u, -3.6 * u), c + QPointF(1.3 * u, -3.6 * u)}));
    p.drawEllipse(c + QPointF(-3 * u, -1.3 * u), 0.9 * u, 0.9 * u);
    p.drawRect(QRectF(c.x() + 2.2 * u, c.y() - 3 * u, 1.6 * u, 1.6 * u));
    p.drawEllipse(c + QPointF(0, 4.4 * u), 1.1 * u, 1.1 * u);
}

// Each head arm reaches h = 2.6 × width back along the shaft and the same distance sideways, so it
// leans 45°; width 6 gives arms reaching 15.6 back and 15.6 to each side of the tip.
void Arrow(QPainter &p, QPointF from, QPointF to, const QColor &color, qreal width)
{
    p.setPen(Stroke(color, width));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const qreal len = std::hypot(d.x(), d.y());
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    const qreal h = width * 2.6;
    p.drawLine(to, to - u * h + n * h);
    p.drawLine(to, to - u * h - n * h);
}

// The speaker of the volume icons.
void Speaker(QPainter &p)
{
    // Fixed coordinates in the 48-unit frame. It uses the pen and brush already set, which for the
    // volume glyphs is the glyph pen with no fill, so it comes out as an outline.
    p.drawPolygon(QPolygonF(
        {QPointF(7, 19), QPointF(14, 19), QPointF(23, 11), QPointF(23, 37), QPointF(14, 29), QPointF(7, 29)}));
}

// ---- 48-unit glyph icons ----
std::vector<PictureJob> Icons()
{
    // glyph wraps a body so that the shared 3.4-wide ink pen and an empty brush are set before it
    // draws, and bodies only give geometry. The jobs not wrapped (more, phoneoffline, phoneonline)
    // set their own pen and brush.
    const QPen pen = Stroke(kInk, 3.4);
    auto glyph = [pen](std::function<void(QPainter &)> body) {
        return [pen, body](QPainter &p) {
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            body(p);
        };
    };
    return {
        {"master", 48, 48, glyph([](QPainter &p) {
             for (int y : {14, 24, 34})
                 p.drawLine(QPointF(10, y), QPointF(38, y));
         })},
        {"remote", 48, 48, glyph([](QPainter &p) {
             p.drawRoundedRect(QRectF(14, 6, 20, 36), 4, 4);
             p.drawLine(QPointF(21, 36), QPointF(27, 36));
         })},
        {"picture", 48, 48, glyph([](QPainter &p) {
             p.drawRoundedRect(QRectF(7, 10, 34, 28), 4, 4);
             p.drawPolyline(
                 QPolygonF({QPointF(10, 34), QPointF(20, 24), QPointF(27, 30), QPointF(31, 26), QPointF(38, 33)}));
             p.drawEllipse(QPointF(30, 18), 3, 3);
         })},
        {"notification", 48, 48, glyph([](QPainter &p) {
             QPainterPath bell;
             bell.moveTo(12, 34);
             bell.cubicTo(15, 30, 14, 26, 14, 22);
             bell.cubicTo(14, 14, 19, 10, 24, 10);
             bell.cubicTo(29, 10, 34, 14, 34, 22);
             bell.cubicTo(34, 26, 33, 30, 36, 34);
             bell.closeSubpath();
             p.drawPath(bell);
             p.drawLine(QPointF(21, 39), QPointF(27, 39));
         })},
        {"power", 48, 48, glyph([](QPainter &p) {
             // The arc starts at 125° and runs 290°, leaving a 70° gap centred on the top, where
             // the power stroke from y 7 to 23 stands.
             p.drawArc(QRectF(10, 11, 28, 28), 125 * 16, 290 * 16);
             p.drawLine(QPointF(24, 7), QPointF(24, 23));
         })},
        {"turnoffscreen", 48, 48, glyph([](QPainter &p) {
             p.drawRoundedRect(QRectF(14, 6, 20, 36), 4, 4);
             p.drawLine(QPointF(8, 8), QPointF(40, 40));
         })},
        {"rotate", 48, 48, glyph([](QPainter &p) {
             // The arc runs from 60° round 270° to 330°, leaving the upper right open; the
             // arrowhead's corner at (32, 12.5) sits by the arc's 60° start, about (31, 11.9).
             p.drawArc(QRectF(10, 10, 28, 28), 60 * 16, 270 * 16);
             p.drawPolyline(QPolygonF({QPointF(29, 6), QPointF(32, 12.5), QPointF(25.5, 15)}));
         })},
        {"more", 48, 48,
         [](QPainter &p) {
             // The dots are filled without an outline, so this job skips glyph and draws with a
             // brush instead.
             p.setPen(Qt::NoPen);
             p.setBrush(kInk);
             for (int x : {12, 24, 36})
                 p.drawEllipse(QPointF(x, 24), 3.4, 3.4);
         }},
        {"devicemanager", 48, 48, glyph([](QPainter &p) {
             p.drawRoundedRect(QRectF(8, 12, 16, 28), 3, 3);
             // Both arc rects are centred on (33, 21), so the two signal arcs are concentric.
             p.drawArc(QRectF(22, 10, 22, 22), 20 * 16, 80 * 16);
             p.drawArc(QRectF(28, 16, 10, 10), 20 * 16, 80 * 16);
         })},
        {"settings", 48, 48, glyph([](QPainter &p) {
             QPainterPath gear;
             // Eight teeth, one every 45°, each a stroke from radius 12 to 16, just outside the
             // ring of radius 11.
             for (int i = 0; i < 8; ++i) {
                 const qreal a = i * M_PI / 4;
                 const QPointF dir(std::cos(a), std::sin(a));
                 p.drawLine(QPointF(24, 24) + dir * 12, QPointF(24, 24) + dir * 16);
             }
             p.drawEllipse(QPointF(24, 24), 11, 11);
             p.drawEllipse(QPointF(24, 24), 4.5, 4.5);
         })},
        {"back", 48, 48, glyph([](QPainter &p) {
             p.drawPolyline(QPolygonF({QPointF(28, 10), QPointF(14, 24), QPointF(28, 38)}));
         })},
        {"close", 48, 48, glyph([](QPainter &p) {
             p.drawLine(QPointF(14, 14), QPointF(34, 34));
             p.drawLine(QPointF(34, 14), QPointF(14, 34));
         })},
        {"remove", 48, 48, glyph([](QPainter &p) {
             p.drawLine(QPointF(10, 14), QPointF(38, 14));
             p.drawLine(QPointF(20, 9), QPointF(28, 9));
             p.drawPolyline(QPolygonF({QPointF(14, 14), QPointF(16, 40), QPointF(32, 40), QPointF(34, 14)}));
         })},
        {"showform", 48, 48, glyph([](QPainter &p) {
             p.drawRoundedRect(QRectF(7, 9, 34, 30), 4, 4);
             p.drawLine(QPointF(7, 17), QPointF(41, 17));
         })},
        {"feedback", 48, 48, glyph([](QPainter &p) {
             QPainterPath bubble;
             bubble.addRoundedRect(QRectF(7, 9, 34, 24), 6, 6);
             p.drawPath(bubble);
             p.drawPolyline(QPolygonF({QPointF(16, 33), QPointF(14, 41), QPointF(24, 33)}));
             p.drawLine(QPointF(15, 19), QPointF(33, 19));
             p.drawLine(QPointF(15, 25), QPointF(27, 25));
         })},
        {"exit", 48, 48, glyph([](QPainter &p) {
             p.drawPolyline(QPolygonF({QPointF(22, 8), QPointF(9, 8), QPointF(9, 40), QPointF(22, 40)}));
             p.drawLine(QPointF(18, 24), QPointF(40, 24));
             p.drawPolyline(QPolygonF({QPointF(32, 16), QPointF(40, 24), QPointF(32, 32)}));
         })},
        {"volumeplus", 48, 48, glyph([](QPainter &p) {
             Speaker(p);
             p.drawLine(QPointF(30, 24), QPointF(42, 24));
             p.drawLine(QPointF(36, 18), QPointF(36, 30));
         })},
        {"volumeminus", 48, 48, glyph([](QPainter &p) {
             Speaker(p);
             p.drawLine(QPointF(30, 24), QPointF(42, 24));
         })},
        {"volumemute", 48, 48, glyph([](QPainter &p) {
             Speaker(p);
             p.drawLine(QPointF(30, 19), QPointF(40, 29));
             p.drawLine(QPointF(40, 19), QPointF(30, 29));
         })},
        {"screenshot", 48, 48, glyph([](QPainter &p) {
             p.drawPolyline(QPolygonF({QPointF(8, 17), QPointF(8, 8), QPointF(17, 8)}));
             p.drawPolyline(QPolygonF({QPointF(31, 8), QPointF(40, 8), QPointF(40, 17)}));
             p.drawPolyline(QPolygonF({QPointF(40, 31), QPointF(40, 40), QPointF(31, 40)}));
             p.drawPolyline(QPolygonF({QPointF(17, 40), QPointF(8, 40), QPointF(8, 31)}));
             p.drawEllipse(QPointF(24, 24), 6, 6);
         })},
        {"home", 48, 48, glyph([](QPainter &p) { p.drawEllipse(QPointF(24, 24), 11, 11); })},
        {"appswitch", 48, 48, glyph([](QPainter &p) { p.drawRoundedRect(QRectF(13, 13, 22, 22), 3, 3); })},
        {"phoneoffline", 48, 48,
         [](QPainter &p) {
             // Drawn without glyph so the outline can take the dimmed colour; the new painter's
             // brush is still empty here, so the body stays an outline until Badge sets its own
             // fill.
             p.setPen(Stroke(kDim, 3.4));
             p.drawRoundedRect(QRectF(14, 6, 20, 36), 4, 4);
             Badge(p, QPointF(34, 36), 7, QColor(0x5c, 0x63, 0x6e));
         }},
        {"phoneonline", 48, 48,
         [](QPainter &p) {
             p.setPen(Stroke(kInk, 3.4));
             p.drawRoundedRect(QRectF(14, 6, 20, 36), 4, 4);
             Badge(p, QPointF(34, 36), 7, kGreen);
         }},
    };
}

// ---- page illustrations ----
std::vector<PictureJob> Illustrations()
{
    return {
        {"wait", 320, 320,
         [](QPainter &p) {
             p.setPen(Qt::NoPen);
             // Halo: the accent's RGB with an alpha of 28 out of 255, behind everything drawn
             // after it.
             p.setBrush(QColor(0x3d, 0x8b, 0xfd, 28));
             p.drawEllipse(QPointF(160, 160), 150, 150);
             // The phone spans y 40–230 and the cable starts at 236. The connector (y 226–244) is
             // drawn after the cable, so it hides the cable's start and overlaps the phone's
             // bottom edge.
             Phone(p, QRectF(110, 40, 100, 190));
             p.setPen(Stroke(kEdge, 8));
             QPainterPath cable;
             cable.moveTo(160, 236);
             cable.cubicTo(160, 280, 230, 260, 250, 300);
             p.setBrush(Qt::NoBrush);
             p.drawPath(cable);
             p.setPen(Qt::NoPen);
             p.setBrush(kEdge);
             p.drawRoundedRect(QRectF(150, 226, 20, 18), 3, 3);
             // Drawn last so it sits on the phone's screen, centred on the phone at (160, 135).
             UsbSymbol(p, QPointF(160, 135), 70, kAccent);
         }},
        {"brand", 300, 300,
         [](QPainter &p) {
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(0x3d, 0x8b, 0xfd, 28));
             p.drawEllipse(QPointF(150, 150), 140, 140);
             Phone(p, QRectF(55, 70, 80, 150));
             Phone(p, QRectF(165, 70, 80, 150));
             // The badge spans x 122–178, covering the inner edges of both phones at 135 and 165;
             // the text box below has the same centre, so the "?" lands in the middle of the
             // badge.
             Badge(p, QPointF(150, 110), 28, kAccent);
             p.setPen(kInk);
             QFont f(QStringLiteral("DejaVu Sans"));
             // Pixel size rather than point size, so the glyph is measured in the picture's own
             // units.
             f.setPixelSize(34);
             f.setBold(true);
             p.setFont(f);
             p.drawText(QRectF(122, 82, 56, 56), Qt::AlignCenter, QStringLiteral("?"));
         }},
        {"viewphone", 400, 400, [](QPainter &p) { Phone(p, QRectF(120, 20, 160, 360), QColor(0x1c, 0x22, 0x2c)); }},
        {"alwaysallow", 360, 280,
         [](QPainter &p) {
             // A mock dialog: frame, two grey text bars, a ticked checkbox with its label bar, and
             // two buttons.
             p.setPen(Stroke(kEdge, 3));
             p.setBrush(QColor(0x24, 0x28, 0x30));
             p.drawRoundedRect(QRectF(30, 30, 300, 220), 16, 16);
             p.setPen(Qt::NoPen);
             p.setBrush(kDim);
             p.drawRoundedRect(QRectF(60, 62, 200, 14), 7, 7);
             p.drawRoundedRect(QRectF(60, 90, 150, 10), 5, 5);
             p.setBrush(kAccent);
             p.drawRoundedRect(QRectF(60, 130, 30, 30), 6, 6);
             // The tick's centre (75, 145) is the centre of the 30-unit box at (60, 130).
             Check(p, QPointF(75, 145), 18, kInk);
             p.setBrush(kInk);
             p.drawRoundedRect(QRectF(104, 139, 160, 12), 6, 6);
             p.setBrush(kAccent);
             p.drawRoundedRect(QRectF(210, 192, 96, 36), 10, 10);
             p.setBrush(QColor(0x3a, 0x3f, 0x49));
             p.drawRoundedRect(QRectF(104, 192, 96, 36), 10, 10);
         }},
        {"connect", 360, 280,
         [](QPainter &p) {
             Phone(p, QRectF(30, 50, 90, 170));
             Laptop(p, QRectF(200, 80, 140, 110));
             // Two arrows in opposite directions across the gap between the phone's right edge
             // (120) and the laptop.
             Arrow(p, QPointF(135, 118), QPointF(190, 118), kAccent, 6);
             Arrow(p, QPointF(190, 152), QPointF(135, 152), kGreen, 6);
         }},
        {"select", 360, 280,
         [](QPainter &p) {
             Phone(p, QRectF(50, 60, 80, 150));
             Phone(p, QRectF(230, 60, 80, 150));
             // The middle phone is drawn last and larger (100×190, from y 40); its darker screen
             // and the badge near its top right corner set it apart from the other two.
             Phone(p, QRectF(130, 40, 100, 190), QColor(0x1a, 0x2b, 0x45));
             Badge(p, QPointF(220, 60), 20, kAccent);
             Check(p, QPointF(220, 60), 16, kInk);
         }},
        {"multidevice", 320, 240,
         [](QPainter &p) {
             Phone(p, QRectF(40, 70, 70, 130));
             Phone(p, QRectF(125, 50, 70, 150));
             Phone(p, QRectF(210, 70, 70, 130));
             // The arcs' base (160, 45) is just above the middle phone's top at y 50, so they fan
             // out over it.
             WifiArcs(p, QPointF(160, 45), 40, kAccent);
         }},
        {"samenetwork", 320, 240,
         [](QPainter &p) {
             Phone(p, QRectF(30, 80, 70, 130));
             Laptop(p, QRectF(190, 110, 110, 90));
             WifiArcs(p, QPointF(160, 110), 60, kAccent);
         }},
        {"networkissue", 320, 240,
         [](QPainter &p) {
             // Dimmed arcs with a red badge; the cross is centred on (225, 160), each stroke
             // reaching 12 either way.
             WifiArcs(p, QPointF(160, 180), 110, kDim);
             Badge(p, QPointF(225, 160), 30, kRed);
             p.setPen(Stroke(kInk, 7));
             p.drawLine(QPointF(213, 148), QPointF(237, 172));
             p.drawLine(QPointF(237, 148), QPointF(213, 172));
         }},
        {"update", 240, 240,
         [](QPainter &p) {
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(0x3d, 0x8b, 0xfd, 40));
             p.drawEllipse(QPointF(120, 120), 110, 110);
             p.setBrush(kAccent);
             p.drawEllipse(QPointF(120, 120), 70, 70);
             // Arrow leaves the pen at kInk, width 10, which the base line below reuses.
             Arrow(p, QPointF(120, 80), QPointF(120, 150), kInk, 10);
             p.drawLine(QPointF(88, 164), QPointF(152, 164));
         }},
        {"wizardframe", 240, 480,
         [](QPainter &p) {
             p.setPen(Stroke(kEdge, 5));
             p.setBrush(kBody);
             // Fixed coordinates: the body is inset 4, the screen runs from (18, 30) to (222,
             // 450), and the slot is centred at x 120.
             p.drawRoundedRect(QRectF(4, 4, 232, 472), 30, 30);
             p.setPen(Qt::NoPen);
             p.setBrush(kScreen);
             p.drawRoundedRect(QRectF(18, 30, 204, 420), 8, 8);
             p.setBrush(kEdge);
             p.drawRoundedRect(QRectF(95, 14, 50, 6), 3, 3);
         }},
        {"float", 76, 136,
         [](QPainter &p) {
             p.setPen(Stroke(QColor(255, 255, 255, 90), 3));
             p.setBrush(QColor(0x1f, 0x23, 0x2b));
             // Corner radius 35 is half the 70 width, so the ends are full semicircles; the
             // outline is white at alpha 90.
             p.drawRoundedRect(QRectF(3, 3, 70, 130), 35, 35);
             p.setPen(Stroke(kInk, 5));
             p.setBrush(Qt::NoBrush);
             p.drawRoundedRect(QRectF(22, 30, 32, 56), 6, 6);
             p.setPen(Qt::NoPen);
             p.setBrush(kAccent);
             p.drawEllipse(QPointF(38, 106), 8, 8);
         }},
        {"pivrel", 256, 256,
         [](QPainter &p) {
             // The gradient runs corner to corner of the 256 square, from the first colour at top
             // left to the second at bottom right.
             QLinearGradient g(0, 0, 256, 256);
             g.setColorAt(0, QColor(0x4f, 0x9b, 0xff));
             g.setColorAt(1, QColor(0x1d, 0x5f, 0xd6));
             p.setPen(Qt::NoPen);
             p.setBrush(g);
             p.drawRoundedRect(QRectF(8, 8, 240, 240), 56, 56);
             p.setPen(Stroke(QColor(255, 255, 255), 16));
             p.setBrush(Qt::NoBrush);
             p.drawRoundedRect(QRectF(84, 52, 88, 152), 18, 18);
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(255, 255, 255));
             p.drawEllipse(QPointF(128, 176), 9, 9);
         }},
    };
}

bool Paint(const PictureJob &job, const QString &folder)
{
    // Premultiplied ARGB filled transparent, so anything the job does not paint stays transparent
    // in the PNG.
    QImage image(job.width, job.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    job.draw(painter);
    // Finishes painting on the image before it is saved.
    painter.end();
    // The file is "<folder>/<name>.png"; the result is false when QImage cannot write it.
    return image.save(folder + QStringLiteral("/%1.png").arg(QString::fromLatin1(job.name)));
}

} // namespace

int main(int argc, char **argv)
{
    // Made before any painting, since QPainter text and fonts, used by the brand picture, need a
    // QGuiApplication.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: pivrel_paint_pictures <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // A folder that cannot be made shows up below as a failed save for each picture.
    QDir().mkpath(folder);
    int failed = 0;
    // Icons first, then illustrations, all into the same folder; a failure is reported and
    // counted, but the remaining pictures are still painted.
    for (const auto &jobs : {Icons(), Illustrations()}) {
        for (const PictureJob &job : jobs) {
            if (!Paint(job, folder)) {
                std::fprintf(stderr, "cannot write %s\n", job.name);
                ++failed;
            }
        }
    }
    // 0 when every picture was written, 1 when any was not; a usage error returns 2 above.
    return failed == 0 ? 0 : 1;
}

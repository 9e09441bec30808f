#pragma once

#include <QWidget>

namespace pivrel {

class NavigationButtonGroup;
class TRemote;
class RemoteCanvasWidget;

// The area of the phone's picture: the image control filling what the two
// filler panels (right, bottom) leave, and the two navigation bars placed
// freely above it. All start hidden but the image control; the session's
// navigation layout shows, moves and sizes them. User-interface thread only.
class RemotePanelWidget : public QWidget {
    Q_OBJECT
public:
    // Thickness of the bars and the fillers' starting size, in pixels.
    static constexpr int kBarThickness = 28;

    explicit RemotePanelWidget(QWidget *parent = nullptr);

    RemoteCanvasWidget *Canvas() const { return canvas_; }
    QWidget *FootPanel() const { return footPanel_; }
    QWidget *ArmPanel() const { return armPanel_; }
    NavigationButtonGroup *HorizonAction() const { return horizonAction_; }
    NavigationButtonGroup *VerticalAction() const { return verticalAction_; }

private:
    RemoteCanvasWidget *canvas_;            // child
    QWidget *footPanel_;                    // child
    QWidget *armPanel_;                     // child
    NavigationButtonGroup *horizonAction_;  // child
    NavigationButtonGroup *verticalAction_; // child
};

// Hands the session object the form and every control of the panel it needs
// before it may open a session.
void BindRemotePanel(TRemote &remote, QWidget &form, RemotePanelWidget &panel);

} // namespace pivrel

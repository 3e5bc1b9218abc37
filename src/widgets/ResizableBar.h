// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDockWidget>
#include <QPointer>

class QMainWindow;

// A dock bar that hosts one dialog (the query bar). A gripper strip on its leading side carries a
// close box and an expand box: the close box hides the bar, the expand box (or a double click on
// the gripper) floats it and docks it back; dragging the gripper moves it to another dock side.
// A sizing edge on its inner side sets its thickness, never below kMinimumThickness.
//
// The frame sets it up in two lines:
//     auto* bar = new CResizableBar(QStringLiteral("查询"), dialog, frame);
//     frame->addDockWidget(Qt::BottomDockWidgetArea, bar);
// and shows it again after the close box with bar->show() (toggleViewAction() does both ways).
class CResizableBar : public QDockWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumThickness = 32;
    static constexpr int kEdgeThickness = 6;
    static constexpr int kGripperThickness = 20;
    static constexpr int kBorder = 3;

    // The dialog becomes a child of the bar. Its size gives the bar's sizes: docked at the top or
    // bottom the bar is its height + 9 pixels high, floating it is the dialog's size.
    CResizableBar(const QString& title, QWidget* dialog, QMainWindow* frame,
                  Qt::DockWidgetAreas areas = Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    ~CResizableBar() override;

    QWidget* HostedWindow() const { return m_hosted; }
    // The dock side, or Qt::NoDockWidgetArea while floating or not yet docked.
    Qt::DockWidgetArea DockedSide() const;
    // The thickness kept for docking at the top or bottom (height) and left or right (width).
    int HorizontalThickness() const { return m_horizontalSize.height(); }
    int VerticalThickness() const { return m_verticalSize.width(); }
    // Regions in the bar's own coordinates; the sizing edge is empty while floating.
    QRect SizingEdge() const;
    QRect CloseBox() const;
    QRect ExpandBox() const;
    bool IsTracking() const { return m_tracking; }

    // Floats a docked bar, docks a floating one back where it was.
    void ToggleDocking();

Q_SIGNALS:
    // The close box hid the bar.
    void Closed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Gripper;
    class Edge;
    class Client;
    class Tracker;

    bool IsHorizontal() const;
    void UpdateSide();
    QMargins ClientMargins() const;
    void StartTracking();
    void TrackTo(const QPoint& barPos);
    void StopTracking(bool accept);
    void ShowTracker();
    void OnGripperPress(const QPoint& pos, bool* handled);

    QMainWindow* m_frame;
    QPointer<QWidget> m_hosted;
    Gripper* m_gripper;
    Edge* m_edge;
    Client* m_client;
    QPointer<Tracker> m_tracker;
    QSize m_horizontalSize{200, 200};
    QSize m_verticalSize{200, 200};
    QSize m_floatingSize{200, 200};
    Qt::DockWidgetArea m_side = Qt::NoDockWidgetArea;
    bool m_tracking = false;
    QPoint m_trackStart;
    QPoint m_trackCentre;
};

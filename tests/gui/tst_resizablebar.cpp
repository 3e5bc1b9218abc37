// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ResizableBar.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>

namespace {
constexpr int kDialogHeight = 80;
constexpr int kFirstHeight = kDialogHeight + 9;

// A frame with the bar docked at the bottom around an 400 x 80 dialog.
struct Frame {
    QMainWindow window;
    QWidget* central = new QWidget;
    QWidget* dialog = new QWidget;
    CResizableBar* bar;

    Frame() {
        window.setCentralWidget(central);
        dialog->resize(400, kDialogHeight);
        bar = new CResizableBar(QStringLiteral("查询"), dialog, &window);
        window.addDockWidget(Qt::BottomDockWidgetArea, bar);
        window.resize(800, 600);
    }
    bool Show() {
        window.move(50, 50);
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowExposed(&window);
    }
    QWidget* Gripper() const { return bar->titleBarWidget(); }
    QWidget* Edge() const { return bar->childAt(bar->SizingEdge().center()); }
    QPoint EdgeCentre() const { return Edge()->rect().center(); }
    bool IsDockedAtBottom() const {
        return !bar->isFloating() && window.dockWidgetArea(bar) == Qt::BottomDockWidgetArea;
    }
};
} // namespace

class TestResizableBar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstDockedAtBottomAroundItsDialog();
    void sizingEdgeSetsTheHeight_data();
    void sizingEdgeSetsTheHeight();
    void lostCaptureKeepsTheSize_data();
    void lostCaptureKeepsTheSize();
    void closeBoxHidesAndTheActionShows();
    void floatsAndDocksBack_data();
    void floatsAndDocksBack();
    void docksAtTopAndBottomOnly();
};

void TestResizableBar::firstDockedAtBottomAroundItsDialog() {
    Frame frame;
    QVERIFY(frame.Show());
    QVERIFY(frame.IsDockedAtBottom());
    QTRY_COMPARE(frame.bar->height(), kFirstHeight);
    // The dialog exactly fills the client area: edge above, gripper left, borders right and below.
    QCOMPARE(frame.dialog->geometry().size(), QSize(frame.bar->width() - 23, kDialogHeight));
    QCOMPARE(frame.dialog->mapTo(frame.bar, QPoint(0, 0)), QPoint(20, 6));
    QCOMPARE(frame.Gripper()->geometry(), QRect(0, 0, 20, kFirstHeight));
    QCOMPARE(frame.bar->SizingEdge(), QRect(0, 0, frame.bar->width(), 6));
    QCOMPARE(frame.Edge()->cursor().shape(), Qt::SizeVerCursor);
    // Close box at the top left of the gripper, the expand box below it.
    QCOMPARE(frame.bar->CloseBox(), QRect(7, 10, 12, 12));
    QCOMPARE(frame.bar->ExpandBox(), QRect(7, 23, 12, 12));
}

void TestResizableBar::sizingEdgeSetsTheHeight_data() {
    QTest::addColumn<int>("dy");
    QTest::addColumn<int>("expected");
    QTest::newRow("up by 50: 50 higher") << -50 << kFirstHeight + 50;
    QTest::newRow("down by 20: 20 lower") << 20 << kFirstHeight - 20;
    QTest::newRow("down to exactly 32") << kFirstHeight - 32 << 32;
    QTest::newRow("down below 32: stays 32") << 200 << 32;
    QTest::newRow("a click without moving: unchanged") << 0 << kFirstHeight;
}

void TestResizableBar::sizingEdgeSetsTheHeight() {
    QFETCH(int, dy);
    QFETCH(int, expected);
    Frame frame;
    QVERIFY(frame.Show());
    QTRY_COMPARE(frame.bar->height(), kFirstHeight);
    QWidget* edge = frame.Edge();
    const QPoint start = frame.EdgeCentre();
    QTest::mousePress(edge, Qt::LeftButton, {}, start);
    QVERIFY(frame.bar->IsTracking());
    QTest::mouseMove(edge, start + QPoint(7, dy / 2));
    QTest::mouseMove(edge, start + QPoint(0, dy));
    QCOMPARE(frame.bar->height(), kFirstHeight); // nothing moves until the button is released
    QTest::mouseRelease(edge, Qt::LeftButton, {}, start + QPoint(0, dy));
    QVERIFY(!frame.bar->IsTracking());
    QTRY_COMPARE(frame.bar->height(), expected);
    QCOMPARE(frame.bar->HorizontalThickness(), expected);
}

void TestResizableBar::lostCaptureKeepsTheSize_data() {
    QTest::addColumn<bool>("deactivate");
    QTest::newRow("another widget takes the mouse") << false;
    QTest::newRow("the frame loses activation") << true;
}

void TestResizableBar::lostCaptureKeepsTheSize() {
    QFETCH(bool, deactivate);
    Frame frame;
    QVERIFY(frame.Show());
    QTRY_COMPARE(frame.bar->height(), kFirstHeight);
    QWidget* edge = frame.Edge();
    const QPoint start = frame.EdgeCentre();
    QTest::mousePress(edge, Qt::LeftButton, {}, start);
    QTest::mouseMove(edge, start + QPoint(0, -50));
    if (deactivate) {
        QEvent event(QEvent::WindowDeactivate);
        QApplication::sendEvent(&frame.window, &event);
    } else {
        frame.central->grabMouse();
        QTest::mouseMove(frame.central, QPoint(10, 10));
        frame.central->releaseMouse();
    }
    QVERIFY(!frame.bar->IsTracking());
    QTest::mouseRelease(edge, Qt::LeftButton, {}, start + QPoint(0, -50));
    QTest::qWait(50);
    QCOMPARE(frame.bar->height(), kFirstHeight);
    QCOMPARE(frame.bar->HorizontalThickness(), kFirstHeight);
}

void TestResizableBar::closeBoxHidesAndTheActionShows() {
    Frame frame;
    QVERIFY(frame.Show());
    QSignalSpy closed(frame.bar, &CResizableBar::Closed);
    QTest::mouseClick(frame.Gripper(), Qt::LeftButton, {}, frame.bar->CloseBox().center());
    QVERIFY(!frame.bar->isVisible());
    QCOMPARE(closed.count(), 1);
    QAction* view = frame.bar->toggleViewAction();
    QVERIFY(!view->isChecked());
    view->trigger();
    QTRY_VERIFY(frame.bar->isVisible());
    QVERIFY(frame.IsDockedAtBottom());
    QTRY_COMPARE(frame.bar->height(), kFirstHeight);
}

void TestResizableBar::floatsAndDocksBack_data() {
    QTest::addColumn<bool>("byExpandBox");
    QTest::newRow("expand box") << true;
    QTest::newRow("double click on the gripper") << false;
}

void TestResizableBar::floatsAndDocksBack() {
    QFETCH(bool, byExpandBox);
    Frame frame;
    QVERIFY(frame.Show());
    auto toggle = [&] {
        if (byExpandBox)
            QTest::mouseClick(frame.Gripper(), Qt::LeftButton, {}, frame.bar->ExpandBox().center());
        else
            QTest::mouseDClick(frame.Gripper(), Qt::LeftButton, {}, QPoint(10, 60));
    };
    toggle();
    QTRY_VERIFY(frame.bar->isFloating());
    QVERIFY(frame.bar->isVisible());
    QVERIFY(frame.bar->SizingEdge().isEmpty());
    // Floating, the dialog keeps its own height and fills the bar beside the gripper.
    QTRY_COMPARE(frame.dialog->height(), frame.bar->widget()->height());
    toggle();
    QTRY_VERIFY(!frame.bar->isFloating());
    QVERIFY(frame.IsDockedAtBottom());
    QTRY_COMPARE(frame.bar->height(), kFirstHeight);
    QCOMPARE(frame.dialog->mapTo(frame.bar, QPoint(0, 0)), QPoint(20, 6));
}

void TestResizableBar::docksAtTopAndBottomOnly() {
    Frame frame;
    QCOMPARE(frame.bar->allowedAreas(), Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    frame.window.addDockWidget(Qt::TopDockWidgetArea, frame.bar);
    QVERIFY(frame.Show());
    QTRY_COMPARE(frame.bar->height(), kFirstHeight);
    // At the top the edge is the bottom strip and the dialog sits below a thin border.
    QCOMPARE(frame.bar->SizingEdge(), QRect(0, kFirstHeight - 6, frame.bar->width(), 6));
    QCOMPARE(frame.dialog->mapTo(frame.bar, QPoint(0, 0)), QPoint(20, 3));
    QWidget* edge = frame.Edge();
    QTest::mousePress(edge, Qt::LeftButton, {}, frame.EdgeCentre());
    QTest::mouseMove(edge, frame.EdgeCentre() + QPoint(0, 40));
    QTest::mouseRelease(edge, Qt::LeftButton, {}, frame.EdgeCentre() + QPoint(0, 40));
    QTRY_COMPARE(frame.bar->height(), kFirstHeight + 40);
}

QTEST_MAIN(TestResizableBar)
#include "tst_resizablebar.moc"

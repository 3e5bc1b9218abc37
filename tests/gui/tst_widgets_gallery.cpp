// SPDX-License-Identifier: GPL-3.0-or-later
#include "WidgetGallery.h"

#include "widgets/HoverButton.h"
#include "widgets/ResizableBar.h"
#include "widgets/TileBkDialog.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QScreen>
#include <QTest>

namespace {
bool ShowAt(QWidget* window, QPoint at) {
    window->move(at);
    window->show();
    window->raise();
    window->activateWindow();
    return QTest::qWaitForWindowExposed(window);
}

QImage ButtonLook(CTileBkDialog* dialog, CHoverButton* button) {
    return dialog->grab(button->geometry()).toImage();
}
} // namespace

// The gallery shows every widget in every state. Run with PELORIN_GALLERY_SHOTS=<folder> on a
// real display (e.g. under xvfb-run with QT_QPA_PLATFORM=xcb) to write screenshots there.
class TestWidgetGallery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyButtonStateLooksDifferent();
    void queryBarSitsInTheFrame();
    void screenshots();
};

void TestWidgetGallery::everyButtonStateLooksDifferent() {
    QCursor::setPos(QPoint(2000, 2000));
    WidgetGallery gallery;
    gallery.ApplyStates();
    CTileBkDialog* dialog = gallery.Dialog();
    QVERIFY(ShowAt(dialog, {40, 40}));
    CHoverButton* hovered = gallery.Button("hover");
    QTest::mouseMove(hovered, hovered->rect().center());
    QTRY_VERIFY(hovered->IsHovered());

    const QStringList states = {"normal", "hover", "pressed", "disabled", "default", "raised"};
    QList<QImage> looks;
    for (const QString& state : states)
        looks.append(ButtonLook(dialog, gallery.Button(state)));
    for (int i = 0; i < looks.size(); ++i)
        for (int j = i + 1; j < looks.size(); ++j)
            QVERIFY2(looks[i] != looks[j], qPrintable(states[i] + " looks like " + states[j]));
}

void TestWidgetGallery::queryBarSitsInTheFrame() {
    WidgetGallery gallery;
    QVERIFY(ShowAt(gallery.Frame(), {20, 20}));
    QCOMPARE(gallery.Frame()->dockWidgetArea(gallery.Bar()), Qt::BottomDockWidgetArea);
    QTRY_COMPARE(gallery.Bar()->height(), 116 + 9);
    QCOMPARE(gallery.QueryBar()->height(), 116);
}

void TestWidgetGallery::screenshots() {
    const QString folder = qEnvironmentVariable("PELORIN_GALLERY_SHOTS");
    if (folder.isEmpty())
        QSKIP("PELORIN_GALLERY_SHOTS not set");
    QDir().mkpath(folder);
    auto shoot = [&](QWidget* window, const QString& name) {
        QTest::qWait(200);
        QScreen* screen = window->screen();
        const QRect area = window->frameGeometry();
        const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        QVERIFY(shot.save(folder + "/" + name + ".png"));
        // A doubled copy to look at single pixels.
        shot.scaled(shot.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .save(folder + "/" + name + "-x2.png");
    };

    QCursor::setPos(QPoint(1270, 1010));
    WidgetGallery gallery;
    gallery.ApplyStates();
    QVERIFY(ShowAt(gallery.Frame(), {0, 0}));
    shoot(gallery.Frame(), "frame");

    CResizableBar* bar = gallery.Bar();
    QWidget* edge = bar->childAt(bar->SizingEdge().center());
    const QPoint centre = edge->rect().center();
    QTest::mousePress(edge, Qt::LeftButton, {}, centre);
    QTest::mouseMove(edge, centre + QPoint(0, -60));
    shoot(gallery.Frame(), "frame-tracking");
    QTest::mouseRelease(edge, Qt::LeftButton, {}, centre + QPoint(0, -60));
    shoot(gallery.Frame(), "frame-taller");

    bar->ToggleDocking();
    QTRY_VERIFY(bar->isFloating());
    bar->move(100, 560);
    shoot(bar, "bar-floating");
    bar->ToggleDocking();
    QTRY_VERIFY(!bar->isFloating());
    gallery.Frame()->hide();

    CTileBkDialog* dialog = gallery.Dialog();
    QVERIFY(ShowAt(dialog, {40, 40}));
    for (const QString& state :
         {QStringLiteral("hover"), QStringLiteral("ok"), QStringLiteral("iconOnly"), QStringLiteral("corner")}) {
        CHoverButton* button = gallery.Button(state);
        QCursor::setPos(button->mapToGlobal(button->rect().center()));
        QTRY_VERIFY(button->IsHovered());
        shoot(dialog, "dialog-" + state);
    }
    gallery.Button("cancel")->setFocus();
    QCursor::setPos(QPoint(1270, 1010));
    QTRY_VERIFY(!gallery.Button("ok")->IsHovered());
    shoot(dialog, "dialog");
}

QTEST_MAIN(TestWidgetGallery)
#include "tst_widgets_gallery.moc"

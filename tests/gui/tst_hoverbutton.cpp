// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/HoverButton.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace {
const QColor kBackground(0, 128, 128);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kGreyOfRed(76, 76, 76);

QIcon SolidIcon(const QColor& colour, int edge = 16) {
    QPixmap pixmap(edge, edge);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// A dialog with a solid background: [before] [button] [after], each a tab stop.
struct Host {
    QDialog dialog;
    QLineEdit* before;
    CHoverButton* button;
    QLineEdit* after;

    explicit Host(const QString& caption = QString()) {
        QPalette palette = dialog.palette();
        palette.setColor(QPalette::Window, kBackground);
        dialog.setPalette(palette);
        dialog.setAutoFillBackground(true);
        dialog.resize(260, 120);
        before = new QLineEdit(&dialog);
        before->setGeometry(10, 10, 100, 24);
        button = new CHoverButton(caption, &dialog);
        button->setGeometry(10, 50, 90, 40);
        button->UseParentBackground();
        button->SetHoverIcons(SolidIcon(kRed), CHoverButton::GreyCopy(SolidIcon(kRed)));
        after = new QLineEdit(&dialog);
        after->setGeometry(130, 10, 100, 24);
    }
    bool Show() {
        // Start with the mouse away from every control.
        QCursor::setPos(QPoint(1500, 1500));
        dialog.move(100, 100);
        dialog.show();
        dialog.activateWindow();
        return QTest::qWaitForWindowActive(&dialog);
    }
    QImage ButtonImage() { return dialog.grab(button->geometry()).toImage(); }
    QColor IconCentre() { return ButtonImage().pixelColor(button->rect().center()).toRgb(); }
    QColor Corner() { return ButtonImage().pixelColor(0, 0).toRgb(); }
    void Hover(bool inside) { QTest::mouseMove(inside ? static_cast<QWidget*>(button) : after, QPoint(5, 5)); }
};

// The bounding box of the pixels of one colour.
QRect FindColour(const QImage& image, const QColor& colour) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour.rgb())
                box |= QRect(x, y, 1, 1);
    return box;
}
} // namespace

class TestHoverButton : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void greyCopyOfPixels_data();
    void greyCopyOfPixels();
    void greyCopyFollowsEverySize();
    void hoverSwitchesIconAndFrame_data();
    void hoverSwitchesIconAndFrame();
    void dragFromElsewhereDoesNotLight();
    void disablingMovesOnlyItsOwnFocus_data();
    void disablingMovesOnlyItsOwnFocus();
    void iconPlacement_data();
    void iconPlacement();
    void disabledLookIsEmbossed();
    void iconsCanBeMissing();
    void tipText_data();
    void tipText();
    void behavesAsPushButton();
};

void TestHoverButton::greyCopyOfPixels_data() {
    QTest::addColumn<QRgb>("pixel");
    QTest::addColumn<QRgb>("expected");
    QTest::newRow("black stays black") << qRgba(0, 0, 0, 255) << qRgba(0, 0, 0, 255);
    QTest::newRow("white stays white") << qRgba(255, 255, 255, 255) << qRgba(255, 255, 255, 255);
    QTest::newRow("red") << qRgba(255, 0, 0, 255) << qRgba(76, 76, 76, 255);
    QTest::newRow("green") << qRgba(0, 255, 0, 255) << qRgba(149, 149, 149, 255);
    QTest::newRow("blue") << qRgba(0, 0, 255, 255) << qRgba(29, 29, 29, 255);
    QTest::newRow("mixed, truncated") << qRgba(10, 20, 30, 255) << qRgba(18, 18, 18, 255);
    QTest::newRow("alpha kept") << qRgba(255, 0, 0, 128) << qRgba(76, 76, 76, 128);
    QTest::newRow("transparent") << qRgba(200, 100, 50, 0) << qRgba(124, 124, 124, 0);
}

void TestHoverButton::greyCopyOfPixels() {
    QFETCH(QRgb, pixel);
    QFETCH(QRgb, expected);
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, pixel);
    image.setPixel(1, 0, qRgba(255, 255, 255, 255));
    const QImage grey = CHoverButton::GreyCopy(image);
    QCOMPARE(grey.size(), image.size());
    QCOMPARE(grey.pixel(0, 0), expected);
}

void TestHoverButton::greyCopyFollowsEverySize() {
    // A picture drawn for 1x and 2x screens: the grey copy greys whichever is used.
    QIcon icon;
    QPixmap small(16, 16);
    small.fill(kRed);
    QPixmap large(32, 32);
    large.fill(kBlue);
    large.setDevicePixelRatio(2);
    icon.addPixmap(small);
    icon.addPixmap(large);
    const QIcon grey = CHoverButton::GreyCopy(icon);
    QCOMPARE(grey.pixmap(QSize(16, 16), 1.0).toImage().pixelColor(8, 8), kGreyOfRed);
    const QPixmap sharp = grey.pixmap(QSize(16, 16), 2.0);
    QCOMPARE(sharp.size(), QSize(32, 32));
    QCOMPARE(sharp.toImage().pixelColor(16, 16), QColor(29, 29, 29));
    QVERIFY(CHoverButton::GreyCopy(QIcon()).isNull());
}

void TestHoverButton::hoverSwitchesIconAndFrame_data() {
    QTest::addColumn<QString>("idle");
    QTest::addColumn<QColor>("idleColour");
    QTest::newRow("grey copy") << "grey" << kGreyOfRed;
    QTest::newRow("no idle icon: the hover icon always") << "none" << kRed;
    QTest::newRow("own idle icon") << "own" << kBlue;
}

void TestHoverButton::hoverSwitchesIconAndFrame() {
    QFETCH(QString, idle);
    QFETCH(QColor, idleColour);
    Host host;
    const QIcon hover = SolidIcon(kRed);
    if (idle == "grey")
        host.button->SetHoverIcons(hover, CHoverButton::GreyCopy(hover));
    else if (idle == "none")
        host.button->SetHoverIcons(hover, QIcon());
    else
        host.button->SetHoverIcons(hover, SolidIcon(kBlue));
    QVERIFY(host.Show());
    const QPalette& palette = host.button->palette();

    QVERIFY(!host.button->IsHovered());
    QCOMPARE(host.Corner(), kBackground);
    QCOMPARE(host.IconCentre(), idleColour);

    host.Hover(true);
    QTRY_VERIFY(host.button->IsHovered());
    const QImage lit = host.ButtonImage();
    QCOMPARE(lit.pixel(0, 0), palette.color(QPalette::Light).rgb());
    QCOMPARE(lit.pixel(lit.width() - 1, lit.height() - 1), palette.color(QPalette::Dark).rgb());
    QCOMPARE(lit.pixel(lit.rect().center()), kRed.rgb());

    host.Hover(false);
    QTRY_VERIFY(!host.button->IsHovered());
    QCOMPARE(host.Corner(), kBackground);
    QCOMPARE(host.IconCentre(), idleColour);
}

void TestHoverButton::dragFromElsewhereDoesNotLight() {
    Host host;
    QVERIFY(host.Show());
    QTest::mousePress(host.after, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(host.button, host.button->rect().center());
    QVERIFY(!host.button->IsHovered());
    QCOMPARE(host.Corner(), kBackground);
    QCOMPARE(host.IconCentre(), kGreyOfRed);
    QTest::mouseRelease(host.after, Qt::LeftButton, {}, QPoint(5, 5));

    // A button that is already lit stays lit while the left button is held over it.
    host.Hover(true);
    QTRY_VERIFY(host.button->IsHovered());
    QMouseEvent held(QEvent::MouseMove, QPointF(10, 10), host.button->mapToGlobal(QPointF(10, 10)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(host.button, &held);
    QVERIFY(host.button->IsHovered());
}

void TestHoverButton::disablingMovesOnlyItsOwnFocus_data() {
    QTest::addColumn<QString>("focused");
    QTest::addColumn<bool>("afterIsTabStop");
    QTest::addColumn<QString>("expected");
    QTest::newRow("button had the focus") << "button" << true << "after";
    QTest::newRow("last tab stop: wraps round") << "button" << false << "before";
    // What the user types keeps going where it went.
    QTest::newRow("another control keeps it") << "before" << true << "before";
}

void TestHoverButton::disablingMovesOnlyItsOwnFocus() {
    QFETCH(QString, focused);
    QFETCH(bool, afterIsTabStop);
    QFETCH(QString, expected);
    Host host;
    host.before->setObjectName("before");
    host.after->setObjectName("after");
    host.button->setObjectName("button");
    if (!afterIsTabStop)
        host.after->setEnabled(false);
    QVERIFY(host.Show());
    host.dialog.findChild<QWidget*>(focused)->setFocus();
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), focused);

    host.Hover(true);
    QTRY_VERIFY(host.button->IsHovered());
    host.button->setEnabled(false);
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), expected);
    QVERIFY(!host.button->IsHovered());
}

void TestHoverButton::iconPlacement_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<QRect>("expected");
    // Button 90 x 40, icon 16 x 16.
    QTest::newRow("with caption: left, centred vertically") << "添加" << false << QRect(3, 12, 16, 16);
    QTest::newRow("with caption, pressed") << "添加" << true << QRect(4, 13, 16, 16);
    QTest::newRow("without caption: centred") << "" << false << QRect(37, 12, 16, 16);
    QTest::newRow("without caption, pressed") << "" << true << QRect(38, 13, 16, 16);
}

void TestHoverButton::iconPlacement() {
    QFETCH(QString, caption);
    QFETCH(bool, pressed);
    QFETCH(QRect, expected);
    Host host(caption);
    host.button->setDown(pressed);
    QVERIFY(host.Show());
    const QImage image = host.ButtonImage();
    // Idle shows the grey copy, pressed the colour icon.
    QCOMPARE(FindColour(image, pressed ? kRed : kGreyOfRed), expected);
}

void TestHoverButton::disabledLookIsEmbossed() {
    Host host(QStringLiteral("添加"));
    host.button->setEnabled(false);
    QVERIFY(host.Show());
    const QPalette& palette = host.button->palette();
    const QImage image = host.ButtonImage();
    QVERIFY(FindColour(image, kRed).isEmpty());
    QVERIFY(FindColour(image, kGreyOfRed).isEmpty());
    // The picture in the shadow colour, its highlight one pixel right and down.
    const QImage icon = image.copy(0, 0, 22, 40);
    QCOMPARE(FindColour(icon, palette.color(QPalette::Dark)), QRect(3, 12, 16, 16));
    QCOMPARE(FindColour(icon, palette.color(QPalette::Light)), QRect(4, 13, 16, 16));
    // The caption is embossed too.
    const QImage caption = image.copy(22, 0, 68, 40);
    QVERIFY(!FindColour(caption, palette.color(QPalette::Light)).isEmpty());
    QVERIFY(!FindColour(caption, palette.color(QPalette::Dark)).isEmpty());
}

void TestHoverButton::iconsCanBeMissing() {
    Host host(QStringLiteral("添加"));
    host.button->SetHoverIcons(-12345, CHoverButton::kGreyIdleIcon);
    QVERIFY(host.button->HoverIcon().isNull());
    QVERIFY(host.button->IdleIcon().isNull());
    QVERIFY(host.Show());
    QVERIFY(FindColour(host.ButtonImage(), kGreyOfRed).isEmpty());

    // Configuring again replaces the icons held before.
    host.button->SetHoverIcons(SolidIcon(kRed), SolidIcon(kBlue));
    QCOMPARE(FindColour(host.ButtonImage(), kBlue), QRect(3, 12, 16, 16));
    host.button->SetHoverIcons(SolidIcon(kBlue), QIcon());
    QCOMPARE(FindColour(host.ButtonImage(), kBlue), QRect(3, 12, 16, 16));
    QVERIFY(FindColour(host.ButtonImage(), kRed).isEmpty());
}

void TestHoverButton::tipText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("activate");
    QTest::addColumn<QString>("shown");
    QTest::newRow("active") << "增加新的联系人" << true << "增加新的联系人";
    QTest::newRow("inactive") << "增加新的联系人" << false << "";
    QTest::newRow("null text changes nothing") << QString() << true << "旧";
}

void TestHoverButton::tipText() {
    QFETCH(QString, text);
    QFETCH(bool, activate);
    QFETCH(QString, shown);
    CHoverButton button;
    button.SetTipText(QStringLiteral("旧"));
    button.SetTipText(text, activate);
    QCOMPARE(button.toolTip(), shown);
}

void TestHoverButton::behavesAsPushButton() {
    Host host(QStringLiteral("确定"));
    host.button->setDefault(true);
    QSignalSpy clicked(host.button, &QPushButton::clicked);
    QVERIFY(host.Show());
    host.before->setFocus();
    QTest::keyClick(host.before, Qt::Key_Return);
    QCOMPARE(clicked.count(), 1);
    QTest::mouseClick(host.button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 2);
    QTRY_VERIFY(host.button->hasFocus());
}

QTEST_MAIN(TestHoverButton)
#include "tst_hoverbutton.moc"

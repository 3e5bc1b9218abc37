// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/EnterEdit.h"
#include "widgets/TileBkDialog.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {
// A 40 x 30 picture in which every pixel has its own colour.
QPixmap UniqueTile() {
    QImage image(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 6, y * 8, 255 - x - y));
    return QPixmap::fromImage(image);
}

bool ShowActive(QWidget* window) {
    QCursor::setPos(QPoint(1500, 1500));
    window->move(100, 100);
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}
} // namespace

class TestTileBkDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tilesWithoutScaling_data();
    void tilesWithoutScaling();
    void defaultBackgroundWithoutBitmap();
    void staticsStandOnThePattern_data();
    void staticsStandOnThePattern();
    void backgroundDragMovesMarkedDialogs_data();
    void backgroundDragMovesMarkedDialogs();
    void captionlessTitleLine_data();
    void captionlessTitleLine();
    void enterMovesTheFocus_data();
    void enterMovesTheFocus();
};

void TestTileBkDialog::tilesWithoutScaling_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("2 x 2 copies") << QSize(80, 60);
    QTest::newRow("last row and column clipped") << QSize(101, 71);
    QTest::newRow("smaller than the bitmap") << QSize(30, 20);
}

void TestTileBkDialog::tilesWithoutScaling() {
    QFETCH(QSize, size);
    const QImage tile = UniqueTile().toImage();
    CTileBkDialog dialog;
    dialog.SetupBackground(QPixmap::fromImage(tile));
    dialog.setFixedSize(size);
    const QImage shown = dialog.grab().toImage();
    QCOMPARE(shown.size(), size);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (shown.pixel(x, y) != tile.pixel(x % tile.width(), y % tile.height()))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is not the tile's").arg(x).arg(y)));
}

void TestTileBkDialog::defaultBackgroundWithoutBitmap() {
    CTileBkDialog dialog;
    dialog.SetupBackground(UniqueTile());
    dialog.SetupBackground(-12345); // no such picture: the old one is dropped all the same
    QVERIFY(dialog.TileBitmap().isNull());
    dialog.setFixedSize(50, 40);
    const QImage shown = dialog.grab().toImage();
    QCOMPARE(shown.pixel(45, 35), dialog.palette().color(QPalette::Window).rgb());
}

void TestTileBkDialog::staticsStandOnThePattern_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("onPattern");
    QTest::newRow("label") << "label" << true;
    QTest::newRow("read-only edit") << "readOnlyEdit" << true;
    QTest::newRow("disabled edit") << "disabledEdit" << true;
    QTest::newRow("read-only multi-line edit") << "readOnlyPlain" << true;
    QTest::newRow("edit made read-only later") << "laterReadOnly" << true;
    QTest::newRow("writable edit keeps its face") << "writableEdit" << false;
    QTest::newRow("read-only edit made writable") << "laterWritable" << false;
}

void TestTileBkDialog::staticsStandOnThePattern() {
    QFETCH(QString, kind);
    QFETCH(bool, onPattern);
    const QImage tile = UniqueTile().toImage();
    CTileBkDialog dialog;
    dialog.setFixedSize(120, 80);
    QWidget* control = nullptr;
    QWidget* face = nullptr; // the part that is filled: a scrolling edit fills its viewport
    QLineEdit* edit = nullptr;
    if (kind == "label") {
        control = new QLabel(QString(), &dialog);
    } else if (kind == "readOnlyPlain") {
        auto* plain = new CEnterTextEdit(&dialog);
        plain->setReadOnly(true);
        control = plain;
        face = plain->viewport();
    } else {
        control = edit = new QLineEdit(&dialog);
        edit->setReadOnly(kind == "readOnlyEdit" || kind == "laterWritable");
        edit->setEnabled(kind != "disabledEdit");
    }
    control->setGeometry(13, 7, 60, 40);
    dialog.SetupBackground(QPixmap::fromImage(tile));
    if (kind == "laterReadOnly")
        edit->setReadOnly(true);
    if (kind == "laterWritable")
        edit->setReadOnly(false);

    if (!face)
        face = control;
    const QImage shown = dialog.grab().toImage();
    // A point inside the control, clear of any frame and text.
    const QPoint inside(20, 10);
    const QRgb pixel = shown.pixel(face->mapTo(&dialog, inside));
    if (onPattern) {
        // The pattern starts again at the control's own top-left corner.
        QCOMPARE(pixel, tile.pixel(inside.x() % 40, inside.y() % 30));
        const QPalette::ColorRole textRole = kind == "label" ? QPalette::WindowText : QPalette::Text;
        QCOMPARE(control->palette().color(QPalette::Active, textRole),
                 dialog.palette().color(QPalette::Active, QPalette::WindowText));
    } else {
        QCOMPARE(pixel, control->palette().color(QPalette::Base).rgb());
    }
}

void TestTileBkDialog::backgroundDragMovesMarkedDialogs_data() {
    QTest::addColumn<bool>("draggable");
    QTest::addColumn<bool>("onLabel");
    QTest::addColumn<bool>("moves");
    QTest::newRow("marked: background") << true << false << true;
    QTest::newRow("marked: a label is background too") << true << true << true;
    QTest::newRow("not marked") << false << false << false;
}

void TestTileBkDialog::backgroundDragMovesMarkedDialogs() {
    QFETCH(bool, draggable);
    QFETCH(bool, onLabel);
    QFETCH(bool, moves);
    CTileBkDialog dialog;
    dialog.SetupBackground(UniqueTile());
    dialog.SetCaptionless(QStringLiteral("Pelorin软件3.1－[通讯录]"), draggable);
    auto* label = new QLabel(QStringLiteral("姓名："), &dialog);
    label->setGeometry(20, 60, 60, 20);
    dialog.resize(200, 150);
    QVERIFY(ShowActive(&dialog));
    const QPoint before = dialog.pos();

    // The mouse moves on the screen; the window follows it.
    QWidget* target = onLabel ? static_cast<QWidget*>(label) : &dialog;
    const QPoint start = target->mapToGlobal(onLabel ? QPoint(5, 5) : QPoint(120, 100));
    auto send = [&](QEvent::Type type, QPoint moved, Qt::MouseButtons held) {
        const QPoint global = start + moved;
        QMouseEvent event(type, target->mapFromGlobal(QPointF(global)), QPointF(global), Qt::LeftButton, held, {});
        QApplication::sendEvent(target, &event);
    };
    send(QEvent::MouseButtonPress, {}, Qt::LeftButton);
    send(QEvent::MouseMove, {15, 10}, Qt::LeftButton);
    send(QEvent::MouseMove, {30, 20}, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {30, 20}, Qt::NoButton);
    QTRY_COMPARE(dialog.pos(), moves ? before + QPoint(30, 20) : before);
}

void TestTileBkDialog::captionlessTitleLine_data() {
    QTest::addColumn<int>("closeResult");
    QTest::newRow("close ends with Cancel") << int(QDialog::Rejected);
    QTest::newRow("close ends with OK") << int(QDialog::Accepted);
}

void TestTileBkDialog::captionlessTitleLine() {
    QFETCH(int, closeResult);
    const QString title = QStringLiteral("Pelorin软件3.1－[全国国道里程查询]");
    CTileBkDialog dialog;
    CHoverButton* close = dialog.SetCaptionless(title, true, closeResult);
    auto* layout = new QVBoxLayout(&dialog);
    auto* content = new QLabel(QStringLiteral("内容"));
    layout->addWidget(content);
    dialog.resize(300, 200);
    QVERIFY(ShowActive(&dialog));

    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(dialog.TitleLabel()->text(), title);
    QVERIFY(dialog.TitleLabel()->geometry().bottom() < CTileBkDialog::kTitleHeight);
    // The dialog's own controls start below the title line.
    QVERIFY(content->geometry().top() >= CTileBkDialog::kTitleHeight);
    // The close button sits in the top right corner, without a caption.
    QCOMPARE(close, dialog.CloseButton());
    QCOMPARE(close->geometry().topRight(), QPoint(dialog.width() - 1, 0));
    QVERIFY(close->text().isEmpty());
    QCOMPARE(close->toolTip(), CTileBkDialog::ReturnToMainTip());
    QVERIFY(!close->autoDefault());
    // The thin white line under the title.
    const QImage shown = dialog.grab().toImage();
    QCOMPARE(shown.pixel(150, CTileBkDialog::kTitleHeight - 1), qRgb(255, 255, 255));

    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), closeResult);
}

void TestTileBkDialog::enterMovesTheFocus_data() {
    QTest::addColumn<bool>("oneLine");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("nextDisabled");
    QTest::addColumn<bool>("editIsLast");
    QTest::addColumn<QString>("expected");
    for (const bool oneLine : {true, false}) {
        const char* form = oneLine ? "one line" : "multi-line";
        QTest::addRow("%s, Return: next control", form) << oneLine << int(Qt::Key_Return) << false << false << "next";
        QTest::addRow("%s, keypad Enter", form) << oneLine << int(Qt::Key_Enter) << false << false << "next";
        QTest::addRow("%s, disabled control skipped", form)
            << oneLine << int(Qt::Key_Return) << true << false << "third";
        QTest::addRow("%s, last control: wraps round", form)
            << oneLine << int(Qt::Key_Return) << false << true << "first";
    }
}

void TestTileBkDialog::enterMovesTheFocus() {
    QFETCH(bool, oneLine);
    QFETCH(int, key);
    QFETCH(bool, nextDisabled);
    QFETCH(bool, editIsLast);
    QFETCH(QString, expected);
    CTileBkDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* first = new QLineEdit;
    first->setObjectName("first");
    auto* lineEdit = oneLine ? new CEnterEdit : nullptr;
    auto* textEdit = oneLine ? nullptr : new CEnterTextEdit;
    QWidget* edit = oneLine ? static_cast<QWidget*>(lineEdit) : textEdit;
    edit->setObjectName("edit");
    auto* next = new QLineEdit;
    next->setObjectName("next");
    auto* third = new QPushButton(QStringLiteral("确认"));
    third->setObjectName("third");
    third->setDefault(true);
    connect(third, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(first);
    if (!editIsLast)
        layout->addWidget(edit);
    layout->addWidget(next);
    layout->addWidget(third);
    if (editIsLast) {
        layout->addWidget(edit);
        QWidget::setTabOrder(third, edit);
    }
    next->setEnabled(!nextDisabled);
    QVERIFY(ShowActive(&dialog));
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());

    QTest::keyClick(edit, Qt::Key_A);
    QTest::keyClick(edit, Qt::Key(key));
    // The key did not reach the dialog's default button.
    QVERIFY(dialog.isVisible());
    QCOMPARE(QApplication::focusWidget()->objectName(), expected);
    // The one-line form takes nothing from the key; the multi-line form still gets the line break.
    QCOMPARE(oneLine ? lineEdit->text() : textEdit->toPlainText(),
             oneLine ? QStringLiteral("a") : QStringLiteral("a\n"));
}

QTEST_MAIN(TestTileBkDialog)
#include "tst_tilebkdialog.moc"

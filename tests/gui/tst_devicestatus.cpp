// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiTestSupport.h"
#include "link/DeviceStatusDlg.h"
#include "widgets/Pictures.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
QImage Picture(const QIcon& icon) {
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

bool IsGrey(const QImage& image) {
    bool coloured = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            coloured = coloured || c.red() != c.green() || c.green() != c.blue();
        }
    return !image.isNull() && !coloured;
}

} // namespace

class TestDeviceStatus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Pictures::InitResources(); }

    void controls_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        QTest::newRow("port") << 1007 << "端口信息"
                              << "端口："
                              << "COM3";
        QTest::newRow("rate") << 1008 << "端口信息"
                              << "速率："
                              << "4800";
        QTest::newRow("body number") << 1009 << "信息机信息"
                                     << "机身号："
                                     << "0a1b2c3d";
        QTest::newRow("status") << 1010 << "信息机信息"
                                << "状态："
                                << "工作正常";
    }

    void controls() {
        QFETCH(int, id);
        QFETCH(QString, group);
        QFETCH(QString, label);
        QFETCH(QString, value);
        CDeviceStatusDlg dialog;
        dialog.SetValues("COM3", "4800", "0a1b2c3d", QStringLiteral("工作正常"));
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("edit%1").arg(id));
        QVERIFY(edit);
        QCOMPARE(edit->text(), value);
        QCOMPARE(dialog.Value(id), value);
        QVERIFY(edit->isReadOnly());
        auto* box = qobject_cast<QGroupBox*>(edit->parentWidget());
        QVERIFY(box);
        QCOMPARE(box->title(), group);
        QCOMPARE(LabelOf(edit), label);
    }

    void look() {
        CDeviceStatusDlg dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("dialog190"));
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(dialog.TitleLabel()->text(), QStringLiteral("查看信息机工作状态"));
        QVERIFY(!dialog.HasBackgroundDrag());
        QCOMPARE(dialog.TileBitmap().toImage(), Pictures::Bitmap(145, dialog.devicePixelRatioF()).toImage());

        CHoverButton* close = dialog.CloseButton();
        QCOMPARE(close->objectName(), QStringLiteral("button1"));
        QCOMPARE(close->TipText(), QStringLiteral("返回主界面"));
        QCOMPARE(Picture(close->HoverIcon()), Picture(Pictures::Icon(166)));
        QVERIFY(IsGrey(Picture(close->IdleIcon())));
        QVERIFY(close->UsesParentBackground());
        QVERIFY(close->IsFlatLook());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(close->isVisible());
        QCOMPARE(close->geometry().topRight(), dialog.rect().topRight());

        auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("button2"));
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        QVERIFY(cancel->isHidden());
    }

    void endings_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("corner button") << "corner" << int(QDialog::Accepted);
        QTest::newRow("Escape") << "escape" << int(QDialog::Rejected);
    }

    void endings() {
        QFETCH(QString, how);
        QFETCH(int, result);
        CDeviceStatusDlg dialog;
        QTimer::singleShot(0, &dialog, [&] {
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            if (how == QLatin1String("corner"))
                QTest::mouseClick(dialog.CloseButton(), Qt::LeftButton);
            else
                QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        QCOMPARE(dialog.exec(), result);
    }
};

QTEST_MAIN(TestDeviceStatus)
#include "tst_devicestatus.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiTestSupport.h"
#include "app/LaunchOptions.h"
#include "app/MainFrame.h"
#include "app/MyView.h"
#include "app/PaneIds.h"
#include "base/ConfigFile.h"
#include "base/DataDirectory.h"
#include "commands/CommandIds.h"
#include "commands/CommandRouter.h"
#include "link/PortMap.h"
#include "link/PortSettingsDlg.h"
#include "link/ReceiverSession.h"
#include "link/SerialLink.h"
#include "support/PtyMaster.h"
#include "widgets/MessageBox.h"
#include "widgets/ModalSeam.h"
#include "widgets/Pictures.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int kWaitMs = 30000;

QImage Picture(const QIcon& icon) {
    return icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
}

QStringList Items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

enum class Device { Unchanged, Second, Missing };
} // namespace

class TestPortSettings : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<CMainFrame> m_frame;
    QList<MessageBox::Request> m_boxes;

    CMyView* View() { return m_frame->View(); }
    QString PortPane() { return m_frame->PaneText(Pane::kPort); }

private Q_SLOTS:
    void initTestCase() {
        Pictures::InitResources();
        DataDirectory::SetOverride(m_dir.path());
        LaunchOptions::Current().noSplash = true;
        MessageBox::SetAnswererForTesting([this](const MessageBox::Request& request) {
            m_boxes.append(request);
            return QMessageBox::Ok;
        });
    }

    void cleanup() {
        ModalSeam::SetDriverForTesting({});
        if (m_frame)
            m_frame->close();
        m_frame.reset();
        m_boxes.clear();
        QFile::remove(m_dir.filePath("ports.ini"));
    }

    void combos_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("port") << 1021 << "串口："
                              << QStringList{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"} << "COM3"
                              << true;
        QTest::newRow("rate") << 1022 << "速率：" << QStringList{"300", "600", "1200", "2400", "4800", "9600"} << "4800"
                              << false;
        QTest::newRow("parity") << 1023 << "校验：" << QStringList{"无"} << "无" << false;
        QTest::newRow("data bits") << 1024 << "数据位：" << QStringList{"8"} << "8" << false;
        QTest::newRow("stop bits") << 1025 << "停止位：" << QStringList{"1"} << "1" << false;
        QTest::newRow("flow control") << 1026 << "协议：" << QStringList{"comNone"} << "comNone" << false;
    }

    void combos() {
        QFETCH(int, id);
        QFETCH(QString, label);
        QFETCH(QStringList, items);
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        PortMap ports(m_dir.filePath("ports.ini"));
        CPortSettingsDlg dialog(ports);
        dialog.SetPortName("COM3");
        dialog.SetBaudRate("4800");
        QComboBox* combo = dialog.findChild<QComboBox*>(QStringLiteral("combo%1").arg(id));
        QVERIFY(combo);
        QCOMPARE(combo, dialog.Combo(id));
        QCOMPARE(Items(combo), items);
        QCOMPARE(combo->currentText(), text);
        QCOMPARE(combo->isEnabled(), enabled);
        QVERIFY(!combo->isEditable());
        QCOMPARE(LabelOf(combo), label);
        QCOMPARE(qobject_cast<QGroupBox*>(combo->parentWidget())->title(), QStringLiteral("参数设置"));
    }

    void look() {
        PortMap ports(m_dir.filePath("ports.ini"));
        CPortSettingsDlg dialog(ports);
        QCOMPARE(dialog.objectName(), QStringLiteral("dialog135"));
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(dialog.HasBackgroundDrag());
        QVERIFY(dialog.CloseButton()->isHidden());
        QCOMPARE(dialog.font().pointSize(), 9);
        QCOMPARE(dialog.TileBitmap().toImage(), Pictures::Bitmap(148, dialog.devicePixelRatioF()).toImage());

        struct Expected {
            int id;
            QString text;
            int icon;
            QString tip;
            bool isDefault;
        };
        for (const Expected& e :
             {Expected{1, "确定", 147, "确认修改", true}, Expected{2, "取消", 154, "返回主界面", false}}) {
            auto* button = dialog.findChild<CHoverButton*>(QStringLiteral("button%1").arg(e.id));
            QVERIFY(button);
            QCOMPARE(button->text(), e.text);
            QCOMPARE(button->TipText(), e.tip);
            QCOMPARE(button->isDefault(), e.isDefault);
            QCOMPARE(Picture(button->HoverIcon()), Picture(Pictures::Icon(e.icon)));
            QVERIFY(!button->IdleIcon().isNull());
            QVERIFY(button->UsesParentBackground());
            QVERIFY(button->IsFlatLook());
        }
    }

    void deviceOfEachPort() {
        PortMap ports(m_dir.filePath("ports.ini"));
        ports.Bind(2, "/dev/ttyUSB9");
        ports.BindForRun(3, "/dev/pts/77");
        CPortSettingsDlg dialog(ports);
        dialog.SetPortName("COM2");
        QCOMPARE(dialog.DeviceCombo()->currentText(), QStringLiteral("/dev/ttyUSB9"));
        QCOMPARE(LabelOf(dialog.DeviceCombo()), QStringLiteral("设备："));
        dialog.SetPortName("COM3");
        QCOMPARE(dialog.DeviceCombo()->currentText(), QStringLiteral("/dev/pts/77"));
        QCOMPARE(dialog.Combo(1021)->itemData(2, Qt::ToolTipRole).toString(), QStringLiteral("/dev/pts/77"));
        // Another device for COM3; COM2 keeps its own.
        dialog.DeviceCombo()->setCurrentText("/dev/ttyACM0");
        QCOMPARE(dialog.DeviceFor(3), QStringLiteral("/dev/ttyACM0"));
        dialog.SetPortName("COM2");
        QCOMPARE(dialog.DeviceCombo()->currentText(), QStringLiteral("/dev/ttyUSB9"));
        QCOMPARE(dialog.DeviceFor(2), QStringLiteral("/dev/ttyUSB9"));
    }

    void applied_data() {
        QTest::addColumn<bool>("linkOpen");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("device"); // of the chosen port
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("portName");
        QTest::addColumn<bool>("openAfter");
        QTest::addColumn<QString>("pane");
        QTest::addColumn<int>("closes");

        const int unchanged = int(Device::Unchanged), second = int(Device::Second), missing = int(Device::Missing);
        QTest::newRow("same port, link open")
            << true << "COM1" << unchanged << true << "COM1" << true << "COM1 已经打开" << 0;
        QTest::newRow("same port, link closed")
            << false << "COM1" << unchanged << true << "COM1" << false << "    已经关机" << 0;
        QTest::newRow("another port, link closed: the name only")
            << false << "COM2" << second << true << "COM2" << false << "    已经关机" << 0;
        QTest::newRow("another port, link open: reopened there")
            << true << "COM2" << second << true << "COM2" << true << "COM2 已经打开" << 1;
        QTest::newRow("another port, link open, cannot open: the name is kept")
            << true << "COM2" << missing << true << "COM2" << false << "COM2 无法打开" << 1;
        QTest::newRow("same port, another device: reopened there")
            << true << "COM1" << second << true << "COM1" << true << "COM1 已经打开" << 1;
        QTest::newRow("cancel, link open")
            << true << "COM2" << second << false << "COM1" << true << "COM1 已经打开" << 0;
        QTest::newRow("cancel, link closed")
            << false << "COM2" << second << false << "COM1" << false << "    已经关机" << 0;
    }

    void applied() {
        QFETCH(bool, linkOpen);
        QFETCH(QString, chosen);
        QFETCH(int, device);
        QFETCH(bool, ok);
        QFETCH(QString, portName);
        QFETCH(bool, openAfter);
        QFETCH(QString, pane);
        QFETCH(int, closes);

        PtyMaster first;
        PtyMaster second;
        LaunchOptions::Current().device = first.Path(); // COM1 for this run
        QVERIFY(ConfigFile::Save(m_dir.filePath("config.ini"), Settings()));
        m_frame = std::make_unique<CMainFrame>();
        View()->OnInitialUpdate();
        if (!linkOpen) {
            m_frame->Router().Action(Cmd::kPowerOff)->trigger();
            QTRY_COMPARE_WITH_TIMEOUT(PortPane(), QStringLiteral("    已经关机"), kWaitMs);
        }
        QCOMPARE(View()->IsLinkOpen(), linkOpen);
        QSignalSpy closed(&View()->Session().Link(), &CSerialLink::Closed);

        const QString newDevice = device == int(Device::Second)    ? second.Path()
                                  : device == int(Device::Missing) ? m_dir.filePath("no-such-tty")
                                                                   : QString();
        QStringList shown;
        ModalSeam::SetDriverForTesting([&](QDialog& dialog) {
            auto* settings = qobject_cast<CPortSettingsDlg*>(&dialog);
            if (!settings)
                return int(QDialog::Rejected);
            shown << settings->PortName() << settings->BaudRate() << settings->DeviceFor(1);
            settings->Combo(CPortSettingsDlg::kPortId)->setCurrentText(chosen);
            if (!newDevice.isEmpty())
                settings->DeviceCombo()->setCurrentText(newDevice);
            return int(ok ? QDialog::Accepted : QDialog::Rejected);
        });
        m_frame->Router().Action(Cmd::kPortSettings)->trigger();
        QCOMPARE(shown, (QStringList{"COM1", "9600", first.Path()}));

        QCOMPARE(QString::fromLatin1(View()->Config().portName), portName);
        QCOMPARE(View()->Config().baudRate, QByteArray("9600"));
        QCOMPARE(View()->IsLinkOpen(), openAfter);
        QCOMPARE(PortPane(), pane);
        QCOMPARE(closed.count(), closes);
        QCOMPARE(m_boxes.size(), device == int(Device::Missing) ? 1 : 0);
        if (openAfter)
            QCOMPARE(View()->Session().Link().Device(),
                     device == int(Device::Second) && ok ? second.Path() : first.Path());
        // The binding is kept for later runs once the user chose it.
        const QString kept = PortMap(m_dir.filePath("ports.ini")).DeviceFor(PortMap::PortNumber(chosen));
        if (ok && !newDevice.isEmpty())
            QCOMPARE(kept, newDevice);
        else
            QVERIFY(kept != second.Path());
    }
};

QTEST_MAIN(TestPortSettings)
#include "tst_portsettings.moc"

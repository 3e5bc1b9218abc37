// SPDX-License-Identifier: GPL-3.0-or-later
// Every dialog of the program is laid out in 9-point 宋体, its controls included.
#include "app/AboutDlg.h"
#include "link/PortMap.h"
#include "link/PortSettingsDlg.h"
#include "widgets/Pictures.h"
#include "widgets/SearchingDlg.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

using DialogFactory = std::function<std::unique_ptr<QWidget>()>;
Q_DECLARE_METATYPE(DialogFactory)

class TestDialogFont : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<PortMap> m_ports;

private Q_SLOTS:
    void initTestCase() {
        Pictures::InitResources();
        m_ports = std::make_unique<PortMap>(m_dir.filePath("ports.ini"));
    }

    void dialogFont_data() {
        QTest::addColumn<DialogFactory>("make");
        QTest::newRow("about") << DialogFactory([] { return std::make_unique<CAboutDlg>(); });
        QTest::newRow("port settings") << DialogFactory(
            [this] { return std::make_unique<CPortSettingsDlg>(*m_ports); });
        QTest::newRow("searching") << DialogFactory([] { return std::make_unique<CSearchingDlg>(nullptr); });
    }
    void dialogFont() {
        QFETCH(DialogFactory, make);
        const std::unique_ptr<QWidget> dialog = make();
        QCOMPARE(dialog->font().family(), QStringLiteral("宋体"));
        QCOMPARE(dialog->font().pointSize(), 9);
        const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
        QVERIFY(!labels.isEmpty());
        for (const QLabel* label : labels) {
            QCOMPARE(label->font().family(), QStringLiteral("宋体"));
            QCOMPARE(label->font().pointSize(), 9);
        }
    }
};

QTEST_MAIN(TestDialogFont)
#include "tst_dialogfont.moc"

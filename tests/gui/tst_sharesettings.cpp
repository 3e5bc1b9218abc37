// SPDX-License-Identifier: GPL-3.0-or-later
// 共享设置 through its command: a wrong address or name is said in the dialog, which stays open;
// good settings go into share.ini (owner-only, the password apart from the address and never
// shown) and sharing starts at once, as the status bar's share pane tells.
#include "GuiTestSupport.h"
#include "app/MainFrame.h"
#include "app/MyView.h"
#include "app/PaneIds.h"
#include "base/DataDirectory.h"
#include "commands/CommandIds.h"
#include "commands/CommandRouter.h"
#include "feed/FeedPublisher.h"
#include "feed/FeedSharing.h"
#include "feed/ShareSettings.h"
#include "feed/ShareSettingsDlg.h"
#include "support/MosquittoBroker.h"
#include "widgets/HoverButton.h"
#include "widgets/ModalSeam.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {
struct Typed {
    QString url, feed, user, password;
};
} // namespace

class TestShareSettings : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CMainFrame> m_frame;

    QString SharePane() { return m_frame->findChild<QLabel*>(QStringLiteral("pane%1").arg(Pane::kShare))->text(); }

    // Opens the dialog with its command, ticks sharing (or the choice given) on, types into the fields as a user would
    // and presses 确定. Returns what the dialog said and whether it closed.
    bool RunDialog(const Typed& typed, QString* said, QLineEdit::EchoMode* passwordEcho = nullptr,
                   int choice = CShareSettingsDlg::kEnabledId) {
        bool closed = false;
        ModalSeam::SetDriverForTesting([&](QDialog& dialog) {
            dialog.show();
            QApplication::setActiveWindow(&dialog);
            if (!QTest::qWaitForWindowActive(&dialog))
                return int(QDialog::Rejected);
            auto* sharing = dialog.findChild<QCheckBox*>(QStringLiteral("check%1").arg(choice));
            QTest::mouseClick(sharing, Qt::LeftButton, {}, QPoint(6, sharing->height() / 2)); // on its box
            auto type = [&](int id, const QString& text) {
                auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("edit%1").arg(id));
                QTest::mouseClick(edit, Qt::LeftButton);
                edit->selectAll();
                if (QApplication::focusWidget() == edit)
                    QTest::keyClicks(edit, text);
            };
            type(CShareSettingsDlg::kUrlId, typed.url);
            type(CShareSettingsDlg::kFeedId, typed.feed);
            type(CShareSettingsDlg::kUserId, typed.user);
            type(CShareSettingsDlg::kPasswordId, typed.password);
            if (passwordEcho)
                *passwordEcho = dialog.findChild<QLineEdit*>(QStringLiteral("edit1307"))->echoMode();
            dialog.findChild<CHoverButton*>(QStringLiteral("button1"))->click();
            *said = dialog.findChild<QLabel*>(QStringLiteral("static1308"))->text();
            closed = dialog.result() == QDialog::Accepted;
            if (!closed)
                dialog.findChild<CHoverButton*>(QStringLiteral("button2"))->click();
            return dialog.result();
        });
        m_frame->Router().Action(Cmd::kShareSettings)->trigger();
        ModalSeam::SetDriverForTesting({});
        return closed;
    }

private Q_SLOTS:
    void initTestCase() { PrepareProgramForTests(); }

    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        DataDirectory::SetOverride(m_dir->path());
        m_frame = std::make_unique<CMainFrame>();
        m_frame->View()->OnInitialUpdate();
    }

    void cleanup() {
        ModalSeam::SetDriverForTesting({});
        if (m_frame)
            m_frame->close();
        m_frame.reset();
    }

    void wrongSettingsAreSaidInTheDialog_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("feed");
        QTest::addColumn<QString>("said");
        QTest::newRow("scheme") << "http://broker"
                                << ""
                                << "mqtt://";
        QTest::newRow("port") << "mqtt://broker:70000"
                              << ""
                              << "无效";
        QTest::newRow("empty") << ""
                               << ""
                               << "未填写";
        QTest::newRow("feed") << "mqtt://broker"
                              << "desk 1"
                              << "共享名称";
    }
    void wrongSettingsAreSaidInTheDialog() {
        QFETCH(QString, url);
        QFETCH(QString, feed);
        QFETCH(QString, said);
        QCOMPARE(SharePane(), QStringLiteral("未共享"));
        QString text;
        QVERIFY(!RunDialog({url, feed, {}, {}}, &text));
        QVERIFY2(text.contains(said), qPrintable(text));
        QVERIFY(!QFile::exists(m_dir->filePath(ShareSettings::FileName())));
        QCOMPARE(SharePane(), QStringLiteral("未共享"));
    }

    void goodSettingsAreKeptAndSharingStarts() {
        MosquittoBroker broker;
        QVERIFY(broker.Start());
        QString text;
        QLineEdit::EchoMode echo = QLineEdit::Normal;
        const QString url = QStringLiteral("mqtt://desk:s3cret@127.0.0.1:%1").arg(broker.Port());
        QVERIFY(RunDialog({url, "desk9", {}, {}}, &text, &echo));
        QCOMPARE(echo, QLineEdit::Password);
        const QString path = m_dir->filePath(ShareSettings::FileName());
        const ShareSettings saved = ShareSettings::Load(path).settings;
        QVERIFY(saved.enabled);
        QCOMPARE(saved.url, QStringLiteral("mqtt://127.0.0.1:%1").arg(broker.Port()));
        QCOMPARE(saved.user, "desk");
        QCOMPARE(saved.password, "s3cret");
        QCOMPARE(saved.feed, "desk9");
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
        QTRY_COMPARE_WITH_TIMEOUT(SharePane(), QStringLiteral("已共享"), 30000);
        QCOMPARE(m_frame->View()->Sharing().Publisher().Feed(), "desk9");

        // Off again: the pane says so.
        ModalSeam::SetDriverForTesting([&](QDialog& dialog) {
            dialog.findChild<QCheckBox*>(QStringLiteral("check1301"))->setChecked(false);
            dialog.findChild<CHoverButton*>(QStringLiteral("button1"))->click();
            return dialog.result();
        });
        m_frame->Router().Action(Cmd::kShareSettings)->trigger();
        QCOMPARE(SharePane(), QStringLiteral("未共享"));
        QVERIFY(!ShareSettings::Load(path).settings.enabled);
    }

    // 远程接收 makes this a remote desk at once: the link closes and the receiver's commands are
    // off, saying why; taking it back gives the receiver back.
    void remoteChoiceTurnsTheReceiverOff() {
        MosquittoBroker broker;
        QVERIFY(broker.Start());
        QString text;
        QVERIFY(RunDialog({broker.Url(), "", {}, {}}, &text, nullptr, CShareSettingsDlg::kRemoteId));
        const ShareSettings saved = ShareSettings::Load(m_dir->filePath(ShareSettings::FileName())).settings;
        QVERIFY(saved.remote);
        QVERIFY(!saved.enabled);
        QVERIFY(!saved.clientId.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(SharePane(), QStringLiteral("远程接收"), 30000);
        QVERIFY(!m_frame->View()->IsLinkOpen());
        QAction* powerOn = m_frame->Router().Action(Cmd::kPowerOn);
        QVERIFY(!powerOn->isEnabled());
        QVERIFY(powerOn->toolTip().contains(QStringLiteral("远程接收")));

        ModalSeam::SetDriverForTesting([&](QDialog& dialog) {
            dialog.findChild<QCheckBox*>(QStringLiteral("check%1").arg(CShareSettingsDlg::kRemoteId))
                ->setChecked(false);
            dialog.findChild<CHoverButton*>(QStringLiteral("button1"))->click();
            return dialog.result();
        });
        m_frame->Router().Action(Cmd::kShareSettings)->trigger();
        QCOMPARE(SharePane(), QStringLiteral("未共享"));
        QVERIFY(m_frame->Router().Action(Cmd::kPortSettings)->isEnabled());
        QVERIFY(!powerOn->toolTip().contains(QStringLiteral("远程接收")));
        // The client id stays as it was made.
        QCOMPARE(ShareSettings::Load(m_dir->filePath(ShareSettings::FileName())).settings.clientId, saved.clientId);
    }
};

QTEST_MAIN(TestShareSettings)
#include "tst_sharesettings.moc"

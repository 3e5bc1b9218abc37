// SPDX-License-Identifier: GPL-3.0-or-later
// The mailbox panel on its own: what the lamps and labels show for the mailboxes' settings, the
// flash, and what a lamp click changes.
#include "mainview/ControlIds.h"
#include "mainview/MailboxPanel.h"
#include "widgets/ColorLabel.h"
#include "widgets/PictureIds.h"
#include "widgets/Pictures.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

class TestMailboxPanel : public QObject {
    Q_OBJECT
private:
    std::array<MailboxSettings, kMailboxCount> m_mailboxes;
    std::unique_ptr<QWidget> m_host;
    MailboxPanel* m_panel = nullptr;

    CColorLabel* Lamp(int k) { return m_host->findChild<CColorLabel*>(QStringLiteral("lamp%1").arg(Ctl::LampId(k))); }
    CColorLabel* Label(int k) {
        return m_host->findChild<CColorLabel*>(QStringLiteral("label%1").arg(Ctl::LabelId(k)));
    }
    bool LampShows(int k, int pictureId) {
        return Lamp(k)->pixmap().toImage() == Pictures::Bitmap(pictureId).toImage();
    }

private Q_SLOTS:
    void initTestCase() { Pictures::InitResources(); }

    void init() {
        m_mailboxes = {};
        m_mailboxes[0] = {"Box1", true, 0x000000C0};
        m_mailboxes[1] = {"Box2", false, 0x00C00000};
        m_host = std::make_unique<QWidget>();
        m_panel = new MailboxPanel(m_mailboxes, m_host.get());
        m_panel->LoadPictures();
        m_panel->Build();
    }

    void showsEachMailboxsState() {
        QCOMPARE(Label(1)->text(), QStringLiteral("Box1"));
        QCOMPARE(Label(1)->LabelColor(), QColor(0xC0, 0, 0));
        QVERIFY(Label(1)->isEnabled());
        QVERIFY(LampShows(1, Pic::kLampShown));
        QVERIFY(LampShows(2, Pic::kLampHidden));
        QCOMPARE(Label(3)->text(), QStringLiteral("未使用"));
        QVERIFY(!Label(3)->isEnabled());
        QVERIFY(LampShows(3, Pic::kLampUnused));
    }

    void flashEndsInTheMailboxsState() {
        m_panel->Flash(2);
        QVERIFY(LampShows(2, Pic::kLampFlash));
        m_mailboxes[2] = {"Box3", true, 0};
        m_panel->ShowNamed(3);
        QCOMPARE(Label(3)->text(), QStringLiteral("Box3"));
        QVERIFY(Label(3)->isEnabled());
        m_panel->RestoreIndicators();
        QVERIFY(LampShows(2, Pic::kLampHidden));
        QVERIFY(LampShows(3, Pic::kLampShown));
    }

    void lampClickTogglesShown() {
        QSignalSpy changed(m_panel, &MailboxPanel::MailboxShownChanged);
        QTest::mouseClick(Lamp(2), Qt::LeftButton);
        QVERIFY(m_mailboxes[1].shown);
        QVERIFY(LampShows(2, Pic::kLampShown));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toInt(), 2);
        // An unused mailbox stays unused and hidden; nothing to reload.
        m_mailboxes[4].shown = true;
        m_panel->OnLampClicked(5);
        QVERIFY(!m_mailboxes[4].shown);
        QVERIFY(LampShows(5, Pic::kLampUnused));
        QCOMPARE(changed.count(), 1);
    }
};

QTEST_MAIN(TestMailboxPanel)
#include "tst_mailboxpanel.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The captions the window system shows are exactly the program's texts: nothing is appended to
// the main window's scrolling caption, the message boxes or the dialogs.
#include "app/AboutDlg.h"
#include "app/LaunchOptions.h"
#include "app/MainFrame.h"
#include "app/MyApp.h"
#include "app/MyView.h"
#include "base/ConfigFile.h"
#include "base/DataDirectory.h"
#include "widgets/MessageBox.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <qpa/qplatformwindow.h>

namespace {
// The title a platform window shows for a window title (the X11 and Windows window systems
// format it this way).
class PlatformTitle : public QPlatformWindow {
public:
    static QString Of(const QWidget* widget) {
        return formatWindowTitle(widget->windowHandle()->title(), QStringLiteral(" \u2014 "));
    }
};
} // namespace

class TestCaptions : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() {
        // Real message boxes, not their stand-in on standard error.
        qunsetenv("PELORIN_MESSAGEBOX");
        MessageBox::SetAnswererForTesting({});
        DataDirectory::SetOverride(m_dir.path());
        LaunchOptions::Current().noSplash = true;
        QVERIFY(ConfigFile::Save(m_dir.filePath("config.ini"), Settings{}));
    }

    void mainWindowCaption() {
        CMainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QCOMPARE(PlatformTitle::Of(&frame), QStringLiteral("Pelorin（新）"));

        // The scrolling caption: the title text runs out to the product name. Starting up opens the
        // receiver's port, which may be missing or busy on the machine running the tests; its box is
        // answered here, as nobody would close a real one.
        MessageBox::SetAnswererForTesting([](const MessageBox::Request&) { return QMessageBox::Ok; });
        const auto realBoxes = qScopeGuard([] { MessageBox::SetAnswererForTesting({}); });
        frame.View()->OnInitialUpdate();
        QTRY_VERIFY(frame.windowTitle() != QStringLiteral("Pelorin（新）"));
        QVERIFY2(frame.windowTitle().endsWith(QStringLiteral("Pelorin3.1版")), qPrintable(frame.windowTitle()));
        QCOMPARE(PlatformTitle::Of(&frame), frame.windowTitle());
        frame.close();
    }

    void messageBoxCaption_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon");
        QTest::newRow("error") << QStringLiteral("错误") << int(MessageBox::Icon::Error);
        QTest::newRow("warning") << QStringLiteral("警告") << int(MessageBox::Icon::Warning);
        QTest::newRow("congratulations") << QStringLiteral("恭喜") << int(MessageBox::Icon::Information);
    }
    void messageBoxCaption() {
        QFETCH(QString, caption);
        QFETCH(int, icon);
        QString shown;
        bool exposed = false;
        // Looks until the box is up and always closes it: a box left open would hold the test
        // in its event loop for good.
        QTimer look;
        connect(&look, &QTimer::timeout, this, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box)
                return;
            look.stop();
            exposed = QTest::qWaitForWindowExposed(box);
            shown = PlatformTitle::Of(box);
            box->close();
        });
        look.start(10);
        MessageBox::Show(nullptr, QStringLiteral("text"), caption, MessageBox::Icon(icon));
        QVERIFY(exposed);
        QCOMPARE(shown, caption);
    }

    void dialogCaption() {
        CAboutDlg about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QCOMPARE(PlatformTitle::Of(&about), QStringLiteral("关于 Pelorin3.0"));
    }
};

// The application object as the program sets it up: what it declares about itself is what
// the window system appends to captions.
int main(int argc, char** argv) {
    CMyApp app(argc, argv);
    TestCaptions test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_captions.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/ToolCommands.h"

#include "base/DataDirectory.h"
#include "commands/CommandIds.h"
#include "commands/CommandRouter.h"
#include "mileage/MileageDlg.h"
#include "tools/ExternalTools.h"
#include "tools/HelpWindow.h"
#include "widgets/MessageBox.h"
#include "widgets/ModalSeam.h"

#include <QDesktopServices>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
class DesktopLauncher : public ToolLauncher {
public:
    QString FindExecutable(const QString& name) const override { return QStandardPaths::findExecutable(name); }
    QString Environment(const char* name) const override { return qEnvironmentVariable(name); }
    bool StartDetached(const QString& program, const QStringList& arguments) override {
        return QProcess::startDetached(program, arguments);
    }
    bool OpenUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

#ifdef Q_OS_WIN
// The HTML Help control is loaded on first use; without it the help command does nothing.
void ShowCompiledHelp() {
    using HtmlHelpFunction = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
    constexpr UINT kDisplayTopic = 0;
    static const HMODULE library = LoadLibraryW(L"hhctrl.ocx");
    if (!library)
        return;
    const auto htmlHelp = reinterpret_cast<HtmlHelpFunction>(GetProcAddress(library, "HtmlHelpA"));
    if (!htmlHelp)
        return;
    const QByteArray path =
        QDir::toNativeSeparators(DataDirectory::DeliveredFilePath(QStringLiteral("Vantrel.chm"))).toLocal8Bit();
    htmlHelp(nullptr, path.constData(), kDisplayTopic, 0);
}
#else
// One help window at a time; the command brings it to the front.
void ShowHelpPages(QWidget* owner) {
    static QPointer<CHelpWindow> window;
    if (!window) {
        window = new CHelpWindow(DataDirectory::DeliveredFilePath(QStringLiteral("help")), owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->show();
    window->raise();
    window->activateWindow();
}
#endif
} // namespace

void BindToolCommands(CommandRouter& router, QWidget* parent) {
    const QPointer<QWidget> owner(parent);
    router.Bind(Cmd::kMileage, [owner] {
        CMileageDlg dialog(owner);
        ModalSeam::Exec(dialog);
    });
    router.Bind(Cmd::kCalculator, [] {
        DesktopLauncher launcher;
        ExternalTools::StartCalculator(launcher);
    });
    router.Bind(Cmd::kSearch, [owner] {
        DesktopLauncher launcher;
        const QString program = ExternalTools::DetailSearchProgram();
        if (!ExternalTools::StartDetailSearch(launcher, program, DataDirectory::Path()))
            MessageBox::Show(owner, QStringLiteral("无法启动详细搜索程序%1。").arg(QDir::toNativeSeparators(program)),
                             QStringLiteral("错误"), MessageBox::Icon::Error);
    });
    router.Bind(Cmd::kNotepad, [] {
        DesktopLauncher launcher;
        ExternalTools::OpenNoteFile(launcher,
                                    DataDirectory::FilePath(QString::fromUtf16(ExternalTools::kNoteFileName)));
    });
#ifdef Q_OS_WIN
    router.Bind(Cmd::kHelp, [] { ShowCompiledHelp(); });
#else
    router.Bind(Cmd::kHelp, [owner] { ShowHelpPages(owner ? owner->window() : nullptr); });
#endif
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The view's side of the exit: nothing that waits to be written may vanish without a word.
#include "app/MyView.h"

#include "base/DataDirectory.h"
#include "base/Logging.h"
#include "store/MessageStore.h"
#include "widgets/MessageBox.h"

#include <QDir>
#include <QStringList>

namespace {
QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}
} // namespace

void CMyView::SaveAtExit() {
    // While the messages or the settings cannot be written the user chooses between another try
    // and quitting all the same. Asked to end by a signal, nobody is there to answer: we quit at
    // once, as on "quit anyway". Messages left over then go to the recovery file.
    for (;;) {
        QStringList failures;
        if (!m_store->Close()) {
            failures << QStringLiteral("%1 条信息无法写入 %2：%3")
                            .arg(m_store->PendingCount())
                            .arg(Native(m_store->Path()), m_store->LastError());
        }
        QString error;
        if (!SaveSettings(&error))
            failures << QStringLiteral("设置无法写入 %1：%2")
                            .arg(Native(DataDirectory::FilePath(QStringLiteral("config.ini"))), error);
        if (failures.isEmpty())
            return;
        if (m_quitRequested())
            break;
        QString text =
            failures.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n选“重试”再次保存，选“忽略”仍然退出。");
        if (m_store->PendingCount() > 0)
            text += QStringLiteral("未写入的信息将存入恢复文件，下次启动时取回。");
        const auto answer = MessageBox::Show(window(), text, QStringLiteral("错误"), MessageBox::Icon::Error,
                                             QMessageBox::Retry | QMessageBox::Ignore);
        if (answer != QMessageBox::Retry)
            break;
    }
    KeepPendingForNextStart();
}

void CMyView::KeepPendingForNextStart() {
    if (m_store->PendingCount() == 0)
        return;
    if (!m_store->WriteRecoveryFile())
        qCWarning(lcStore).noquote() << m_store->PendingCount()
                                     << "messages could not be kept for the next start:" << m_store->LastError();
}

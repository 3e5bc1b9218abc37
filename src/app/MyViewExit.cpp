// The view's side of the exit: nothing that waits to be written may vanish without a word.
#include "app/MyView.h"

#include "base/DataDirectory.h"
#include "base/Logging.h"
#include "pipeline/MessageStore.h"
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
    // once, as on "quit anyway".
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
            return;
        QString text =
            failures.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n选“重试”再次保存，选“忽略”仍然退出。");
        const auto answer = MessageBox::Show(window(), text, QStringLiteral("错误"), MessageBox::Icon::Error,
                                             QMessageBox::Retry | QMessageBox::Ignore);
        if (answer != QMessageBox::Retry)
            return;
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/HelpWindow.h"

#include "base/Logging.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

CHelpWindow::CHelpWindow(const QString& folder, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(QStringLiteral("Pelorin 使用帮助"));

    m_contents = new QListWidget;
    m_contents->setObjectName(QStringLiteral("helpContents"));
    m_searchBox = new QLineEdit;
    m_searchBox->setObjectName(QStringLiteral("helpSearch"));
    m_searchBox->setPlaceholderText(QStringLiteral("输入要查找的词"));
    auto* searchButton = new QPushButton(QStringLiteral("搜索"));
    searchButton->setObjectName(QStringLiteral("helpSearchButton"));
    m_results = new QListWidget;
    m_results->setObjectName(QStringLiteral("helpResults"));
    m_browser = new QTextBrowser;
    m_browser->setObjectName(QStringLiteral("helpBrowser"));
    m_browser->setOpenExternalLinks(true);
    m_browser->setSearchPaths({folder});

    auto* searchPage = new QWidget;
    auto* searchLayout = new QVBoxLayout(searchPage);
    auto* searchLine = new QHBoxLayout;
    searchLine->addWidget(m_searchBox, 1);
    searchLine->addWidget(searchButton);
    searchLayout->addLayout(searchLine);
    searchLayout->addWidget(m_results, 1);
    auto* tabs = new QTabWidget;
    tabs->addTab(m_contents, QStringLiteral("目录"));
    tabs->addTab(searchPage, QStringLiteral("搜索"));
    auto* splitter = new QSplitter;
    splitter->addWidget(tabs);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);

    connect(m_contents, &QListWidget::currentRowChanged, this, &CHelpWindow::ShowPage);
    connect(m_results, &QListWidget::currentRowChanged, this, &CHelpWindow::ShowResult);
    const auto search = [this] { Search(m_searchBox->text()); };
    connect(m_searchBox, &QLineEdit::returnPressed, this, search);
    connect(searchButton, &QPushButton::clicked, this, search);
    connect(m_browser, &QTextBrowser::sourceChanged, this, &CHelpWindow::FollowSource);

    LoadPages(folder);
    if (m_pages.isEmpty())
        m_browser->setPlainText(QStringLiteral("没有找到帮助页：%1").arg(QDir::toNativeSeparators(folder)));
    else
        m_contents->setCurrentRow(0);
    resize(820, 560);
}

void CHelpWindow::LoadPages(const QString& folder) {
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcTools) << "cannot read the help page" << file.fileName() << file.errorString();
            continue;
        }
        QTextDocument document;
        document.setHtml(QString::fromUtf8(file.readAll()));
        Page page{file.fileName(), document.metaInformation(QTextDocument::DocumentTitle), document.toPlainText()};
        if (page.title.isEmpty())
            page.title = name;
        m_contents->addItem(page.title);
        m_pages.append(page);
    }
}

void CHelpWindow::ShowPage(int index) {
    if (index < 0 || index >= m_pages.size())
        return;
    if (m_contents->currentRow() != index)
        m_contents->setCurrentRow(index);
    const QUrl source = QUrl::fromLocalFile(m_pages[index].path);
    if (m_browser->source() != source)
        m_browser->setSource(source);
}

void CHelpWindow::Search(const QString& words) {
    const QString wanted = words.simplified();
    m_wanted = wanted;
    m_results->clear();
    if (wanted.isEmpty())
        return;
    for (qsizetype i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i].text.contains(wanted, Qt::CaseInsensitive)) {
            auto* item = new QListWidgetItem(m_pages[i].title, m_results);
            item->setData(Qt::UserRole, int(i));
        }
    }
    if (m_results->count() == 0)
        new QListWidgetItem(QStringLiteral("没有找到“%1”").arg(wanted), m_results);
    m_results->setCurrentRow(0);
}

void CHelpWindow::ShowResult(int row) {
    const QListWidgetItem* item = m_results->item(row);
    if (!item || !item->data(Qt::UserRole).isValid())
        return;
    ShowPage(item->data(Qt::UserRole).toInt());
    // Marks the first place the words stand on the page.
    m_browser->moveCursor(QTextCursor::Start);
    m_browser->find(m_wanted);
}

void CHelpWindow::FollowSource(const QUrl& source) {
    // A link to another page keeps the contents on that page.
    for (qsizetype i = 0; i < m_pages.size(); ++i) {
        if (QUrl::fromLocalFile(m_pages[i].path).matches(source, QUrl::RemoveFragment)) {
            const QSignalBlocker blocker(m_contents);
            m_contents->setCurrentRow(int(i));
        }
    }
}

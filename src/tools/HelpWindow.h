// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QTextBrowser;

// The help pages (HTML files of one folder, in the order of their file names) in a window with
// their contents, a search over their text and a browser that follows their links.
class CHelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit CHelpWindow(const QString& folder, QWidget* parent = nullptr);

    int PageCount() const { return int(m_pages.size()); }
    QString PageTitle(int index) const { return m_pages.value(index).title; }
    void ShowPage(int index);
    // Lists the pages whose text holds the words, ignoring case; shows the first of them.
    void Search(const QString& words);

    QListWidget* Contents() const { return m_contents; }
    QLineEdit* SearchBox() const { return m_searchBox; }
    QListWidget* Results() const { return m_results; }
    QTextBrowser* Browser() const { return m_browser; }

private:
    struct Page {
        QString path;
        QString title;
        QString text;
    };
    void LoadPages(const QString& folder);
    void ShowResult(int row);
    void FollowSource(const QUrl& source);

    QList<Page> m_pages;
    QString m_wanted;
    QListWidget* m_contents = nullptr;
    QLineEdit* m_searchBox = nullptr;
    QListWidget* m_results = nullptr;
    QTextBrowser* m_browser = nullptr;
};

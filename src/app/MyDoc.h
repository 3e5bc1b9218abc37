// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// The program's one document. It holds no data; nothing is loaded or saved through it.
class CMyDoc : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }
    bool OnNewDocument() { return true; }

private:
    bool m_modified = false;
};

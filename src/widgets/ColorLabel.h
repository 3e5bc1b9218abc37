// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

// A static text with its own text colour that reports left clicks (the mailbox name labels;
// the lamps use it for their pictures).
class CColorLabel : public QLabel {
    Q_OBJECT
public:
    explicit CColorLabel(QWidget* parent = nullptr);

    // Makes the colour the text colour and redraws at once; returns the label for chaining.
    CColorLabel& SetLabelColor(const QColor& colour);
    QColor LabelColor() const { return m_colour; }

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QColor m_colour;
};

// 0x00BBGGRR colour references, as the files keep them, to and from QColor.
QColor FromColorRef(quint32 ref);
quint32 ToColorRef(const QColor& colour);

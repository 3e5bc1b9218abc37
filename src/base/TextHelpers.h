// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Every run of 6 or more bytes from '0'-'9', '-' and '_' becomes as many '*'; shorter runs and
// all other bytes stay. A run that ends the text follows the same rule.
QByteArray MaskPhoneNumbers(QByteArrayView text);

// The status bar's clock: 2004年03月05日 星期五 08:05:09.
QString ClockText(const QDateTime& time);

// The decimal number left-padded with '0' to at least the given width ("%0*d").
QByteArray PaddedNumber(qint64 value, int width);

// The bytes right-padded with spaces to at least the given width; a longer text stays whole.
QByteArray PaddedRight(QByteArrayView text, int width);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Small helpers shared by several tests.
namespace TestSupport {

// The bytes of a file, or an empty array when it cannot be read.
QByteArray ReadFile(const QString& path);
bool WriteFile(const QString& path, const QByteArray& bytes);

// "0a 0d ff" -> bytes; spaces are ignored.
QByteArray Hex(const char* spaced);

// A message of data.dat (stored bytes) whose 14 time digits are as given, real date or not.
QByteArray StoredRecord(int mailbox, const char* timeDigits);

// A mono 16-bit 8 kHz WAV file of silence, frames long.
QByteArray Wave(int frames);

} // namespace TestSupport

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// The standard colour, font and file-open dialogs, behind a seam that tests can answer.
namespace Pickers {

std::optional<QColor> Color(QWidget* owner, const QColor& initial);

std::optional<QFont> Font(QWidget* owner, const QFont& initial);

// An existing file chosen by the user; the filter as QFileDialog takes it ("名称 (*.wav);;…").
std::optional<QString> OpenFile(QWidget* owner, const QString& filter, const QString& defaultSuffix);
// The name of a file to write, proposed as fileName; the suffix is added when none is typed.
std::optional<QString> SaveFile(QWidget* owner, const QString& caption, const QString& fileName, const QString& filter,
                                const QString& defaultSuffix);

// Tests: answer the next dialogs without showing them (nullopt = Cancel).
void SetColorAnswerForTesting(std::function<std::optional<QColor>()> answer);
void SetFontAnswerForTesting(std::function<std::optional<QFont>()> answer);
void SetOpenFileAnswerForTesting(std::function<std::optional<QString>()> answer);
void SetSaveFileAnswerForTesting(std::function<std::optional<QString>()> answer);

} // namespace Pickers

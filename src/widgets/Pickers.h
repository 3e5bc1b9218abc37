#pragma once

#include <QColor>
#include <QFont>
#include <functional>
#include <optional>

class QWidget;

// The standard colour and font dialogs, behind a seam that tests can answer.
namespace Pickers {

std::optional<QColor> Color(QWidget* owner, const QColor& initial);

std::optional<QFont> Font(QWidget* owner, const QFont& initial);

// Tests: answer the next dialogs without showing them (nullopt = Cancel).
void SetColorAnswerForTesting(std::function<std::optional<QColor>()> answer);
void SetFontAnswerForTesting(std::function<std::optional<QFont>()> answer);

} // namespace Pickers

// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/Pickers.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>

namespace Pickers {
namespace {
// Each answer is a function-local static that stays empty until a test sets it; an empty answer
// means the real dialog is shown.
std::function<std::optional<QColor>()>& ColorAnswer() {
    static std::function<std::optional<QColor>()> answer;
    return answer;
}
std::function<std::optional<QFont>()>& FontAnswer() {
    static std::function<std::optional<QFont>()> answer;
    return answer;
}
std::function<std::optional<QString>()>& OpenFileAnswer() {
    static std::function<std::optional<QString>()> answer;
    return answer;
}
std::function<std::optional<QString>()>& SaveFileAnswer() {
    static std::function<std::optional<QString>()> answer;
    return answer;
}

// Shared by OpenFile and SaveFile: runs the dialog modally and returns the first selected path, or
// nullopt on Cancel or when nothing is selected.
std::optional<QString> RunFileDialog(QFileDialog& dialog, const QString& defaultSuffix) {
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
} // namespace

std::optional<QColor> Color(QWidget* owner, const QColor& initial) {
    // A set answer is returned as it is, nullopt included, and no dialog is shown.
    if (ColorAnswer())
        return ColorAnswer()();
    const QColor colour = QColorDialog::getColor(initial, owner);
    // QColorDialog::getColor returns an invalid colour on Cancel, which becomes nullopt here.
    return colour.isValid() ? std::optional<QColor>(colour) : std::nullopt;
}

std::optional<QFont> Font(QWidget* owner, const QFont& initial) {
    if (FontAnswer())
        return FontAnswer()();
    // getFont reports Cancel through ok rather than through the font, so ok decides the result.
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, owner);
    return ok ? std::optional<QFont>(font) : std::nullopt;
}

std::optional<QString> OpenFile(QWidget* owner, const QString& filter, const QString& defaultSuffix) {
    if (OpenFileAnswer())
        return OpenFileAnswer()();
    QFileDialog dialog(owner, QString(), QString(), filter);
    // ExistingFile lets the dialog accept only a file that already exists.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    return RunFileDialog(dialog, defaultSuffix);
}

std::optional<QString> SaveFile(QWidget* owner, const QString& caption, const QString& fileName, const QString& filter,
                                const QString& defaultSuffix) {
    if (SaveFileAnswer())
        return SaveFileAnswer()();
    QFileDialog dialog(owner, caption, fileName, filter);
    // AnyFile accepts names of files that do not exist yet; QFileDialog appends the default suffix
    // when the typed name has none.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    return RunFileDialog(dialog, defaultSuffix);
}

// Moving the function in replaces any earlier answer; passing an empty function brings back the
// real dialog.
void SetColorAnswerForTesting(std::function<std::optional<QColor>()> answer) {
    ColorAnswer() = std::move(answer);
}
void SetFontAnswerForTesting(std::function<std::optional<QFont>()> answer) {
    FontAnswer() = std::move(answer);
}
void SetOpenFileAnswerForTesting(std::function<std::optional<QString>()> answer) {
    OpenFileAnswer() = std::move(answer);
}
void SetSaveFileAnswerForTesting(std::function<std::optional<QString>()> answer) {
    SaveFileAnswer() = std::move(answer);
}

} // namespace Pickers

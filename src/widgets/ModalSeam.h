// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <functional>

// Runs a dialog modally. Tests set a driver that is called instead of the modal loop: it looks at
// the dialog, works its controls and returns the result the dialog ends with.
namespace ModalSeam {

using Driver = std::function<int(QDialog&)>;

int Exec(QDialog& dialog);
void SetDriverForTesting(Driver driver);

} // namespace ModalSeam

// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ModalSeam.h"

namespace ModalSeam {
namespace {
// A function-local static, so the driver starts empty and is built on first use, whatever the
// order of static initialisation.
Driver& CurrentDriver() {
    static Driver driver;
    return driver;
}
} // namespace

int Exec(QDialog& dialog) {
    // A set driver stands in for the modal loop; its return is stored as the dialog's result and
    // the dialog is hidden, as after exec().
    if (const Driver& driver = CurrentDriver()) {
        const int result = driver(dialog);
        dialog.setResult(result);
        dialog.hide();
        return result;
    }
    return dialog.exec();
}

void SetDriverForTesting(Driver driver) {
    CurrentDriver() = std::move(driver);
}

} // namespace ModalSeam

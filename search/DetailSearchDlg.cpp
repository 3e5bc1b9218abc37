/*
 * Sets up the detail-search dialog: its object name, title, dialog font and tiled background.
 */
#include "DetailSearchDlg.h"

#include "widgets/DialogUnits.h"

CDetailSearchDlg::CDetailSearchDlg(QWidget* parent) : CTileBkDialog(parent) {
    setObjectName(QStringLiteral("detailSearch"));
    setWindowTitle(QStringLiteral("Pelorin软件3.1－[详细搜索]"));
    setFont(DialogFont());
    SetupBackground(kBitmapId);
}

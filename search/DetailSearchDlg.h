#pragma once

#include "widgets/TileBkDialog.h"

// The detail-search window: conditions over the whole store, the messages found as a sortable
// table, their export, and statistics. It only reads the store and follows it while it changes.
class CDetailSearchDlg : public CTileBkDialog {
    Q_OBJECT
public:
    static constexpr int kBitmapId = 148;

    explicit CDetailSearchDlg(QWidget* parent = nullptr);
};

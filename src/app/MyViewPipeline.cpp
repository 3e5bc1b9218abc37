// The view's side of the message pipeline: records in, the store, the panes and the panel.
#include "app/MyView.h"

#include "app/CommandRouter.h"

void CMyView::BindPipelineCommands(CommandRouter&) {}

void CMyView::LoadAttentionWords() {}

void CMyView::PurgeOldMessages() {}

void CMyView::ReloadToday() {}

void CMyView::ProcessRecord(const QByteArray&) {}

void CMyView::RestoreIndicators() {}

void CMyView::OnLampClicked(int) {}

void CMyView::OnLabelClicked(int) {}

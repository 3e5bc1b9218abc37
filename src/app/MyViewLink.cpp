// The view's side of the receiver link: opening and closing the port, reading what arrived and
// handing complete records on, and the receiver commands.
#include "app/MyView.h"

#include "app/CommandRouter.h"

void CMyView::BindLinkCommands(CommandRouter&) {}

void CMyView::OpenLink() {}

void CMyView::CloseLink() {}

bool CMyView::IsLinkOpen() const {
    return false;
}

void CMyView::OnCommRxChar() {}

void CMyView::ResetReceiveBuffer() {}

void CMyView::OnStoragePollTick() {}

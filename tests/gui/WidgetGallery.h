// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <memory>

class CEnterEdit;
class CHoverButton;
class CResizableBar;
class CTileBkDialog;
class QLineEdit;
class QMainWindow;

// Every widget of src/widgets in each of its states, for the window tests and for screenshots.
// The pictures come from the program's resources; while one is missing, a painted stand-in of
// the same size takes its place so that every state can still be seen.
class WidgetGallery {
public:
    WidgetGallery();
    ~WidgetGallery();

    // A picture by id, or its stand-in.
    static QIcon SampleIcon(int id);
    static QPixmap SampleTile(int id);

    // A frame with the query bar docked at its bottom.
    QMainWindow* Frame() const { return m_frame; }
    CResizableBar* Bar() const { return m_bar; }
    CTileBkDialog* QueryBar() const { return m_queryBar; }
    // A caption-less dialog with a button in every state and every kind of static control.
    CTileBkDialog* Dialog() const { return m_dialog; }

    // Buttons by state: "normal", "hover", "pressed", "disabled", "default", "raised", "textOnly",
    // "iconOnly", "ok", "cancel", "corner".
    CHoverButton* Button(const QString& state) const { return m_buttons.value(state); }
    QLineEdit* ReadOnlyEdit() const { return m_readOnlyEdit; }
    CEnterEdit* EnterEdit() const { return m_enterEdit; }

    // Puts the buttons into their named states (pressed, disabled, default ...).
    void ApplyStates();

private:
    QMainWindow* m_frame = nullptr;
    CResizableBar* m_bar = nullptr;
    CTileBkDialog* m_queryBar = nullptr;
    CTileBkDialog* m_dialog = nullptr;
    QMap<QString, CHoverButton*> m_buttons;
    QLineEdit* m_readOnlyEdit = nullptr;
    CEnterEdit* m_enterEdit = nullptr;
};

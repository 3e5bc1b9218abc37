#pragma once

#include <QString>

class QWidget;

// The text of the label standing left of a control in its grid layout.
QString LabelOf(QWidget* control);

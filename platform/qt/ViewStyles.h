#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

#include "platform/ViewStyle.h"

namespace tervala::qt {

// The screen's semantic styles in the desktop's own faces and colours: sizes follow the
// desktop's body font, colours its palette.
QFont fontFor(const TextStyle& style, const QFont& body);
QColor colorFor(ViewColor color, const QPalette& palette);

}  // namespace tervala::qt

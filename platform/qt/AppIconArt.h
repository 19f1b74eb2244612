#pragma once

#include <QImage>

namespace tervala::qt {

// The program's own icon, drawn at any size: a blue rounded square with 가 turning into A.
QImage appIconImage(int side);

}  // namespace tervala::qt

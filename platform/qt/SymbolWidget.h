#pragma once

#include <QWidget>

#include "platform/ViewNode.h"

namespace tervala::qt {

// A symbol of the screen drawn in its style's colour and size. "….fill" symbols are a filled
// circle with the mark cut out; an unknown name leaves its place empty.
class SymbolWidget final : public QWidget {
public:
    explicit SymbolWidget(const Symbol& symbol);
    void setSymbol(const Symbol& symbol);
    const std::string& name() const { return symbol_.name; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Symbol symbol_;
};

}  // namespace tervala::qt

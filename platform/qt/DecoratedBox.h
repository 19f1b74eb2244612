#pragma once

#include <QWidget>

#include "platform/ViewDecoration.h"

namespace tervala::qt {

// What surrounds a node's content: its padding, a fixed frame, and a filled or outlined shape
// drawn behind it.
class DecoratedBox final : public QWidget {
public:
    DecoratedBox(const ViewDecoration& decoration, QWidget* content);

    QWidget* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ViewDecoration decoration_;
    QWidget* content_;
};

}  // namespace tervala::qt

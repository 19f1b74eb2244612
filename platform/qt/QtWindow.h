#pragma once

#include <functional>
#include <memory>

#include <QScrollArea>
#include <QWidget>

#include "platform/Windows.h"
#include "platform/qt/ViewRenderer.h"

namespace tervala::qt {

// A top-level window of the program showing a view tree. It takes the size its content asks
// for, and scrolls it where the screen is less tall than that; closing it hides it and tells
// the owner, and it stays to be shown again.
class QtWindow final : public QWidget, public Window {
public:
    QtWindow();

    void setContent(ViewNode content) override;
    void setTitle(const std::string& title) override;
    void setStyle(WindowStyle style) override;
    void setWillClose(std::function<void()> willClose) override {
        willClose_ = std::move(willClose);
    }
    void center() override;
    void makeKeyAndOrderFront() override;
    void orderFrontRegardless() override;
    bool isVisible() const override { return QWidget::isVisible(); }
    Responder* firstResponder() override;

    ViewRenderer& renderer() { return renderer_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitToContent();

    QScrollArea* scroll_;
    QWidget* content_;
    ViewRenderer renderer_;
    std::function<void()> willClose_;
};

}  // namespace tervala::qt

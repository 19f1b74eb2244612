#pragma once

#include <memory>
#include <mutex>

#include "platform/ToastPanel.h"
#include "platform/qt/ToastFade.h"
#include "platform/qt/ToastWindow.h"
#include "platform/wayland/WaylandConnection.h"

struct wl_buffer;
struct wl_compositor;
struct wl_shm;
struct wl_surface;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;

namespace tervala::wayland {

// The toast as a layer-shell overlay (sway, KWin): a surface above every window that takes no
// keyboard and lets every click through, so the field keeps the focus. A Wayland client cannot
// know where the caret or the mouse is on the screen, so the toast stands at the bottom centre
// of the output whatever origin it is given. It is drawn by the toast's Qt window, never shown
// itself, into shared memory.
class LayerShellToastPanel final : public ToastPanel {
public:
    // Absent when the compositor offers no layer shell.
    static std::unique_ptr<LayerShellToastPanel> open(
        std::unique_ptr<WaylandConnection> connection);
    ~LayerShellToastPanel() override;
    LayerShellToastPanel(const LayerShellToastPanel&) = delete;
    LayerShellToastPanel& operator=(const LayerShellToastPanel&) = delete;

    void make(const ToastPanelStyle& style) override;
    void setText(const std::string& text) override;
    Size labelFittingSize() const override;
    void setContentSize(Size size) override;
    void setFrameOrigin(Point /*origin*/) override {}
    void setAlphaValue(double alpha) override;
    double alphaValue() const override { return alpha_; }
    void orderFrontRegardless() override;
    void orderOut() override;
    bool isVisible() const override;
    void animateAlpha(double alpha, Duration duration, std::function<void()> completion) override;

    // Events of the compositor, on the connection's thread.
    void configured(std::uint32_t serial);
    void closed();

private:
    explicit LayerShellToastPanel(std::unique_ptr<WaylandConnection> connection)
        : connection_(std::move(connection)) {}
    void applyAlpha(double alpha);
    // Draws the toast as it is now into a new buffer, shown once the surface is configured.
    void draw();
    // Shows the buffer; the lock is held.
    void attach(wl_buffer* buffer);
    void destroySurface();

    std::unique_ptr<WaylandConnection> connection_;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    zwlr_layer_shell_v1* shell_ = nullptr;
    std::unique_ptr<qt::ToastWindow> window_;
    qt::ToastFade fade_{[this](double alpha) { applyAlpha(alpha); }};
    double alpha_ = 1;

    mutable std::mutex lock_;
    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layer_ = nullptr;
    bool configured_ = false;
    // Drawn before the surface was configured, to be shown when it is.
    wl_buffer* pending_ = nullptr;
};

}  // namespace tervala::wayland

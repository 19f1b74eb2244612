#include "platform/wayland/LayerShellToastPanel.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wlr-layer-shell-unstable-v1-client-protocol.h>

#include <QImage>
#include <QPainter>

#include <cmath>

namespace tervala::wayland {

namespace {

// Above the bottom edge, where panels and bars leave room.
constexpr int bottomMargin = 64;
constexpr const char* layerNamespace = "tervala-toast";

LayerShellToastPanel& self(void* data) {
    return *static_cast<LayerShellToastPanel*>(data);
}

void configure(void* data, zwlr_layer_surface_v1* /*layer*/, std::uint32_t serial,
               std::uint32_t /*width*/, std::uint32_t /*height*/) {
    self(data).configured(serial);
}

void layerClosed(void* data, zwlr_layer_surface_v1* /*layer*/) {
    self(data).closed();
}

constexpr zwlr_layer_surface_v1_listener layerListener{.configure = configure,
                                                       .closed = layerClosed};

// A buffer is the compositor's until it lets it go; it is not drawn twice.
void released(void* /*data*/, wl_buffer* buffer) {
    wl_buffer_destroy(buffer);
}

constexpr wl_buffer_listener bufferListener{.release = released};

}  // namespace

std::unique_ptr<LayerShellToastPanel> LayerShellToastPanel::open(
    std::unique_ptr<WaylandConnection> connection) {
    if (!connection) {
        return nullptr;
    }
    std::unique_ptr<LayerShellToastPanel> panel(new LayerShellToastPanel(std::move(connection)));
    WaylandConnection& wayland = *panel->connection_;
    panel->compositor_ = static_cast<wl_compositor*>(wayland.bind(wl_compositor_interface, 4));
    panel->shm_ = static_cast<wl_shm*>(wayland.bind(wl_shm_interface, 1));
    panel->shell_ =
        static_cast<zwlr_layer_shell_v1*>(wayland.bind(zwlr_layer_shell_v1_interface, 3));
    if (panel->compositor_ == nullptr || panel->shm_ == nullptr || panel->shell_ == nullptr) {
        return nullptr;
    }
    wayland.startDispatching();
    return panel;
}

LayerShellToastPanel::~LayerShellToastPanel() {
    connection_->stopDispatching();
    destroySurface();
    if (shell_ != nullptr) {
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(shell_));
    }
    if (shm_ != nullptr) {
        wl_shm_destroy(shm_);
    }
    if (compositor_ != nullptr) {
        wl_compositor_destroy(compositor_);
    }
}

void LayerShellToastPanel::make(const ToastPanelStyle& style) {
    window_ = std::make_unique<qt::ToastWindow>(style.cornerRadius, style.fontSize);
    setContentSize(style.contentSize);
}

void LayerShellToastPanel::setText(const std::string& text) {
    window_->setText(QString::fromStdString(text));
    draw();
}

Size LayerShellToastPanel::labelFittingSize() const {
    const QSizeF size = window_->textSize();
    return {std::ceil(size.width()), std::ceil(size.height())};
}

void LayerShellToastPanel::setContentSize(Size size) {
    window_->resize(static_cast<int>(std::lround(size.width)),
                    static_cast<int>(std::lround(size.height)));
    std::lock_guard lock(lock_);
    if (layer_ != nullptr) {
        zwlr_layer_surface_v1_set_size(layer_, static_cast<std::uint32_t>(window_->width()),
                                       static_cast<std::uint32_t>(window_->height()));
    }
}

void LayerShellToastPanel::setAlphaValue(double alpha) {
    fade_.stop();
    applyAlpha(alpha);
}

void LayerShellToastPanel::animateAlpha(double alpha, Duration duration,
                                        std::function<void()> completion) {
    fade_.animate(alpha_, alpha, duration, std::move(completion));
}

void LayerShellToastPanel::applyAlpha(double alpha) {
    alpha_ = alpha;
    draw();
}

void LayerShellToastPanel::orderFrontRegardless() {
    {
        std::lock_guard lock(lock_);
        if (surface_ != nullptr) {
            return;
        }
        surface_ = wl_compositor_create_surface(compositor_);
        // An empty input region: every click goes to what lies below.
        wl_region* nothing = wl_compositor_create_region(compositor_);
        wl_surface_set_input_region(surface_, nothing);
        wl_region_destroy(nothing);
        layer_ = zwlr_layer_shell_v1_get_layer_surface(
            shell_, surface_, nullptr, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, layerNamespace);
        zwlr_layer_surface_v1_add_listener(layer_, &layerListener, this);
        zwlr_layer_surface_v1_set_size(layer_, static_cast<std::uint32_t>(window_->width()),
                                       static_cast<std::uint32_t>(window_->height()));
        zwlr_layer_surface_v1_set_anchor(layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM);
        zwlr_layer_surface_v1_set_margin(layer_, 0, 0, bottomMargin, 0);
        // No keyboard: the field keeps the focus.
        zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, 0);
        wl_surface_commit(surface_);
    }
    draw();
}

void LayerShellToastPanel::orderOut() {
    std::lock_guard lock(lock_);
    destroySurface();
    connection_->flush();
}

bool LayerShellToastPanel::isVisible() const {
    std::lock_guard lock(lock_);
    return surface_ != nullptr;
}

void LayerShellToastPanel::destroySurface() {
    if (pending_ != nullptr) {
        wl_buffer_destroy(pending_);
        pending_ = nullptr;
    }
    if (layer_ != nullptr) {
        zwlr_layer_surface_v1_destroy(layer_);
        layer_ = nullptr;
    }
    if (surface_ != nullptr) {
        wl_surface_destroy(surface_);
        surface_ = nullptr;
    }
    configured_ = false;
}

void LayerShellToastPanel::draw() {
    const int width = window_ ? window_->width() : 0;
    const int height = window_ ? window_->height() : 0;
    {
        std::lock_guard lock(lock_);
        if (surface_ == nullptr || width <= 0 || height <= 0) {
            return;
        }
    }
    const int stride = width * 4;
    const auto size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    const int fd = memfd_create("tervala-toast", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return;
    }
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return;
    }
    {
        // Qt's premultiplied ARGB is the compositor's ARGB8888 on a little-endian machine.
        QImage image(static_cast<uchar*>(pixels), width, height, stride,
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setOpacity(alpha_);
        window_->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    munmap(pixels, size);
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(size));
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(buffer, &bufferListener, nullptr);
    std::lock_guard lock(lock_);
    if (surface_ == nullptr) {
        wl_buffer_destroy(buffer);
    } else if (configured_) {
        attach(buffer);
    } else {
        if (pending_ != nullptr) {
            wl_buffer_destroy(pending_);
        }
        pending_ = buffer;
    }
    connection_->flush();
}

void LayerShellToastPanel::attach(wl_buffer* buffer) {
    wl_surface_attach(surface_, buffer, 0, 0);
    wl_surface_damage_buffer(surface_, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(surface_);
}

void LayerShellToastPanel::configured(std::uint32_t serial) {
    std::lock_guard lock(lock_);
    if (layer_ == nullptr) {
        return;
    }
    zwlr_layer_surface_v1_ack_configure(layer_, serial);
    configured_ = true;
    if (pending_ != nullptr) {
        attach(pending_);
        pending_ = nullptr;
    } else {
        wl_surface_commit(surface_);
    }
}

void LayerShellToastPanel::closed() {
    std::lock_guard lock(lock_);
    destroySurface();
}

}  // namespace tervala::wayland

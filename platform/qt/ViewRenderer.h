#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include <QWidget>

#include "platform/ViewNode.h"
#include "platform/qt/QtTextView.h"

class QBoxLayout;
class QLayout;

namespace tervala::qt {

// Renders a view tree to Qt widgets inside a host. A later tree updates the widgets in place
// wherever its shape is the same, so the focused control, an open pop-up and the editors'
// text, selection and undo survive; a part whose shape changed is built anew, and the nth
// editor of the tree is always the same text view.
class ViewRenderer {
public:
    explicit ViewRenderer(QWidget& host);
    ViewRenderer(const ViewRenderer&) = delete;
    ViewRenderer& operator=(const ViewRenderer&) = delete;
    ~ViewRenderer();

    void render(const ViewNode& root);

    // The nth editor of the tree, or null.
    QtTextView* editor(std::size_t index) const;
    std::size_t editorCount() const { return editors_.size(); }

private:
    // What a control calls; replaced in place when a new tree brings new closures.
    struct Bindings {
        std::function<void()> action;
        std::function<void(const std::string&)> pick;
        std::function<void(bool)> toggle;
        std::vector<std::string> tags;
        std::vector<PickerItem> items;
    };
    struct Rendered {
        std::size_t kind = 0;
        ViewDecoration decoration;
        QWidget* outer = nullptr;    // what sits in the parent's layout
        QWidget* content = nullptr;  // the node's own widget
        std::shared_ptr<Bindings> bindings;
        std::vector<Rendered> children;
        Stack::Axis axis = Stack::Axis::vertical;
        Button::Kind buttonKind = Button::Kind::standard;
    };

    Rendered build(const ViewNode& node, Stack::Axis parentAxis);
    QWidget* buildContent(const ViewNode& node, Rendered& rendered, Stack::Axis parentAxis);
    QWidget* buildStack(const Stack& stack, Rendered& rendered);
    void update(Rendered& rendered, const ViewNode& node, Stack::Axis parentAxis);
    void updateContent(Rendered& rendered, const ViewNode& node);
    static bool sameShape(const Rendered& rendered, const ViewNode& node);
    // Builds node in place of old, in old's place in layout.
    void replace(Rendered& old, const ViewNode& node, Stack::Axis parentAxis);

    void retire(QWidget* part);
    QtTextView& nextEditor();
    // Takes the pool's editors out of a part that is about to go.
    void releaseEditors(const QWidget& part);

    QWidget& host_;
    QBoxLayout* hostLayout_;
    std::optional<Rendered> root_;
    std::vector<std::unique_ptr<QtTextView>> editors_;
    std::size_t nextEditor_ = 0;
};

}  // namespace tervala::qt

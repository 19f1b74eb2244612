#include "platform/qt/ViewRenderer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "platform/qt/AppIconArt.h"
#include "platform/qt/DecoratedBox.h"
#include "platform/qt/SymbolWidget.h"
#include "platform/qt/ViewStyles.h"

namespace tervala::qt {

namespace {

template <class T>
const T* as(const ViewNode& node) {
    return std::get_if<T>(&node.kind);
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

void styleLabel(QLabel& label, const Text& text, Alignment alignment) {
    label.setText(qs(text.string));
    label.setFont(fontFor(text.style, QApplication::font()));
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colorFor(text.style.color, QApplication::palette()));
    label.setPalette(palette);
    label.setAlignment(alignment == Alignment::center ? Qt::AlignCenter
                                                      : Qt::AlignLeft | Qt::AlignVCenter);
}

void styleButton(QPushButton& widget, const Button& button) {
    widget.setText(qs(button.title));
    widget.setEnabled(button.enabled);
    widget.setObjectName(qs("button:" + button.title));
}

void fillPicker(QComboBox& box, const Picker& picker, std::vector<std::string>& tags) {
    const QSignalBlocker quiet(&box);
    box.clear();
    tags.clear();
    auto* model = qobject_cast<QStandardItemModel*>(box.model());
    for (const PickerItem& item : picker.items) {
        if (item.separator) {
            box.insertSeparator(box.count());
        } else {
            box.addItem(qs(item.title));
            if (!item.enabled && model) {
                model->item(box.count() - 1)->setEnabled(false);
            }
        }
        tags.push_back(item.tag);
    }
}

void selectTag(QComboBox& box, const Picker& picker) {
    const QSignalBlocker quiet(&box);
    for (std::size_t index = 0; index < picker.items.size(); ++index) {
        const PickerItem& item = picker.items[index];
        if (!item.separator && item.tag == picker.selection) {
            box.setCurrentIndex(static_cast<int>(index));
        }
    }
}

bool sameItems(const std::vector<PickerItem>& a, const std::vector<PickerItem>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.title == y.title && x.tag == y.tag && x.enabled == y.enabled &&
               x.separator == y.separator;
    });
}

// Texts, stacks, dividers, spacers and boxes that fill take the room across their stack;
// other controls keep their own size at the stack's alignment.
bool stretchesAcross(const ViewNode& node) {
    return as<Text>(node) || as<Stack>(node) || as<Divider>(node) || as<Spacer>(node) ||
           as<TextEditor>(node) || node.decoration.fillsWidth;
}

Qt::Alignment placement(const Stack& stack, const ViewNode& child, std::size_t index) {
    switch (stack.axis) {
        case Stack::Axis::vertical:
            if (stretchesAcross(child)) {
                return {};
            }
            return stack.alignment == Alignment::center ? Qt::AlignHCenter : Qt::AlignLeft;
        case Stack::Axis::horizontal:
            if (as<Spacer>(child) || as<Divider>(child)) {
                return {};
            }
            return stack.alignment == Alignment::top || stack.alignment == Alignment::topLeading
                       ? Qt::AlignTop
                       : Qt::AlignVCenter;
        case Stack::Axis::overlay:
            // The lowest layer fills the stack; the others sit at its alignment.
            if (index == 0) {
                return {};
            }
            return stack.alignment == Alignment::center ? Qt::AlignCenter
                                                        : Qt::AlignTop | Qt::AlignLeft;
    }
    return {};
}

// In a row, plain texts and stacks take the room first, so that they wrap only when the row
// is full; a spacer beside them then has nothing left, as when it comes after their end.
int stretchIn(const Stack& stack, const ViewNode& child) {
    const bool plain = child.decoration == ViewDecoration{};
    return stack.axis == Stack::Axis::horizontal && plain && (as<Text>(child) || as<Stack>(child))
               ? 1
               : 0;
}

void addChild(QLayout& layout, QWidget* widget, int stretch, Qt::Alignment alignment) {
    if (auto* grid = qobject_cast<QGridLayout*>(&layout)) {
        grid->addWidget(widget, 0, 0, alignment);
        widget->raise();
    } else if (auto* box = qobject_cast<QBoxLayout*>(&layout)) {
        box->addWidget(widget, stretch, alignment);
    }
}

}  // namespace

ViewRenderer::ViewRenderer(QWidget& host) : host_(host), hostLayout_(new QVBoxLayout(&host)) {
    hostLayout_->setContentsMargins(0, 0, 0, 0);
    hostLayout_->setSizeConstraint(QLayout::SetFixedSize);
}

ViewRenderer::~ViewRenderer() {
    releaseEditors(host_);
}

void ViewRenderer::render(const ViewNode& root) {
    nextEditor_ = 0;
    if (root_ && sameShape(*root_, root)) {
        update(*root_, root, Stack::Axis::vertical);
    } else {
        Rendered fresh = build(root, Stack::Axis::vertical);
        if (root_) {
            retire(root_->outer);
        }
        hostLayout_->addWidget(fresh.outer);
        root_ = std::move(fresh);
    }
    // Editors the tree no longer has go out of sight but keep their text for its return.
    for (std::size_t index = nextEditor_; index < editors_.size(); ++index) {
        editors_[index]->setParent(nullptr);
    }
}

QtTextView* ViewRenderer::editor(std::size_t index) const {
    return index < editors_.size() ? editors_[index].get() : nullptr;
}

ViewRenderer::Rendered ViewRenderer::build(const ViewNode& node, Stack::Axis parentAxis) {
    Rendered rendered;
    rendered.kind = node.kind.index();
    rendered.decoration = node.decoration;
    rendered.bindings = std::make_shared<Bindings>();
    rendered.content = buildContent(node, rendered, parentAxis);
    rendered.outer = node.decoration == ViewDecoration{}
                         ? rendered.content
                         : new DecoratedBox(node.decoration, rendered.content);
    updateContent(rendered, node);
    return rendered;
}

QWidget* ViewRenderer::buildContent(const ViewNode& node, Rendered& rendered,
                                    Stack::Axis parentAxis) {
    const auto bindings = rendered.bindings;
    if (const auto* stack = as<Stack>(node)) {
        rendered.axis = stack->axis;
        return buildStack(*stack, rendered);
    }
    if (as<Text>(node)) {
        auto* label = new QLabel;
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        return label;
    }
    if (const auto* symbol = as<Symbol>(node)) {
        return new SymbolWidget(*symbol);
    }
    if (as<AppIcon>(node)) {
        auto* icon = new QLabel;
        icon->setObjectName(QStringLiteral("app icon"));
        const int side = node.decoration.width ? static_cast<int>(*node.decoration.width) : 44;
        QPixmap pixmap = QPixmap::fromImage(appIconImage(side * 2));
        pixmap.setDevicePixelRatio(2);
        icon->setPixmap(pixmap);
        icon->setAlignment(Qt::AlignCenter);
        return icon;
    }
    if (const auto* button = as<Button>(node)) {
        rendered.buttonKind = button->kind;
        auto* widget = new QPushButton;
        if (button->kind == Button::Kind::link) {
            widget->setFlat(true);
            widget->setCursor(Qt::PointingHandCursor);
            widget->setStyleSheet(QStringLiteral(
                "QPushButton { border: none; color: palette(link); text-decoration: underline; "
                "padding: 0; text-align: left; }"));
        }
        QObject::connect(widget, &QPushButton::clicked, widget, [bindings] {
            if (auto action = bindings->action) {
                action();
            }
        });
        return widget;
    }
    if (as<Picker>(node)) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new QLabel);
        auto* box = new QComboBox;
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        layout->addWidget(box);
        QObject::connect(box, &QComboBox::activated, box, [bindings](int index) {
            const auto position = static_cast<std::size_t>(index);
            if (auto pick = bindings->pick; pick && position < bindings->tags.size()) {
                pick(bindings->tags[position]);
            }
        });
        return row;
    }
    if (as<Toggle>(node)) {
        auto* box = new QCheckBox;
        QObject::connect(box, &QCheckBox::clicked, box, [bindings](bool on) {
            if (auto toggle = bindings->toggle) {
                toggle(on);
            }
        });
        return box;
    }
    if (as<TextEditor>(node)) {
        return &nextEditor();
    }
    if (as<ProgressIndicator>(node)) {
        auto* bar = new QProgressBar;
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedSize(48, 10);
        bar->setAccessibleName(QStringLiteral("progress"));
        return bar;
    }
    if (as<Divider>(node)) {
        auto* line = new QFrame;
        line->setFrameShape(parentAxis == Stack::Axis::horizontal ? QFrame::VLine : QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        return line;
    }
    auto* spacer = new QWidget;
    spacer->setObjectName(QStringLiteral("spacer"));
    spacer->setSizePolicy(
        parentAxis == Stack::Axis::horizontal ? QSizePolicy::Expanding : QSizePolicy::Minimum,
        parentAxis == Stack::Axis::horizontal ? QSizePolicy::Minimum : QSizePolicy::Expanding);
    return spacer;
}

QWidget* ViewRenderer::buildStack(const Stack& stack, Rendered& rendered) {
    auto* widget = new QWidget;
    QLayout* layout = nullptr;
    if (stack.axis == Stack::Axis::overlay) {
        layout = new QGridLayout(widget);
    } else {
        auto* box = new QBoxLayout(
            stack.axis == Stack::Axis::vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight,
            widget);
        box->setSpacing(static_cast<int>(std::lround(stack.spacing)));
        layout = box;
    }
    layout->setContentsMargins(0, 0, 0, 0);
    for (std::size_t index = 0; index < stack.children.size(); ++index) {
        const ViewNode& child = stack.children[index];
        Rendered part = build(child, stack.axis);
        addChild(*layout, part.outer, stretchIn(stack, child), placement(stack, child, index));
        rendered.children.push_back(std::move(part));
    }
    return widget;
}

bool ViewRenderer::sameShape(const Rendered& rendered, const ViewNode& node) {
    if (rendered.kind != node.kind.index() || rendered.decoration != node.decoration) {
        return false;
    }
    if (const auto* stack = as<Stack>(node)) {
        return stack->axis == rendered.axis && stack->children.size() == rendered.children.size();
    }
    if (const auto* button = as<Button>(node)) {
        return button->kind == rendered.buttonKind;
    }
    return true;
}

void ViewRenderer::update(Rendered& rendered, const ViewNode& node, Stack::Axis parentAxis) {
    if (!sameShape(rendered, node)) {
        replace(rendered, node, parentAxis);
        return;
    }
    if (const auto* stack = as<Stack>(node)) {
        for (std::size_t index = 0; index < stack->children.size(); ++index) {
            update(rendered.children[index], stack->children[index], stack->axis);
        }
        return;
    }
    if (as<TextEditor>(node)) {
        // Keeps the count of editors in step with a fresh build.
        nextEditor();
    }
    updateContent(rendered, node);
}

// Everything of a node that can change without changing its shape.
void ViewRenderer::updateContent(Rendered& rendered, const ViewNode& node) {
    Bindings& bindings = *rendered.bindings;
    QWidget* widget = rendered.content;
    if (const auto* text = as<Text>(node)) {
        const Alignment alignment = node.decoration.width ? Alignment::center : Alignment::leading;
        styleLabel(*static_cast<QLabel*>(widget), *text, alignment);
    } else if (const auto* symbol = as<Symbol>(node)) {
        static_cast<SymbolWidget*>(widget)->setSymbol(*symbol);
    } else if (const auto* button = as<Button>(node)) {
        styleButton(*static_cast<QPushButton*>(widget), *button);
        bindings.action = button->action;
    } else if (const auto* picker = as<Picker>(node)) {
        auto* label = widget->findChild<QLabel*>();
        auto* box = widget->findChild<QComboBox*>();
        label->setText(qs(picker->title));
        box->setObjectName(qs("picker:" + picker->title));
        if (!sameItems(picker->items, bindings.items)) {
            fillPicker(*box, *picker, bindings.tags);
            bindings.items = picker->items;
        }
        selectTag(*box, *picker);
        bindings.pick = picker->onChange;
    } else if (const auto* toggle = as<Toggle>(node)) {
        auto* box = static_cast<QCheckBox*>(widget);
        const QSignalBlocker quiet(box);
        box->setText(qs(toggle->title));
        box->setObjectName(qs("toggle:" + toggle->title));
        box->setChecked(toggle->isOn);
        bindings.toggle = toggle->onChange;
    } else if (const auto* editor = as<TextEditor>(node)) {
        auto* view = static_cast<QtTextView*>(widget);
        if (view->string() != editor->text) {
            view->setString(editor->text);
        }
        view->setPlaceholderText(qs(editor->placeholder));
        view->setFont(fontFor(editor->style, QApplication::font()));
        view->onChange = editor->onChange;
    }
}

void ViewRenderer::replace(Rendered& old, const ViewNode& node, Stack::Axis parentAxis) {
    QWidget* parent = old.outer->parentWidget();
    QLayout* layout = parent ? parent->layout() : nullptr;
    const QWidget* focused = QApplication::focusWidget();
    const QString focusedName =
        focused && old.outer->isAncestorOf(focused) ? focused->objectName() : QString();
    Rendered fresh = build(node, parentAxis);
    if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
        const int index = box->indexOf(old.outer);
        const Qt::Alignment alignment = box->itemAt(index)->alignment();
        box->insertWidget(index, fresh.outer, box->stretch(index), alignment);
    } else if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        const int index = grid->indexOf(old.outer);
        const Qt::Alignment alignment = grid->itemAt(index)->alignment();
        grid->addWidget(fresh.outer, 0, 0, alignment);
    }
    retire(old.outer);
    old = std::move(fresh);
    if (!focusedName.isEmpty()) {
        if (auto* again = old.outer->findChild<QWidget*>(focusedName)) {
            again->setFocus();
        } else if (old.outer->objectName() == focusedName) {
            old.outer->setFocus();
        }
    }
}

// The part leaves the window at once; it is deleted later, since it may be the sender of the
// signal that led here.
void ViewRenderer::retire(QWidget* part) {
    releaseEditors(*part);
    part->hide();
    part->setParent(nullptr);
    part->deleteLater();
}

QtTextView& ViewRenderer::nextEditor() {
    if (nextEditor_ == editors_.size()) {
        editors_.push_back(std::make_unique<QtTextView>());
        editors_.back()->setObjectName(QStringLiteral("editor:%1").arg(editors_.size() - 1));
    }
    return *editors_[nextEditor_++];
}

void ViewRenderer::releaseEditors(const QWidget& part) {
    for (const auto& view : editors_) {
        if (part.isAncestorOf(view.get())) {
            view->setParent(nullptr);
        }
    }
}

}  // namespace tervala::qt

#include "Tervala/settings/StepRow.h"

#include <utility>

namespace tervala {

ViewNode StepRow::body() const {
    const TextStyle markStyle{
        .font = TextFont::caption, .weight = FontWeight::bold, .color = ViewColor::white};
    ViewNode mark =
        done ? ViewNode(Symbol{"checkmark", markStyle}) : text(std::to_string(number), markStyle);
    std::vector<ViewNode> children{
        std::move(mark).frame(24, 24).background(
            {.kind = Shape::Kind::circle, .fill = done ? ViewColor::green : ViewColor::accent}),
        vstack(Alignment::leading, 3,
               {text(title, {.font = TextFont::headline}),
                text(detail, {.font = TextFont::callout, .color = ViewColor::secondary})}),
        Spacer{}};
    if (accessory) {
        children.push_back(*accessory);
    }
    return hstack(Alignment::top, 10, std::move(children));
}

}  // namespace tervala

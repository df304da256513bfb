/*
 * Sizes labels marked autoSizeToText to their text and finds the width a label's text may take
 * before it is elided. setLabelText measures that room from the label's current geometry, elides
 * into it and only then refits the label.
 */
#include "chrome/autosize.h"

#include "chrome/textelider.h"

#include <QLabel>
#include <QLayout>

#include <algorithm>

namespace {

bool sizesToText(const QLabel *label)
{
    return label->property("autoSizeToText").toBool();
}

// Widgets a layout tiles the parent with are its background (the picture strips of a box), not
// neighbours a text could run into.
bool inLayout(const QLayout *layout, const QWidget *widget)
{
    if (!layout)
        return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget || inLayout(item->layout(), widget))
            return true;
    }
    return false;
}

} // namespace

void fitLabelToText(QLabel *label)
{
    if (sizesToText(label))
        label->adjustSize();
}

void fitLabelsToText(QWidget *root)
{
    for (QLabel *label : root->findChildren<QLabel *>())
        fitLabelToText(label);
}

int labelTextRoom(const QLabel *label)
{
    const QMargins margins = label->contentsMargins();
    // The contents margins of both sides, plus QLabel's own margin, which applies on each side.
    const int spare = margins.left() + margins.right() + 2 * label->margin();
    if (!sizesToText(label))
        return std::max(0, label->width() - spare);
    const QWidget *parent = label->parentWidget();
    if (!parent)
        return QWIDGETSIZE_MAX;
    const QRect own = label->geometry();
    const int top = own.top();
    // A collapsed label still spans at least one line of its font, so the vertical band checked
    // for overlap is never empty.
    const int bottom = top + std::max(own.height(), label->fontMetrics().height());
    int right = parent->contentsRect().right() + 1;
    for (const QWidget *sibling : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QRect other = sibling->geometry();
        // Only visible siblings that start right of the label and overlap its vertical band can
        // stop it; with the label at x 10, a sibling at x 120 on the same row and no margins, the
        // room is 110.
        if (sibling == label || sibling->isHidden() || other.left() <= own.left() ||
            other.top() >= bottom || other.bottom() < top || inLayout(parent->layout(), sibling))
            continue;
        right = std::min(right, other.left());
    }
    return std::max(0, right - own.left() - spare);
}

void setLabelText(QLabel *label, const QString &text)
{
    const QString shown = TextElider::elided(text, label->fontMetrics(), labelTextRoom(label));
    label->setText(shown);
    label->setAccessibleName(shown == text ? QString() : text);
    fitLabelToText(label);
}

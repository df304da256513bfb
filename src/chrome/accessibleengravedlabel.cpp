/*
 * Accessibility factory and interface that report an EngravedLabel as static text.
 */
#include "chrome/accessibleengravedlabel.h"

#include "chrome/engravedlabel.h"

AccessibleEngravedLabel::AccessibleEngravedLabel(EngravedLabel *label)
    : QAccessibleWidget(label, QAccessible::StaticText)
{}

QString AccessibleEngravedLabel::text(QAccessible::Text t) const
{
    // An accessible name set on the widget wins; otherwise the label's own text becomes the name.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return static_cast<const EngravedLabel *>(widget())->text();
    return QAccessibleWidget::text(t);
}

QAccessibleInterface *AccessibleEngravedLabel::create(const QString &className, QObject *object)
{
    auto *label = qobject_cast<EngravedLabel *>(object);
    // Any other class gets null, so Qt goes on to the next installed factory.
    if (className != QLatin1String("EngravedLabel") || !label)
        return nullptr;
    return new AccessibleEngravedLabel(label);
}

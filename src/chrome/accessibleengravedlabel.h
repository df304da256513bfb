#pragma once

#include <QAccessibleWidget>

class EngravedLabel;

// What assistive technology learns of an engraved label: static text with the label's text as
// its name, as it would of a QLabel.
class AccessibleEngravedLabel : public QAccessibleWidget
{
public:
    explicit AccessibleEngravedLabel(EngravedLabel *label);

    QString text(QAccessible::Text t) const override;

    // For QAccessible::installFactory.
    static QAccessibleInterface *create(const QString &className, QObject *object);
};

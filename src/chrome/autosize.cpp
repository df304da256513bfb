#include "chrome/autosize.h"

#include <QLabel>

void fitLabelToText(QLabel *label)
{
    if (label->property("autoSizeToText").toBool())
        label->adjustSize();
}

void fitLabelsToText(QWidget *root)
{
    for (QLabel *label : root->findChildren<QLabel *>())
        fitLabelToText(label);
}

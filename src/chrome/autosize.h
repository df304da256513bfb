#pragma once

class QLabel;
class QWidget;

// Labels marked with the dynamic property autoSizeToText in a form take the size of their text,
// growing right and down from their top-left corner as the form designed them.
void fitLabelToText(QLabel *label);
// Every marked label under root.
void fitLabelsToText(QWidget *root);

#pragma once

class QLabel;
class QString;
class QWidget;

// Labels marked with the dynamic property autoSizeToText in a form take the size of their text,
// growing right and down from their top-left corner as the form designed them.
void fitLabelToText(QLabel *label);
// Every marked label under root.
void fitLabelsToText(QWidget *root);
// Sets a label's text, cut with an ellipsis where it would run out of its box: its own width,
// or for a marked label the room up to the next widget on its right (the pictures a layout
// tiles the parent with aside) or its parent's edge. A cut
// text stays whole for screen readers, as the label's accessible name.
void setLabelText(QLabel *label, const QString &text);
// The width a label's text may take.
int labelTextRoom(const QLabel *label);

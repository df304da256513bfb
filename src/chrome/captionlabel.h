#pragma once

#include <QFont>
#include <QLabel>
#include <QStaticText>

// A QLabel for one line of plain text that lays its text out once per change, not at every
// paint and size query: shaping Thai text costs many times what drawing its glyphs does. Rich
// text, word wrap, pictures, frames, margins, selectable text and right-to-left text are left
// to QLabel.
class CaptionLabel : public QLabel
{
    Q_OBJECT

public:
    explicit CaptionLabel(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool isPlainLine() const;
    const QStaticText &shaped() const;

    mutable QStaticText m_shaped;
    mutable QString m_shapedText;
    mutable QFont m_shapedFont;
    mutable bool m_hasShaped = false;
};

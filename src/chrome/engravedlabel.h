#pragma once

#include <QColor>
#include <QFont>
#include <QStaticText>
#include <QString>
#include <QWidget>

// One line of text pressed into the surface, lit from the top left: a highlight copy one pixel
// right and down, a shade copy one pixel left and up, the text on top. Transparent, and always
// as large as its text, growing right and down from its top-left corner. Screen readers read it
// as they read a QLabel.
class EngravedLabel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(QColor highlightColor READ highlightColor WRITE setHighlightColor)
    Q_PROPERTY(QColor shadeColor READ shadeColor WRITE setShadeColor)

public:
    explicit EngravedLabel(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    QColor highlightColor() const { return m_highlightColor; }
    void setHighlightColor(const QColor &color);
    QColor shadeColor() const { return m_shadeColor; }
    void setShadeColor(const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void sizeToText();
    void setColor(QColor &member, const QColor &color);
    const QStaticText &shaped() const;

    QString m_text;
    QColor m_textColor = Qt::black;
    QColor m_highlightColor = Qt::white;
    QColor m_shadeColor = Qt::gray;
    mutable QStaticText m_shaped;
    mutable QFont m_shapedFont;
    mutable bool m_hasShaped = false;
};

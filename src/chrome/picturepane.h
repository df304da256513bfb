#pragma once

#include <QPixmap>
#include <QWidget>

#include <optional>

// A skin picture at its natural size, or tiled over the whole pane.
class PicturePane : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QPixmap picture READ picture WRITE setPicture)
    Q_PROPERTY(bool tiled READ isTiled WRITE setTiled)
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)

public:
    explicit PicturePane(QWidget *parent = nullptr);

    QPixmap picture() const { return m_picture; }
    void setPicture(const QPixmap &picture);
    bool isTiled() const { return m_tiled; }
    void setTiled(bool tiled);
    // On: the pane takes its picture's size. Turning it off gives back the size it had before.
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool autoSize);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QSize naturalSize() const;
    void applyAutoSize();
    void restoreSize();
    void updateOpaque();
    const QPixmap &tiledPicture();

    QPixmap m_picture;
    QPixmap m_tiledPicture; // m_picture tiled over the pane at its current size
    bool m_tiled = false;
    bool m_autoSize = true;
    // uic sets geometry, then picture, then autoSize: turning autoSize off restores the geometry.
    std::optional<QSize> m_sizeBeforeAutoSize;
};

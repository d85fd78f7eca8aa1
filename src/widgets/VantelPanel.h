#pragma once

// TVantelPanel: a panel with bevels, a gradient, a tiled background picture,
// an aligned image and a caption, that the user may move, or size by its
// edges. Naming as in VantelButton.h.
//
// Moving and sizing: a panel that is a window of its own moves and sizes its
// window through QWindow::startSystemMove / startSystemResize. A panel inside
// a window moves and sizes itself within its parent (Qt offers no system move
// for a child widget), unless MovesWindow is set: then it drags and sizes its
// top-level window, the way a title strip of a frameless window does.

#include <QPixmap>
#include <QWidget>

class TVantelPanel : public QWidget {
    Q_OBJECT
public:
    enum TBevelCut { bvNone, bvLowered, bvRaised };
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    enum TImageAlign {
        iaTopLeft,
        iaTop,
        iaTopRight,
        iaLeft,
        iaCenter,
        iaRight,
        iaBottomLeft,
        iaBottom,
        iaBottomRight,
    };
    enum TAllowSizeFlag { asLeft = 1, asRight = 2, asTop = 4, asBottom = 8 };
    Q_DECLARE_FLAGS(TAllowSize, TAllowSizeFlag)

    // Distance from an edge within which a press sizes.
    static constexpr int SizeMargin = 2;

    explicit TVantelPanel(QWidget *parent = nullptr);

    QString Caption() const { return caption_; }
    void setCaption(const QString &caption);
    TAlignment Alignment() const { return alignment_; }
    void setAlignment(TAlignment a);
    int Tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // Fill colour (the palette's Window role).
    QColor Color() const;
    void setColor(const QColor &c);
    QColor FontColor() const { return fontColor_; }
    void setFontColor(const QColor &c);

    TBevelCut BevelOuter() const { return bevelOuter_; }
    void setBevelOuter(TBevelCut b);
    TBevelCut BevelInner() const { return bevelInner_; }
    void setBevelInner(TBevelCut b);
    int BevelWidth() const { return bevelWidth_; }
    void setBevelWidth(int w);

    // Kind 0-4 of GradientFill from Color to GradientColor; none paints solid.
    int Gradient() const { return gradient_; }
    void setGradient(int kind);
    QColor GradientColor() const { return gradientColor_; }
    void setGradientColor(const QColor &c);
    bool InvertColors() const { return invertColors_; }
    void setInvertColors(bool i);
    // The parent shows through: neither colour nor gradient is painted.
    bool Transparent() const { return transparent_; }
    void setTransparent(bool t);

    QPixmap Image() const { return image_; }
    void setImage(const QPixmap &image);
    TImageAlign ImageAlign() const { return imageAlign_; }
    void setImageAlign(TImageAlign a);

    // Picture tiled over the whole panel; with BackgroundTransparent the
    // pixels of BackgroundTransparentColor (magenta by default) are left out.
    QPixmap Background() const { return background_; }
    void setBackground(const QPixmap &background);
    bool BackgroundTransparent() const { return backgroundTransparent_; }
    void setBackgroundTransparent(bool t);
    QColor BackgroundTransparentColor() const { return backgroundTransparentColor_; }
    void setBackgroundTransparentColor(const QColor &c);

    bool CanMove() const { return canMove_; }
    void setCanMove(bool m);
    bool CanSize() const { return canSize_; }
    void setCanSize(bool s);
    TAllowSize AllowSize() const { return allowSize_; }
    void setAllowSize(TAllowSize a) { allowSize_ = a; }
    bool MovesWindow() const { return movesWindow_; }
    void setMovesWindow(bool w) { movesWindow_ = w; }

    // The edges a press at `pos` would size (none when sizing is off).
    Qt::Edges SizeEdgesAt(const QPoint &pos) const;
    // Edges within SizeMargin of `pos` in `r`, limited to `allowed`.
    static Qt::Edges EdgesAt(const QRect &r, const QPoint &pos, TAllowSize allowed);
    static Qt::CursorShape CursorFor(Qt::Edges edges);

signals:
    void OnClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool isAligned() const;
    int bevelTotal() const;
    void updateTracking();

    QString caption_;
    TAlignment alignment_ = taCenter;
    int tag_ = 0;
    QColor fontColor_;
    TBevelCut bevelOuter_ = bvRaised;
    TBevelCut bevelInner_ = bvNone;
    int bevelWidth_ = 1;
    int gradient_ = 0;
    QColor gradientColor_;
    bool invertColors_ = false;
    bool transparent_ = false;
    QPixmap image_;
    TImageAlign imageAlign_ = iaCenter;
    QPixmap background_;
    bool backgroundTransparent_ = false;
    QColor backgroundTransparentColor_{255, 0, 255};
    bool canMove_ = false;
    bool canSize_ = false;
    TAllowSize allowSize_ = TAllowSize(asLeft | asRight | asTop | asBottom);
    bool movesWindow_ = false;

    // Moving or sizing a child panel by hand.
    enum class Drag { None, Move, Size } fDrag = Drag::None;
    Qt::Edges dragEdges_;
    QPoint dragStartGlobal_;
    QRect dragStartGeometry_;
    bool pressed_ = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TVantelPanel::TAllowSize)

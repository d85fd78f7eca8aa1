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

    QString Caption() const { return fCaption; }
    void setCaption(const QString &caption);
    TAlignment Alignment() const { return fAlignment; }
    void setAlignment(TAlignment a);
    int Tag() const { return fTag; }
    void setTag(int tag) { fTag = tag; }

    // Fill colour (the palette's Window role).
    QColor Color() const;
    void setColor(const QColor &c);
    QColor FontColor() const { return fFontColor; }
    void setFontColor(const QColor &c);

    TBevelCut BevelOuter() const { return fBevelOuter; }
    void setBevelOuter(TBevelCut b);
    TBevelCut BevelInner() const { return fBevelInner; }
    void setBevelInner(TBevelCut b);
    int BevelWidth() const { return fBevelWidth; }
    void setBevelWidth(int w);

    // Kind 0-4 of GradientFill from Color to GradientColor; none paints solid.
    int Gradient() const { return fGradient; }
    void setGradient(int kind);
    QColor GradientColor() const { return fGradientColor; }
    void setGradientColor(const QColor &c);
    bool InvertColors() const { return fInvertColors; }
    void setInvertColors(bool i);
    // The parent shows through: neither colour nor gradient is painted.
    bool Transparent() const { return fTransparent; }
    void setTransparent(bool t);

    QPixmap Image() const { return fImage; }
    void setImage(const QPixmap &image);
    TImageAlign ImageAlign() const { return fImageAlign; }
    void setImageAlign(TImageAlign a);

    // Picture tiled over the whole panel; with BackgroundTransparent the
    // pixels of BackgroundTransparentColor (magenta by default) are left out.
    QPixmap Background() const { return fBackground; }
    void setBackground(const QPixmap &background);
    bool BackgroundTransparent() const { return fBackgroundTransparent; }
    void setBackgroundTransparent(bool t);
    QColor BackgroundTransparentColor() const { return fBackgroundTransparentColor; }
    void setBackgroundTransparentColor(const QColor &c);

    bool CanMove() const { return fCanMove; }
    void setCanMove(bool m);
    bool CanSize() const { return fCanSize; }
    void setCanSize(bool s);
    TAllowSize AllowSize() const { return fAllowSize; }
    void setAllowSize(TAllowSize a) { fAllowSize = a; }
    bool MovesWindow() const { return fMovesWindow; }
    void setMovesWindow(bool w) { fMovesWindow = w; }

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

    QString fCaption;
    TAlignment fAlignment = taCenter;
    int fTag = 0;
    QColor fFontColor;
    TBevelCut fBevelOuter = bvRaised;
    TBevelCut fBevelInner = bvNone;
    int fBevelWidth = 1;
    int fGradient = 0;
    QColor fGradientColor;
    bool fInvertColors = false;
    bool fTransparent = false;
    QPixmap fImage;
    TImageAlign fImageAlign = iaCenter;
    QPixmap fBackground;
    bool fBackgroundTransparent = false;
    QColor fBackgroundTransparentColor{255, 0, 255};
    bool fCanMove = false;
    bool fCanSize = false;
    TAllowSize fAllowSize = TAllowSize(asLeft | asRight | asTop | asBottom);
    bool fMovesWindow = false;

    // Moving or sizing a child panel by hand.
    enum class Drag { None, Move, Size } fDrag = Drag::None;
    Qt::Edges fDragEdges;
    QPoint fDragStartGlobal;
    QRect fDragStartGeometry;
    bool fPressed = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TVantelPanel::TAllowSize)

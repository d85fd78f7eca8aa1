#pragma once

// TVantelButton: a flat owner-painted button with per-state colours and
// fonts, an optional top-to-bottom gradient, a drop-down menu, a progress
// fill and a glyph.
//
// Naming used by every Vantel component: a property is a getter with the
// property's own name (ColorFace()) and a setter set<Name> (setColorFace());
// an event is a Qt signal with the event's own name (OnClick). Colours are
// QColor; an invalid QColor is "none" (see VantelColor for Windows values).

#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <QAction>
#include <QMenu>

// What a button hands to its QDialog through done() when clicked.
enum TModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

class TVantelButton : public QWidget {
    Q_OBJECT
public:
    enum TButtonState { bsNormal, bsHot, bsSelected };
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    enum TTextLayout { tlTop, tlCenter, tlBottom };
    enum TGlyphLayout { glGlyphLeft, glGlyphRight, glGlyphTop, glGlyphBottom };

    explicit TVantelButton(QWidget *parent = nullptr);
    TVantelButton(const QString &caption, QWidget *parent = nullptr);
    ~TVantelButton() override;

    // Caption; "&" marks the accelerator character (Alt+char clicks).
    QString Caption() const { return caption_; }
    void setCaption(const QString &caption);
    QString Hint() const { return toolTip(); }
    void setHint(const QString &hint) { setToolTip(hint); }
    int Tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // Colours per state; a "none" gradient end means a solid face.
    QColor ColorFace() const { return fColorFace; }
    void setColorFace(const QColor &c);
    QColor ColorGrad() const { return fColorGrad; }
    void setColorGrad(const QColor &c);
    QColor HotColorFace() const { return fHotColorFace; }
    void setHotColorFace(const QColor &c);
    QColor HotColorGrad() const { return fHotColorGrad; }
    void setHotColorGrad(const QColor &c);
    QColor SelectedColorFace() const { return fSelectedColorFace; }
    void setSelectedColorFace(const QColor &c);
    QColor SelectedColorGrad() const { return selectedColorGrad_; }
    void setSelectedColorGrad(const QColor &c);
    QColor DisabledColorFace() const { return fDisabledColorFace; }
    void setDisabledColorFace(const QColor &c);
    QColor DisabledColorGrad() const { return fDisabledColorGrad; }
    void setDisabledColorGrad(const QColor &c);
    QColor ProgressColorFace() const { return fProgressColorFace; }
    void setProgressColorFace(const QColor &c);
    QColor ProgressColorGrad() const { return progressColorGrad_; }
    void setProgressColorGrad(const QColor &c);

    // Fonts per state. Font is QWidget::font(); setting it (setFont) copies it
    // into HotFont and SelectedFont. Qt fonts carry no colour, so the text
    // colours are properties of their own; setFontColor copies likewise.
    QFont Font() const { return font(); }
    QFont HotFont() const { return fHotFont; }
    void setHotFont(const QFont &f);
    QFont SelectedFont() const { return selectedFont_; }
    void setSelectedFont(const QFont &f);
    QColor FontColor() const { return fontColor_; }
    void setFontColor(const QColor &c);
    QColor HotFontColor() const { return fHotFontColor; }
    void setHotFontColor(const QColor &c);
    QColor SelectedFontColor() const { return fSelectedFontColor; }
    void setSelectedFontColor(const QColor &c);
    // Text colour of a disabled button; none: the font colour, half transparent.
    QColor DisabledFontColor() const { return disabledFontColor_; }
    void setDisabledFontColor(const QColor &c);

    TAlignment Alignment() const { return alignment_; }
    void setAlignment(TAlignment a);
    TTextLayout Layout() const { return layout_; }
    void setLayout(TTextLayout l);

    // Glyph beside the text. With TransparentGlyph its bottom-left pixel's
    // colour is see-through.
    QPixmap Glyph() const { return glyph_; }
    void SetGlyph(const QPixmap &glyph);
    TGlyphLayout GlyphLayout() const { return glyphLayout_; }
    void setGlyphLayout(TGlyphLayout l);
    int Spacing() const { return spacing_; }
    void setSpacing(int s);
    bool TransparentGlyph() const { return transparentGlyph_; }
    void setTransparentGlyph(bool t);

    // Corner radius; the widget's shape is a rounded rectangle.
    int RoundCorner() const { return roundCorner_; }
    void setRoundCorner(int r);
    // 0-100 (more is 100, less than 0 is 0): share of the width filled.
    int Progress() const { return progress_; }
    void setProgress(int p);
    bool Checked() const { return checked_; }
    void setChecked(bool c);
    bool InvertColors() const { return invertColors_; }
    void setInvertColors(bool i);
    bool Ctl3D() const { return ctl3D_; }
    void setCtl3D(bool c);
    bool HotTrack() const { return hotTrack_; }
    void setHotTrack(bool h) { hotTrack_ = h; }
    bool SelectedTrack() const { return selectedTrack_; }
    void setSelectedTrack(bool s) { selectedTrack_ = s; }

    // Drop-down menu. The button does not own it. With DropDownMenuOnly
    // every click opens the menu and OnClick never fires; otherwise a press
    // on the arrow area opens it and a press elsewhere runs the menu's
    // default action (QMenu::defaultAction), or is a plain click when the
    // menu has none.
    QMenu *DropDownMenu() const { return dropDownMenu_; }
    void setDropDownMenu(QMenu *menu);
    bool DropDownMenuOnly() const { return dropDownMenuOnly_; }
    void setDropDownMenuOnly(bool only);

    // Enter clicks a Default button (and any focused one); Escape a Cancel
    // button; neither with Shift, Ctrl or Alt held. A click closes the
    // button's QDialog with ModalResult when that is not mrNone.
    bool Default() const { return default_; }
    void setDefault(bool d) { default_ = d; }
    bool Cancel() const { return cancel_; }
    void setCancel(bool c) { cancel_ = c; }
    int ModalResult() const { return modalResult_; }
    void setModalResult(int r) { modalResult_ = r; }

    // Action link: caption, hint (status tip), enabled, visible and checked
    // follow the action; a click triggers it after OnClick.
    QAction *Action() const { return action_; }
    void setAction(QAction *action);

    TButtonState State() const { return state_; }

    QSize sizeHint() const override { return {75, 25}; }
    QSize minimumSizeHint() const override { return {8, 8}; }

public slots:
    void Click();
    // Opens the drop-down menu when DropDownMenuOnly is set.
    void ClickDropDown();
    // Where the drop-down menu of that size opens, in screen coordinates.
    QPoint DropDownPosition(const QSize &menuSize) const;

signals:
    void OnClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void init();
    void setState(TButtonState s);
    void updateShape();
    void watchWindow();
    void syncFromAction();
    void popupDropDown();
    int arrowWidth() const;
    QPixmap shownGlyph() const;

    QString caption_;
    int tag_ = 0;
    QColor fColorFace, fColorGrad, fHotColorFace, fHotColorGrad, fSelectedColorFace, selectedColorGrad_;
    QColor fDisabledColorFace, fDisabledColorGrad, fProgressColorFace, progressColorGrad_;
    QFont fHotFont, selectedFont_;
    QColor fontColor_, fHotFontColor, fSelectedFontColor, disabledFontColor_;
    TAlignment alignment_ = taCenter;
    TTextLayout layout_ = tlCenter;
    QPixmap glyph_;
    TGlyphLayout glyphLayout_ = glGlyphLeft;
    int spacing_ = 4;
    bool transparentGlyph_ = true;
    int roundCorner_ = 0;
    int progress_ = 0;
    bool checked_ = false;
    bool invertColors_ = false;
    bool ctl3D_ = true;
    bool hotTrack_ = true;
    bool selectedTrack_ = true;
    QPointer<QMenu> dropDownMenu_;
    bool dropDownMenuOnly_ = false;
    bool default_ = false;
    bool cancel_ = false;
    int modalResult_ = mrNone;
    QPointer<QAction> action_;

    TButtonState state_ = bsNormal;
    bool mouseInside_ = false;
    bool leftDown_ = false;
    bool spaceDown_ = false;
    bool pressedOnArrow_ = false;
    bool hiddenByAction_ = false;
    int shortcutId_ = 0;
    QPointer<QWidget> watchedWindow_;
};

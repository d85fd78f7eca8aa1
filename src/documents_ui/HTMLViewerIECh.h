#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QAction;
#include <QMenu>
class QTextBrowser;

// The embedded HTML view of the program's documents: a read-only page with
// no text selection and the program's own context menu ("Drukuj",
// "Podgląd wydruku") in place of the page's. Printing goes through the
// print dialog of TDialogs, the preview through its print preview.
//
// The owner (the window that shows the viewer) gets the keyboard focus back
// in its first data grid or tree after every page, so its lists stay
// usable from the keyboard while pages change.
class THTMLViewerIECh : public QWidget {
    Q_OBJECT
public:
    // Owner: the window the viewer belongs to; parent: the panel it sits
    // in (the owner itself when null).
    explicit THTMLViewerIECh(QWidget *Owner, QWidget *parent = nullptr);

    // Shows an HTML text; an empty text keeps the page shown.
    void ViewHTML(const QString &HTMLCode);
    // Shows an HTML file.
    void ViewHTMLFile(const QString &FileName);

    QTextBrowser *WebBrowser1() const { return browser_; }
    QMenu *IEWebMenu() const { return menu_; }
    QAction *Drukuj1() const { return drukuj_; }
    QAction *PodgladWydruku1() const { return podglad_; }
    QWidget *Owner() const { return owner_; }

    // The host settings. With the custom menu on, the page's own menu never
    // opens: the popup menu does, or nothing when none is assigned.
    void setUseCustomCtxMenu(bool on) { useCustomCtxMenu_ = on; }
    bool UseCustomCtxMenu() const { return useCustomCtxMenu_; }
    void setPopupMenu(QMenu *menu) { popupMenu_ = menu; }
    QMenu *PopupMenu() const { return popupMenu_; }
    void setShowScrollBars(bool on);
    void setShow3DBorder(bool on);
    void setAllowTextSelection(bool on);
    // Style text the pages get by default.
    void setCSS(const QString &css);
    // A print of the owner's own for the page shown (a form printed as the
    // form): when it takes the request (returns true), the page itself is
    // not printed. preview: "Podgląd wydruku".
    void setPrintHandler(std::function<bool(bool preview)> handler) { printHandler_ = std::move(handler); }

public slots:
    void Print();
    void PrintPreview();

private:
    void contextMenuAt(const QPoint &pos);
    void returnFocus();

    QPointer<QWidget> owner_;
    QTextBrowser *browser_;
    QMenu *menu_;
    QAction *drukuj_;
    QAction *podglad_;
    QPointer<QMenu> popupMenu_;
    std::function<bool(bool)> printHandler_;
    bool useCustomCtxMenu_ = true;
};

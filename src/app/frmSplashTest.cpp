/*
 * Builds a frameless, stay-on-top dialog of fixed size: a coloured panel, a drawn picture with the
 * version text over it, then the address and link labels. Later children of the panel lie above
 * earlier ones, so the picture has to be made before the labels and the close cross. Clicks on the
 * picture or the cross end the dialog through accept(), while link clicks start an outside program
 * and leave it open.
 */
#include "app/frmSplashTest.h"

#include "app/Misscellaneus.h"
#include "app/SpawnDetached.h"
#include "app/frmMain.h"
#include "shell/Consts.h"
#include "uikit/Look.h"
#include "uikit/MessageDialog.h"
#include "uikit/PictureLabel.h"
#include "uikit/Pictures.h"

#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

namespace {
// The text is shown as rich text, so callers must escape plain strings before passing them.
QLabel *addressLabel(QWidget *parent, const QString &html, int x, int y, int w) {
    auto *l = new QLabel(html, parent);
    l->setGeometry(x, y, w, 18);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    l->setFont(f);
    // A palette, not a style sheet: the splash is up as fast as it can be.
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(200, 235, 200));
    l->setPalette(p);
    l->setTextFormat(Qt::RichText);
    return l;
}
} // namespace

TfrmSplashTest::TfrmSplashTest(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TfrmSplashTest"));
    setWindowTitle(QStringLiteral("Taliron"));
    setFixedSize(512, 215);

    panel1_ = new QWidget(this);
    panel1_->setObjectName(QStringLiteral("Panel1"));
    panel1_->setGeometry(rect());
    QPalette pal = panel1_->palette();
    pal.setColor(QPalette::Window, Look::DarkGreen);
    panel1_->setPalette(pal);
    panel1_->setAutoFillBackground(true);

    // Insetting by 2 leaves a 508 x 211 picture, and the panel's own colour shows round it as a
    // 2-pixel border.
    const QRect inner = rect().adjusted(2, 2, -2, -2);
    imgSplash_ = new TPictureLabel(panel1_);
    imgSplash_->setObjectName(QStringLiteral("imgSplash"));
    imgSplash_->setGeometry(inner);
    imgSplash_->setPixmap(Pictures::splash(inner.width(), inner.height(),
                                           BuildVersionText(QString(), QStringLiteral("%d.%d.%d.%d"))));
    connect(imgSplash_, &TPictureLabel::clicked, this, &QDialog::accept);

    addressLabel(panel1_, Consts::MakerAddress.toHtmlEscaped(), 154, 160, 340);
    // The link carries its own colour because the label's WindowText palette colour does not reach
    // anchors.
    auto link = [](const QString &href, const QString &text) {
        return QStringLiteral("<a style=\"color: white;\" href=\"%1\">%2</a>")
            .arg(href, text.toHtmlEscaped());
    };
    QLabel *mail = addressLabel(
        panel1_, link(QStringLiteral("mailto:") + Consts::MakerMail, Consts::MakerMail), 154, 180, 170);
    QLabel *www = addressLabel(panel1_, link(QStringLiteral("https://") + Consts::MakerWww, Consts::MakerWww),
                               330, 180, 170);
    for (QLabel *l : {mail, www}) {
        // QLabel emits linkActivated only while it does not open links itself, and the handler
        // below depends on that signal.
        l->setOpenExternalLinks(false);
        l->setCursor(Qt::PointingHandCursor);
        connect(l, &QLabel::linkActivated, this, [](const QString &href) {
            // The desktop's opener, started with the default signal state.
            if (!SpawnDetached(QStringLiteral("xdg-open"), {href}))
                QDesktopServices::openUrl(QUrl(href));
        });
    }

    imgZamknij_ = new TPictureLabel(panel1_);
    imgZamknij_->setObjectName(QStringLiteral("imgZamknij"));
    imgZamknij_->setPixmap(Pictures::splashClose());
    // x is 512 - 2 - 15 - 4 = 491, so the cross ends 4 pixels inside the picture's right edge, and
    // y = 6 matches that at the top.
    imgZamknij_->setGeometry(width() - 2 - 15 - 4, 2 + 4, 15, 15);
    imgZamknij_->setCursor(Qt::PointingHandCursor);
    // An explicitly hidden child stays hidden when the dialog is shown; a caller that wants the
    // cross shows it through imgZamknij().
    imgZamknij_->hide();
    connect(imgZamknij_, &TPictureLabel::clicked, this, &QDialog::accept);
}

void TfrmSplashTest::showEvent(QShowEvent *event) {
    // Placed on each show, before the base handler runs; without a parent the main window serves
    // as the reference.
    centreOn(this, parentWidget() ? parentWidget() : TfrmMain::instance());
    QDialog::showEvent(event);
}

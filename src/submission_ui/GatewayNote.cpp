/*
 * Composes the strip's text from the gateway's banner and the certificate's expiry warning, one
 * line each, and hides the strip when both are empty. The constructor, the test box and the view's
 * Show event all end in refresh, which loads the settings anew, so no caller has to report a
 * change in them.
 */
#include "submission_ui/GatewayNote.h"

#include "submission/GatewayTarget.h"
#include "submission/MinistryCert.h"

#include <QCheckBox>
#include <QDateTime>
#include <QEvent>

TGatewayNote::TGatewayNote(TSettingsLoader settings, QCheckBox *test, QWidget *view, QWidget *parent)
    : QLabel(parent), settings_(std::move(settings)), test_(test) {
    setObjectName(QStringLiteral("lblBramka"));
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setContentsMargins(8, 3, 8, 3);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    // White on red: it must not pass for one more line of the view.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(178, 34, 34));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    connect(test_, &QCheckBox::toggled, this, &TGatewayNote::refresh);
    if (view)
        view->installEventFilter(this);
    refresh();
}

void TGatewayNote::refresh() {
    const bool test = test_->isChecked();
    const TGatewaySettings settings = settings_();
    const TGatewayTarget target(settings, test);
    QStringList lines;
    if (!target.banner().isEmpty())
        lines << target.banner();
    const QString expiry =
        TMinistryCert(settings.keyFile(test)).expiryWarning(test, QDateTime::currentDateTime());
    if (!expiry.isEmpty())
        lines << expiry;
    setText(lines.join(QLatin1Char('\n')));
    setVisible(!lines.isEmpty());
    if (target.titleNote() != titleNote_) {
        // Stored before the signal, so a slot that asks titleNote() gets the new words. The
        // constructor's own refresh emits before anyone can connect; whoever creates the strip has
        // to read titleNote() once.
        titleNote_ = target.titleNote();
        emit titleChanged(titleNote_);
    }
}

bool TGatewayNote::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Show)
        refresh();
    return QLabel::eventFilter(watched, event);
}

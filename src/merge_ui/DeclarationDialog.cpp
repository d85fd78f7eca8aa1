/*
 * Asks the user, in a modal window, to settle a merged file's declaration held in a rebuild object
 * that the caller owns and the pane edits in place. Settle builds the dialog, runs it and reports
 * the outcome. In between, a change in the table or the write box asks the notes callback for
 * fresh warnings, and the OK button goes through tryAccept, which may keep the dialog open. Edits
 * are not rolled back when the user cancels.
 */
#include "merge_ui/DeclarationDialog.h"

#include "forms/DeclarationRebuild.h"
#include "merge_ui/DeclarationModel.h"
#include "merge_ui/DeclarationPane.h"
#include "uikit/ButtonStrip.h"
#include "uikit/Dialogs.h"
#include "uikit/Look.h"
#include "uikit/ShellButton.h"
#include "uikit/TitleStrip.h"
#include "widgets/VantelButton.h"
#include "widgets/VantelPanel.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

TDeclarationDialog::TDeclarationDialog(TDeclarationRebuild &rebuild, bool writeByDefault, Check check,
                                       Notes notes, QWidget *owner, const QString &about)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), rebuild_(rebuild), check_(std::move(check)),
      notes_(std::move(notes)) {
    setObjectName(QStringLiteral("DeclarationDialog"));
    const QString caption = QStringLiteral("Taliron : Deklaracja scalonego pliku") +
                            (about.isEmpty() ? QString() : QStringLiteral(" — ") + about);
    setWindowTitle(caption);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    title_ = new TTitleStrip(caption, false, this);
    title_->setObjectName(QStringLiteral("NamePanel"));
    title_->NameChildPanel()->setCaption(caption);
    layout->addWidget(title_);
    pane_ = new TDeclarationPane(rebuild, writeByDefault, this);
    layout->addWidget(pane_, 1);

    auto *strip = new TButtonStrip(this, 40, TButtonStrip::Place::Centre);
    buttonPanel_ = strip;
    ok_ = strip->add(QStringLiteral("Scal"), QStringLiteral("ok"));
    ok_->setDefault(true);
    cancel_ = strip->add(QStringLiteral("Rezygnuj"), QStringLiteral("cancel"));
    cancel_->setCancel(true);
    layout->addWidget(buttonPanel_);
    // OK leads to tryAccept and not straight to accept, so that open conflicts or schema errors
    // can hold the dialog; giving up needs no check.
    connect(ok_, &TVantelButton::OnClick, this, &TDeclarationDialog::tryAccept);
    connect(cancel_, &TVantelButton::OnClick, this, &QDialog::reject);
    connect(pane_->writeBox(), &QCheckBox::toggled, this, &TDeclarationDialog::showNotes);
    // An accepted edit ends in the model's refresh, which emits dataChanged, so the notes follow
    // the values too.
    connect(pane_->model(), &QAbstractItemModel::dataChanged, this, &TDeclarationDialog::showNotes);

    Look::fill(this, Look::DarkGreen);
    title_->setColor(Look::DarkGreen);
    title_->NameChildPanel()->setColor(Look::Green);
    Look::fill(buttonPanel_, Look::ButtonShadow);
    for (TVantelButton *b : {ok_, cancel_})
        paintShellButton(b);
    // The signals above report changes, so the first notes have to be asked for here.
    showNotes();
}

void TDeclarationDialog::showNotes() {
    if (notes_)
        pane_->setNotes(notes_(pane_->writeDeclaration()));
}

void TDeclarationDialog::showEvent(QShowEvent *event) {
    // As large as the work area allows, up to what the table needs.
    const QWidget *owner = parentWidget();
    const QScreen *screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 700);
    // Leaves 24 pixels of the work area free on both axes: an area of 1366 by 728 gives 980 by
    // 704.
    resize(qMin(980, area.width() - 24), qMin(760, area.height() - 24));
    // Has to follow resize: rect() starts at 0,0, so its centre is half the new size, and the
    // difference is the top left corner that centres the window.
    move(area.center() - rect().center());
    QDialog::showEvent(event);
}

void TDeclarationDialog::tryAccept() {
    const bool write = pane_->writeDeclaration();
    // Conflicts hold back a declaration that is to be written; without one they are passed over,
    // while the check below still runs and is told which case it has.
    if (write && !rebuild_.conflicts().isEmpty()) {
        QStringList names;
        for (const TDeclarationRebuild::Conflict &c : rebuild_.conflicts())
            names << c.name;
        GetMessage(
            QStringLiteral("Pliki różnią się w polach podatnika: %1.\r\nWybierz albo wpisz ich wartości "
                           "(kolumna Wartość) albo weź pola podatnika z jednego pliku.")
                .arg(names.join(QStringLiteral(", "))),
            this);
        // Makes the value cell of the first conflict current, so the user can start typing there;
        // rowOf gives -1 for a name without a row.
        const int row = pane_->model()->rowOf(rebuild_.conflicts().first().name);
        if (row >= 0)
            pane_->table()->setCurrentIndex(pane_->model()->index(row, TDeclarationModel::Value));
        return;
    }
    // An absent check callback counts as no errors.
    const QStringList errors = check_ ? check_(write) : QStringList();
    if (!errors.isEmpty()) {
        // Shows at most five errors; mid(0, 5) takes a shorter list whole.
        GetMessage(
            QStringLiteral("Nagłówek albo deklaracja scalonego pliku niezgodne ze schematem XSD:\r\n") +
                errors.mid(0, 5).join(QStringLiteral("\r\n")),
            this);
        return;
    }
    accept();
}

bool TDeclarationDialog::Settle(QWidget *owner, TDeclarationRebuild &rebuild, bool writeByDefault,
                                const Check &check, const Notes &notes, bool *write, const QString &about) {
    TDeclarationDialog dialog(rebuild, writeByDefault, check, notes, TDialogs::defaultOwner(owner), about);
    if (TDialogs::current().exec(&dialog) != QDialog::Accepted)
        return false;
    // Set on acceptance alone, so after a false result the caller's variable is as it was; write
    // may be null.
    if (write)
        *write = dialog.pane()->writeDeclaration();
    return true;
}

/*
 * Collects a person's identity and an income amount and turns them into an authorisation document
 * held as a TSecret. AskForBatch() serves a whole send: it finds the company of each document,
 * shows one dialog per company filled with a stored or derived identity, and gathers the results
 * by company id. Inside a dialog, accept() passes Identity() and the amount to
 * TAuthorizationData::Build(), then either shows the refusal or keeps the document and closes. The
 * caller reads Identity() and Document() after exec() returns, which works because accept() clears
 * the amount field alone.
 */
#include "submission_ui/AuthDataDialog.h"

#include "common/Error.h"
#include "submission/AuthorizationData.h"
#include "submission/Secret.h"
#include "uikit/ButtonStrip.h"
#include "uikit/Dialogs.h"
#include "uikit/Look.h"
#include "uikit/ShellButton.h"
#include "uikit/TitleStrip.h"
#include "widgets/VantelButton.h"
#include "widgets/VantelPanel.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

// Qt keeps copies of what a field showed (its layout, freed buffers) that
// cannot be overwritten: once an amount may have been typed, the process
// dumps no core until it ends.
void keepCoreDumpsOff() {
    // A function-local static is built on the first call and lives until the process exits, so
    // later dialogs share this one object.
    static const TSecret held{qsizetype(1)};
}

QLineEdit *field(QWidget *parent, const char *name, int maxLength) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(maxLength);
    return edit;
}

} // namespace

TAuthDataDialog::TAuthDataDialog(const QString &company, const TAuthIdentity &remembered, QWidget *owner,
                                 const QDate &filing)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
    // Has to run before the amount field exists, so that no typing comes first.
    keepCoreDumpsOff();
    setObjectName(QStringLiteral("AuthDataDialog"));
    setWindowTitle(QStringLiteral("Podpisz danymi autoryzującymi"));
    setModal(true);
    // A fixed width lets the wrapped texts take their height before the
    // first show, so the fields do not move under the pointer afterwards.
    setFixedWidth(540);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    title_ = new TTitleStrip(QStringLiteral("Taliron : Podpisz danymi autoryzującymi"), false, this);
    title_->setObjectName(QStringLiteral("NamePanel"));
    layout->addWidget(title_);

    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("Body"));
    Look::fill(body, Look::Light);
    auto *bl = new QVBoxLayout(body);
    bl->setContentsMargins(16, 12, 16, 12);
    bl->setSpacing(8);
    auto *intro = new QLabel(
        QStringLiteral("<b>%1</b><br>Dane autoryzujące zastępują podpis tylko wtedy, gdy podatnik jest osobą "
                       "fizyczną. Dane osoby (bez kwoty) program zapamięta dla tej firmy; kwoty nie zapisuje "
                       "nigdzie.")
            .arg(company.toHtmlEscaped()),
        body);
    intro->setObjectName(QStringLiteral("intro"));
    intro->setWordWrap(true);
    bl->addWidget(intro);

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    identifier_ = field(body, "identyfikator", 13);
    identifier_->setText(remembered.identifier);
    identifier_->setPlaceholderText(QStringLiteral("NIP (10 cyfr) albo PESEL (11 cyfr)"));
    firstName_ = field(body, "imie", 30);
    firstName_->setText(remembered.firstName);
    surname_ = field(body, "nazwisko", 81);
    surname_->setText(remembered.surname);
    birthDate_ = field(body, "dataUrodzenia", 10);
    birthDate_->setPlaceholderText(QStringLiteral("RRRR-MM-DD"));
    if (remembered.birthDate.isValid())
        birthDate_->setText(remembered.birthDate.toString(QStringLiteral("yyyy-MM-dd")));
    amount_ = field(body, "kwota", 24);
    amount_->setPlaceholderText(QStringLiteral("np. 123456,78"));
    // Takes up to 17 digits or spaces, then optionally a comma or point with at most two decimals:
    // "123 456,78" passes, "1,234" stops at "1,23". The longest match is 17 + 1 + 2 = 20
    // characters, within the field's limit of 24.
    amount_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9 ]{0,17}([.,][0-9]{0,2})?")), amount_));
    form->addRow(QStringLiteral("NIP lub PESEL:"), identifier_);
    form->addRow(QStringLiteral("Pierwsze imię:"), firstName_);
    form->addRow(QStringLiteral("Nazwisko:"), surname_);
    form->addRow(QStringLiteral("Data urodzenia:"), birthDate_);
    form->addRow(QStringLiteral("Kwota przychodu (zł):"), amount_);
    bl->addLayout(form);
    amountHelp_ = new QLabel(TAuthorizationData::AmountHelp(filing), body);
    amountHelp_->setObjectName(QStringLiteral("pomocKwoty"));
    amountHelp_->setWordWrap(true);
    QPalette hp = amountHelp_->palette();
    hp.setColor(QPalette::WindowText, QColor(70, 70, 70));
    amountHelp_->setPalette(hp);
    bl->addWidget(amountHelp_);
    error_ = new QLabel(body);
    error_->setObjectName(QStringLiteral("blad"));
    error_->setWordWrap(true);
    QPalette ep = error_->palette();
    ep.setColor(QPalette::WindowText, QColor(170, 20, 20));
    error_->setPalette(ep);
    error_->hide();
    bl->addWidget(error_);
    bl->addStretch(1);
    layout->addWidget(body, 1);

    auto *strip = new TButtonStrip(this, 40, TButtonStrip::Place::Centre);
    buttonPanel_ = strip;
    Look::fill(buttonPanel_, Look::ButtonShadow);
    ok_ = strip->add(QStringLiteral("Podpisz"), QStringLiteral("ok"));
    ok_->setDefault(true);
    cancel_ = strip->add(QStringLiteral("Rezygnuj"), QStringLiteral("cancel"));
    cancel_->setCancel(true);
    layout->addWidget(buttonPanel_);
    connect(ok_, &TVantelButton::OnClick, this, &TAuthDataDialog::accept);
    connect(cancel_, &TVantelButton::OnClick, this, &QDialog::reject);

    Look::fill(this, Look::DarkGreen);
    title_->setColor(Look::DarkGreen);
    title_->NameChildPanel()->setColor(Look::Green);
    for (TVantelButton *b : {ok_, cancel_})
        paintShellButton(b);

    // Focus goes to the first empty field. The amount is not filled in above, so a fully
    // remembered person puts the cursor straight on the amount.
    QLineEdit *first = identifier_;
    for (QLineEdit *e : {identifier_, firstName_, surname_, birthDate_, amount_})
        if (e->text().isEmpty()) {
            first = e;
            break;
        }
    first->setFocus();
}

// Covers the ways out that do not pass through a successful accept(), such as "Rezygnuj". The
// field is a child widget, destroyed by the base class after this body, so it can still be used
// here.
TAuthDataDialog::~TAuthDataDialog() {
    QString typed = amount_->text();
    TSecret::wipe(typed);
    amount_->setText(QString());
}

// Documents 5, 6 and 7 of companies 2, 2 and 3 give two dialogs and the keys 2 and 3. A document
// without a positive company id adds no entry. Giving up drops the documents built so far, but
// identities already saved stay saved.
QHash<int, std::shared_ptr<const TSecret>>
TAuthDataDialog::AskForBatch(const QSqlDatabase &db, const QList<int> &documents, QWidget *owner) {
    QHash<int, std::shared_ptr<const TSecret>> byCompany;
    for (int id : documents) {
        const int company = TAuthIdentity::CompanyOf(db, id);
        if (company <= 0 || byCompany.contains(company))
            continue;
        QString name;
        // Stays on its row after the name is read, because the NIP in column 1 may be needed again
        // below. If the query fails, the dialog still opens, with an empty name.
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT NAZWA_SKR, NIP FROM JPKFIRMY WHERE ID = ?"));
        q.addBindValue(company);
        if (q.exec() && q.next())
            name =
                q.value(0).toString().trimmed() + QStringLiteral(", NIP ") + q.value(1).toString().trimmed();
        // Remembered for the company, else as the document names its
        // taxpayer, else the company's NIP.
        TAuthIdentity remembered = TAuthIdentity::Load(db, company);
        if (remembered.isEmpty())
            remembered = TAuthIdentity::FromDocument(db, id);
        if (remembered.isEmpty())
            remembered.identifier = q.isValid() ? q.value(1).toString().trimmed() : QString();
        TAuthDataDialog dialog(name, remembered, TDialogs::defaultOwner(owner));
        // The document is checked besides the dialog result, so an accepted dialog that built none
        // ends the batch like a cancel.
        if (TDialogs::current().exec(&dialog) != QDialog::Accepted || !dialog.Document())
            return {};
        try {
            TAuthIdentity::Save(db, company, dialog.Identity());
        } catch (const TError &e) {
            // Not remembered is no reason to stop the send.
            GetMessage(QString::fromUtf8(e.what()), owner);
        }
        byCompany.insert(company, dialog.Document());
    }
    return byCompany;
}

// An empty and an unreadable birth date both come back as an invalid QDate; accept() tells them
// apart by the field's text.
TAuthIdentity TAuthDataDialog::Identity() const {
    TAuthIdentity id;
    id.identifier = identifier_->text().trimmed();
    id.firstName = firstName_->text().trimmed();
    id.surname = surname_->text().trimmed();
    id.birthDate = QDate::fromString(birthDate_->text().trimmed(), Qt::ISODate);
    return id;
}

void TAuthDataDialog::showError(const QString &text, QLineEdit *field) {
    error_->setText(text);
    error_->show();
    if (field) {
        field->setFocus();
        field->selectAll();
    }
}

void TAuthDataDialog::accept() {
    const TAuthIdentity person = Identity();
    // Catches text that is no date, such as 1980-02-30, which Identity() turns into an invalid
    // date. An empty field passes on to Build(), which gets the same invalid date and decides
    // about it.
    if (!person.birthDate.isValid() && !birthDate_->text().trimmed().isEmpty()) {
        showError(TAuthorizationData::FieldError(TAuthorizationData::Field::BirthDate), birthDate_);
        return;
    }
    // A copy of its own goes into the secret (and is wiped there); the
    // field keeps the amount for a correction until the document is built.
    const QString shownText = amount_->text();
    QString typed(shownText.constData(), shownText.size());
    typed.remove(QLatin1Char(' '));
    TSecret amount = TSecret::take(typed);
    TAuthorizationData::TBuilt built;
    // Two kinds of failure come back: a TError, shown without pointing at a field, and a result
    // without a document, which carries its message and the field concerned.
    try {
        built = TAuthorizationData::Build(person, amount);
    } catch (const TError &e) {
        showError(QString::fromUtf8(e.what()), nullptr);
        return;
    }
    if (!built.document) {
        // Indexed by the numeric value of TAuthorizationData::Field, so the order here must follow
        // that enum. A null entry shows the message without moving the focus.
        QLineEdit *fields[] = {nullptr,    identifier_, firstName_, surname_,
                               birthDate_, amount_,     nullptr,    nullptr};
        showError(built.error, fields[int(built.field)]);
        return;
    }
    // Stored before QDialog::accept() ends the exec() call, since AskForBatch() reads Document()
    // right after it.
    document_ = built.document;
    QString shown = amount_->text();
    TSecret::wipe(shown);
    amount_->setText(QString());
    QDialog::accept();
}

void TAuthDataDialog::keyPressEvent(QKeyEvent *event) {
    // Enter signs from here directly instead of through QDialog's own default button handling.
    // Other keys go to QDialog, where Escape rejects.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

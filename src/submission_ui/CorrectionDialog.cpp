/*
 * Lets the user compose a TCorrection::Request: the parts corrected, the source of the rows, the
 * files and the reason. The widgets themselves hold the state; follow() adapts what is enabled
 * after a change, and request() reads them into a value. accept() closes the dialog once
 * incomplete(), which works on that same request, has nothing to report. The setters fill the
 * widgets from code and end in follow() just as clicks do.
 */
#include "submission_ui/CorrectionDialog.h"

#include "uikit/Dialogs.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TCorrectionDialog::TCorrectionDialog(int original, const QString &about, QWidget *parent)
    : QDialog(parent), original_(original) {
    setObjectName(QStringLiteral("dlgKorekta"));
    setWindowTitle(QStringLiteral("Korekta dokumentu nr %1").arg(original));
    auto *layout = new QVBoxLayout(this);
    auto *head = new QLabel(about, this);
    head->setWordWrap(true);
    layout->addWidget(head);

    // Button ids are the enum values, so checkedId() can be cast straight back to the enum. The
    // first choice listed starts checked, so checkedId() has a value from the start. The returned
    // layout lets the caller add widgets below the choices.
    const auto group = [this, layout](const QString &title, QButtonGroup *&buttons,
                                      const QList<QPair<int, QString>> &choices) {
        auto *box = new QGroupBox(title, this);
        auto *bl = new QVBoxLayout(box);
        buttons = new QButtonGroup(this);
        for (const auto &[id, caption] : choices) {
            auto *rb = new QRadioButton(caption, box);
            bl->addWidget(rb);
            buttons->addButton(rb, id);
        }
        buttons->button(choices.first().first)->setChecked(true);
        layout->addWidget(box);
        return bl;
    };
    group(QStringLiteral("Korygowane części"), parts_,
          {{int(TCorrection::Parts::Both), QStringLiteral("Ewidencja i deklaracja")},
           {int(TCorrection::Parts::Registers), QStringLiteral("Tylko ewidencja (bez deklaracji)")},
           {int(TCorrection::Parts::Declaration), QStringLiteral("Tylko deklaracja (bez ewidencji)")}});
    QVBoxLayout *rowsLayout =
        group(QStringLiteral("Wiersze korekty"), rows_,
              {{int(TCorrection::Rows::Same), QStringLiteral("Wiersze złożonego dokumentu")},
               {int(TCorrection::Rows::MergedIn),
                QStringLiteral("Wiersze złożonego dokumentu ze zmianami z plików (wiersz o tym samym numerze "
                               "dowodu zastępuje złożony)")},
               {int(TCorrection::Rows::Replaced), QStringLiteral("Wiersze nowo scalonej grupy plików")}});
    // The list and its buttons go into the rows group box, below its radio buttons.
    files_ = new QListWidget(this);
    files_->setObjectName(QStringLiteral("lstPliki"));
    files_->setMinimumHeight(60);
    rowsLayout->addWidget(files_);
    auto *fileButtons = new QHBoxLayout;
    add_ = new QPushButton(QStringLiteral("Dodaj pliki..."), this);
    remove_ = new QPushButton(QStringLiteral("Usuń plik"), this);
    fileButtons->addWidget(add_);
    fileButtons->addWidget(remove_);
    fileButtons->addStretch(1);
    rowsLayout->addLayout(fileButtons);

    auto *reasonBox = new QGroupBox(QStringLiteral("Uzasadnienie przyczyn korekty (P_ORDZU)"), this);
    auto *rl = new QVBoxLayout(reasonBox);
    reason_ = new QPlainTextEdit(reasonBox);
    reason_->setObjectName(QStringLiteral("edtOrdzu"));
    reason_->setMinimumHeight(70);
    count_ = new QLabel(reasonBox);
    count_->setAlignment(Qt::AlignRight);
    rl->addWidget(reason_);
    rl->addWidget(count_);
    layout->addWidget(reasonBox, 1);

    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("lblProblem"));
    problem_->setWordWrap(true);
    QPalette pp = problem_->palette();
    pp.setColor(QPalette::WindowText, Qt::red);
    problem_->setPalette(pp);
    layout->addWidget(problem_);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Utwórz korektę"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TCorrectionDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TCorrectionDialog::reject);
    layout->addWidget(buttons);

    // idClicked comes from user clicks and not from setChecked(), which is why setParts() and
    // setRows() call follow() themselves.
    connect(parts_, &QButtonGroup::idClicked, this, [this] { follow(); });
    connect(rows_, &QButtonGroup::idClicked, this, [this] { follow(); });
    connect(reason_, &QPlainTextEdit::textChanged, this, [this] { follow(); });
    connect(add_, &QPushButton::clicked, this, &TCorrectionDialog::addFiles);
    // Deleting a QListWidgetItem also takes it out of its list. With no current item this deletes
    // a null pointer, which does nothing.
    connect(remove_, &QPushButton::clicked, this, [this] {
        delete files_->currentItem();
        follow();
    });
    resize(560, 560);
    follow();
}

// The reason is open for Both and Declaration, the files for MergedIn and Replaced. Disabling
// keeps the contents, so switching back brings them up again. An earlier problem text is cleared,
// as it may no longer apply.
void TCorrectionDialog::follow() {
    const bool declaration = parts_->checkedId() != int(TCorrection::Parts::Registers);
    reason_->setEnabled(declaration);
    count_->setText(QStringLiteral("%1 / %2")
                        .arg(reason_->toPlainText().trimmed().size())
                        .arg(TCorrection::kReasonLimit));
    const bool withFiles = rows_->checkedId() != int(TCorrection::Rows::Same);
    files_->setEnabled(withFiles);
    add_->setEnabled(withFiles);
    remove_->setEnabled(withFiles && files_->count() > 0);
    problem_->clear();
}

// The item shows the bare file name and keeps the full path in UserRole, which request() reads.
// Two files named rows.xml in different folders look alike and differ in their tooltips. An empty
// choice adds nothing.
void TCorrectionDialog::addFiles() {
    const QStringList chosen = TDialogs::current().openFiles(
        this, QStringLiteral("Pliki z wierszami korekty"), QString(), QStringLiteral("Plik XML (*.xml)"));
    for (const QString &f : chosen) {
        auto *item = new QListWidgetItem(QFileInfo(f).fileName(), files_);
        item->setData(Qt::UserRole, QFileInfo(f).absoluteFilePath());
        item->setToolTip(QFileInfo(f).absoluteFilePath());
    }
    follow();
}

void TCorrectionDialog::setParts(TCorrection::Parts parts) {
    parts_->button(int(parts))->setChecked(true);
    follow();
}

// Replaces the file list instead of adding to it. With Rows::Same the files are listed but
// disabled, and request() leaves them out.
void TCorrectionDialog::setRows(TCorrection::Rows rows, const QStringList &files) {
    rows_->button(int(rows))->setChecked(true);
    files_->clear();
    for (const QString &f : files) {
        auto *item = new QListWidgetItem(QFileInfo(f).fileName(), files_);
        item->setData(Qt::UserRole, QFileInfo(f).absoluteFilePath());
    }
    follow();
}

// Needs no follow() of its own: setPlainText() emits textChanged, which is connected to it.
void TCorrectionDialog::setReason(const QString &reason) {
    reason_->setPlainText(reason);
}

// Text or files left in disabled widgets stay out of the request: the reason is dropped for
// registers only, the files for unchanged rows.
TCorrection::Request TCorrectionDialog::request() const {
    TCorrection::Request r;
    r.original = original_;
    r.parts = TCorrection::Parts(parts_->checkedId());
    r.rows = TCorrection::Rows(rows_->checkedId());
    if (r.parts != TCorrection::Parts::Registers)
        r.reason = reason_->toPlainText().trimmed();
    if (r.rows != TCorrection::Rows::Same)
        for (int i = 0; i < files_->count(); ++i)
            r.files << files_->item(i)->data(Qt::UserRole).toString();
    return r;
}

// Returns the first problem found, in the order reason missing, reason too long, files missing.
QString TCorrectionDialog::incomplete() const {
    const TCorrection::Request r = request();
    if (r.parts != TCorrection::Parts::Registers && r.reason.isEmpty())
        return QStringLiteral("Podaj uzasadnienie przyczyn korekty (P_ORDZU): korekta obejmuje deklarację.");
    // Counts the trimmed text in QString units, the same number the counter label shows. A
    // registers-only request has an empty reason and passes.
    if (r.reason.size() > TCorrection::kReasonLimit)
        return QStringLiteral("Uzasadnienie ma %1 znaków; P_ORDZU mieści najwyżej %2.")
            .arg(r.reason.size())
            .arg(TCorrection::kReasonLimit);
    if (r.rows != TCorrection::Rows::Same && r.files.isEmpty())
        return QStringLiteral("Dodaj pliki z wierszami korekty.");
    return QString();
}

void TCorrectionDialog::accept() {
    const QString why = incomplete();
    if (!why.isEmpty()) {
        problem_->setText(why);
        return;
    }
    QDialog::accept();
}

#pragma once

#include "submission/AuthIdentity.h"

#include <QDate>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QSqlDatabase>

#include <memory>

class QLabel;
class QLineEdit;
class TSecret;
class TTitleStrip;
class TVantelButton;

// "Podpisz danymi autoryzującymi": the person (NIP or PESEL, first name,
// surname, birth date, offered as remembered for the company) and the
// amount, typed for each batch, with the year its return is for. "Podpisz"
// has the signing library build the DaneAutoryzujace document; a field it
// refuses is named and the dialog stays. The amount never leaves the
// dialog but inside that document (a TSecret); the field is wiped as soon
// as it is read, and the process dumps no core from the moment an amount
// may be typed.
class TAuthDataDialog : public QDialog {
    Q_OBJECT
public:
    // company: as the title names it; filing: the day of the filing (the
    // amount's year follows from it).
    TAuthDataDialog(const QString &company, const TAuthIdentity &remembered, QWidget *owner = nullptr,
                    const QDate &filing = QDate::currentDate());
    ~TAuthDataDialog() override;

    // Asks for the data of every company of the documents, in the order
    // they come, through TDialogs; the person is remembered for the
    // company. Empty when the user gave up on one (nothing to send then).
    static QHash<int, std::shared_ptr<const TSecret>>
    AskForBatch(const QSqlDatabase &db, const QList<int> &documents, QWidget *owner);

    // After "Podpisz": the person as typed and the built document.
    TAuthIdentity Identity() const;
    std::shared_ptr<const TSecret> Document() const { return document_; }

    QLineEdit *identifier() const { return identifier_; }
    QLineEdit *firstName() const { return firstName_; }
    QLineEdit *surname() const { return surname_; }
    QLineEdit *birthDate() const { return birthDate_; }
    QLineEdit *amount() const { return amount_; }
    QLabel *amountHelp() const { return amountHelp_; }
    QLabel *errorText() const { return error_; }
    TVantelButton *ok() const { return ok_; }
    TVantelButton *cancel() const { return cancel_; }

public slots:
    // Builds the document; accepts only when the library takes every field.
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showError(const QString &text, QLineEdit *field);

    TTitleStrip *title_;
    QLineEdit *identifier_;
    QLineEdit *firstName_;
    QLineEdit *surname_;
    QLineEdit *birthDate_;
    QLineEdit *amount_;
    QLabel *amountHelp_;
    QLabel *error_;
    QWidget *buttonPanel_;
    TVantelButton *ok_;
    TVantelButton *cancel_;
    std::shared_ptr<const TSecret> document_;
};

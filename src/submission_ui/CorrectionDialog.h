#pragma once

#include "submission/Correction.h"

#include <QDialog>

class QButtonGroup;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// "Korekta": what a correction of a filed document corrects (the registers,
// the declaration or both), where its rows come from (the filed ones, the
// filed ones with changes merged in from files, a newly merged group) and,
// when the declaration is corrected, the reason (P_ORDZU). The request is
// read once the dialog is accepted; it refuses to close on an incomplete one.
class TCorrectionDialog : public QDialog {
    Q_OBJECT
public:
    // about: the document corrected, for the user ("nr 12, JPK_V7M (3) 02/2026,
    // złożony na bramce produkcyjnej ...").
    TCorrectionDialog(int original, const QString &about, QWidget *parent = nullptr);

    TCorrection::Request request() const;

    // For tests and the command line's wording: why the request is not
    // complete; empty when it is.
    QString incomplete() const;

    void setParts(TCorrection::Parts parts);
    void setRows(TCorrection::Rows rows, const QStringList &files);
    void setReason(const QString &reason);

public slots:
    void accept() override;

private:
    void follow();
    void addFiles();

    int original_;
    QButtonGroup *parts_ = nullptr;
    QButtonGroup *rows_ = nullptr;
    QListWidget *files_ = nullptr;
    QPushButton *add_ = nullptr, *remove_ = nullptr;
    QPlainTextEdit *reason_ = nullptr;
    QLabel *count_ = nullptr;
    QLabel *problem_ = nullptr;
};

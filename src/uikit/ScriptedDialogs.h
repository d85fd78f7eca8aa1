#pragma once

#include "uikit/Dialogs.h"

#include <QList>
#include <QPair>

#include <functional>

// Answers the program's dialogs from a script and records what was asked:
// for tests and for runs without a user. Unscripted questions get
// defaultAnswer; unscripted choosers get an empty result (cancelled).
class TScriptedDialogs : public TDialogs {
public:
    QStringList messages;  // texts of GetMessage, in order
    QStringList questions; // texts of GetDecision, in order
    QList<bool> answers;   // answers to the questions, taken from the front
    bool defaultAnswer = false;

    QList<QStringList> files; // answers to openFile / openFiles, from the front
    QStringList folders;      // answers to chooseFolder
    QStringList saveNames;    // answers to saveFile
    QStringList saveOffered;  // what each saveFile offered (its dir)
    QStringList captions;     // captions of every chooser asked, in order

    bool printAnswer = false; // the print dialog's answer
    int printCount = 0;       // print dialogs shown
    int previewCount = 0;     // previews shown
    // Answers print dialogs when set (it may set up the printer: a PDF file,
    // a page range, copies); else printAnswer.
    std::function<bool(QPrinter *)> onPrint;
    QList<QPair<int, int>> printRanges; // minPage, maxPage of each printRange
    QStringList openedDocuments;        // files given to openDocument
    bool documentOpens = true;          // openDocument's answer (false: no viewer)
    // Called with the preview's painter routine; default: paint nothing.
    std::function<void(QPrinter *, const std::function<void(QPrinter *)> &)> onPreview;

    // Answers other modal windows; default: record the class and reject.
    std::function<int(QDialog *)> onExec;
    QStringList executed; // class names of the modal windows run

    void message(QWidget *owner, const QString &text) override;
    bool decision(QWidget *owner, const QString &text) override;
    QString openFile(QWidget *owner, const QString &caption, const QString &dir,
                     const QString &filter) override;
    QStringList openFiles(QWidget *owner, const QString &caption, const QString &dir,
                          const QString &filter) override;
    QString chooseFolder(QWidget *owner, const QString &caption, const QString &dir) override;
    QString saveFile(QWidget *owner, const QString &caption, const QString &dir,
                     const QString &filter) override;
    bool print(QWidget *owner, QPrinter *printer) override;
    bool printRange(QWidget *owner, QPrinter *printer, int minPage, int maxPage) override;
    bool openDocument(QWidget *owner, const QString &fileName) override;
    void printPreview(QWidget *owner, QPrinter *printer,
                      const std::function<void(QPrinter *)> &paint) override;
    int exec(QDialog *dialog) override;
};

/*
 * Stands in for the user by logging each request in a public list or counter, then taking the next
 * prepared answer from the front of a queue or asking a callback. An empty queue or unset callback
 * falls back to a default, so no call waits for input.
 */
#include "uikit/ScriptedDialogs.h"

#include <QDialog>
#include <QMetaObject>

void TScriptedDialogs::message(QWidget *, const QString &text) {
    messages << text;
}

bool TScriptedDialogs::decision(QWidget *, const QString &text) {
    questions << text;
    return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
}

// Shares the files queue with openFiles and uses up a whole entry while returning just its first
// name: with {a, b} and {c} queued, two calls give a, then c.
QString TScriptedDialogs::openFile(QWidget *, const QString &caption, const QString &, const QString &) {
    captions << caption;
    const QStringList f = files.isEmpty() ? QStringList() : files.takeFirst();
    return f.isEmpty() ? QString() : f.first();
}

QStringList TScriptedDialogs::openFiles(QWidget *, const QString &caption, const QString &, const QString &) {
    captions << caption;
    return files.isEmpty() ? QStringList() : files.takeFirst();
}

QString TScriptedDialogs::chooseFolder(QWidget *, const QString &caption, const QString &) {
    captions << caption;
    return folders.isEmpty() ? QString() : folders.takeFirst();
}

QString TScriptedDialogs::saveFile(QWidget *, const QString &caption, const QString &dir, const QString &) {
    captions << caption;
    saveOffered << dir;
    return saveNames.isEmpty() ? QString() : saveNames.takeFirst();
}

bool TScriptedDialogs::print(QWidget *, QPrinter *printer) {
    ++printCount;
    return onPrint ? onPrint(printer) : printAnswer;
}

// The range is recorded but not set on the printer. The answer comes from print, so printCount
// rises here as well.
bool TScriptedDialogs::printRange(QWidget *owner, QPrinter *printer, int minPage, int maxPage) {
    printRanges << qMakePair(minPage, maxPage);
    return print(owner, printer);
}

bool TScriptedDialogs::openDocument(QWidget *, const QString &fileName) {
    openedDocuments << fileName;
    return documentOpens;
}

void TScriptedDialogs::printPreview(QWidget *, QPrinter *printer,
                                    const std::function<void(QPrinter *)> &paint) {
    ++previewCount;
    if (onPreview)
        onPreview(printer, paint);
}

int TScriptedDialogs::exec(QDialog *dialog) {
    executed << QString::fromLatin1(dialog->metaObject()->className());
    return onExec ? onExec(dialog) : int(QDialog::Rejected);
}

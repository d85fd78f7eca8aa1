#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QPrinter;
class QWidget;

// Every dialog the program shows goes through one TDialogs object, so a test
// (or a headless run) can answer them instead of a user.
//
//   GetMessage(text)          the message window TKomunikat
//   GetDecision(text)         the question window TPotwierdzenie; true only for "Tak"
//   TDialogs::current().openFile(...) / openFiles / chooseFolder / saveFile
//   TDialogs::current().print(owner, &printer)       the print dialog
//   TDialogs::current().printRange(owner, &printer, 1, pages)   ... with a page range
//   TDialogs::current().openDocument(owner, file)     a file in its default application
//   TDialogs::current().printPreview(owner, &printer, paint)
//   TDialogs::current().exec(&dialog)                 any other modal window
//
// The default implementation shows the real windows. A test installs its own
// with TDialogsScope (see TScriptedDialogs in shell/ScriptedDialogs.h):
//
//   TScriptedDialogs answers;
//   TDialogsScope scope(&answers);
//   answers.answers = {true};
//   ... drive the window ...
//   EXPECT_EQ(answers.questions, QStringList{"Na pewno ...?"});
//
// Owners may be null; the windows then centre on the main window (or the
// screen before it exists). File filters use the QFileDialog syntax
// ("Pliki JPK (*.xml);;Wszystkie pliki (*)"). An empty result means the user
// cancelled.
class TDialogs {
public:
    virtual ~TDialogs();

    virtual void message(QWidget *owner, const QString &text);
    virtual bool decision(QWidget *owner, const QString &text);

    virtual QString openFile(QWidget *owner, const QString &caption, const QString &dir,
                             const QString &filter);
    virtual QStringList openFiles(QWidget *owner, const QString &caption, const QString &dir,
                                  const QString &filter);
    virtual QString chooseFolder(QWidget *owner, const QString &caption, const QString &dir);
    virtual QString saveFile(QWidget *owner, const QString &caption, const QString &dir,
                             const QString &filter);

    // Lets the user choose and set up the printer; true to go on printing.
    virtual bool print(QWidget *owner, QPrinter *printer);
    // The print dialog offering the pages minPage..maxPage to narrow (the
    // choice lands in the printer's printRange, fromPage and toPage); with
    // maxPage 0 no range is offered. True to go on printing.
    virtual bool printRange(QWidget *owner, QPrinter *printer, int minPage, int maxPage);
    // Opens a file with the system's default application (a PDF in the
    // user's viewer); false when none could be started.
    virtual bool openDocument(QWidget *owner, const QString &fileName);
    // Shows a preview; paint draws the whole document onto the printer given
    // (the preview's, or the real one when the user prints from it).
    virtual void printPreview(QWidget *owner, QPrinter *printer,
                              const std::function<void(QPrinter *)> &paint);

    // Runs a modal window of the program (help, about, choices) and returns
    // its result (QDialog::Accepted / Rejected).
    virtual int exec(QDialog *dialog);

    // The dialogs in force: the one installed last, else the default.
    static TDialogs &current();

    // The owner to centre on when none is given: the main window, if any.
    static QWidget *defaultOwner(QWidget *owner);
    // Told by the main window when it is made (the kit knows no more of it).
    static void setMainWindow(QWidget *window);

private:
    friend class TDialogsScope;
    static TDialogs *installed_;
};

// Installs a TDialogs for its lifetime (the previous one comes back after).
class TDialogsScope {
public:
    explicit TDialogsScope(TDialogs *dialogs);
    ~TDialogsScope();
    TDialogsScope(const TDialogsScope &) = delete;
    TDialogsScope &operator=(const TDialogsScope &) = delete;

private:
    TDialogs *previous_;
};

// The program-wide message and question, as every window calls them.
void GetMessage(const QString &text, QWidget *owner = nullptr);
bool GetDecision(const QString &text, QWidget *owner = nullptr);

#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The send view's statements on the document table. The mark commands are
// fixed statements on the whole table; everything else binds its values.
// Each call commits at once; a mark met by another workstation's at the same
// moment is run again.
class TWysylkaDB {
public:
    explicit TWysylkaDB(const QSqlDatabase &db) : db_(db) {}

    enum TMark {
        ZaznaczAll,
        ZaznaczNiewyslane,
        ZaznaczWyslane,
        OdznaczAll,
        OdznaczNiewyslane,
        OdznaczWyslane
    };
    // Runs the command's statements in one transaction; false with errorText().
    bool Mark(TMark command);
    // The statements of a command, in order.
    static QStringList MarkStatements(TMark command);
    // Ticks an unticked document and unticks a ticked one.
    bool ToggleMark(int id);

    enum TDeleteResult {
        drDeleted, // every document given is gone with its rows and pages
        drHasSent, // refused, nothing deleted: the production gateway took one of them (120, 200)
        drFailed,  // the database refused; errorText() says why
    };
    // One transaction: a document whose production filing the gateway took
    // (120, 200) stops the whole deletion, also when that came after the
    // question was asked. The send journal stays as history.
    TDeleteResult DeleteDocuments(const QList<int> &ids);

    // The style block kept for the stored pages, and one stored page of a
    // document (empty when there is none).
    enum TFragment { fgNaglowek, fgSumy, fgVat7 };
    QString StyleHtml();
    QString FragmentHtml(TFragment fragment, int id);

    QString errorText() const { return error_; }

private:
    QSqlDatabase db_;
    QString error_;
};

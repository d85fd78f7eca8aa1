#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

// What sending and the UPO check write to the database, every value bound.
// Each write commits at once. Methods throw std::runtime_error with the
// engine's text when a statement fails.
class TSubmissionStore {
public:
    explicit TSubmissionStore(QSqlDatabase db);

    struct Document {
        bool found = false;
        int id = 0;
        QString reference;
        bool test = false;
        QDateTime sentAt; // null while unsent
        QString statusUpo;
        QString companyName; // F_NAZWA_SKR
    };
    Document Load(int id) const;
    // The document whose reference number this is (first by key), or not found.
    Document FindByReference(const QString &reference) const;

    // A successful send: the reference number, the time and the test flag;
    // the UPO status starts empty.
    void SaveSent(int id, const QString &reference, const QDateTime &when, bool test);
    // The last status code; empty writes NULL.
    void SaveUpoCode(int id, const QString &code);
    // The code 200 with its UPO, kept byte for byte with the document and
    // its reference number. A UPO already kept for that number stays as it
    // was.
    void SaveUpo(int id, const QString &reference, const QByteArray &upo);
    // The kept UPO of the document's reference number (or of the given one).
    QByteArray LoadUpo(int id, const QString &reference = QString()) const;

private:
    QSqlDatabase db_;
};

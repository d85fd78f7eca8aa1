#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// Where the Ministry's encryption certificates of the two gateways are
// looked for; the first file found wins: the user's own (put in by
// "taliron-cli certs --import"), then the ones an administrator put in for
// every user of the computer (/etc/taliron/), then the ones shipped with the
// program. In a program folder the three are one folder.
class TMinistryCerts {
public:
    // ProgramFolder: the user's folder and the shipped one are one folder.
    enum class Where { User, System, Shipped, ProgramFolder };
    struct Place {
        QString path;
        Where where;
    };

    // Folders end with "/"; an empty one is left out.
    TMinistryCerts(QString userFolder, QString systemFolder, QString shippedFolder);

    // rsa_test.pem, rsa.pem.
    static QString fileName(bool test);
    // For the user: where a file comes from.
    static QString whereText(Where where);

    // The places of a gateway's certificate in the order of the lookup, each
    // folder once.
    QList<Place> places(bool test) const;
    // The first of them that exists; the shipped one when none does.
    Place find(bool test) const;

    // Checks FILE (a certificate, an RSA key of at least 2048 bits, valid
    // now) and installs it as the user's certificate of the gateway, as PEM;
    // a file it replaces stays beside it as NAME.old. On refusal returns
    // false with the reason in error (Polish) and changes nothing.
    bool import(const QString &file, bool test, const QDateTime &now, QString *installed,
                QString *error) const;

private:
    QString userFolder_;
    QString systemFolder_;
    QString shippedFolder_;
};

#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh program folder in a temporary directory: sql/, xsd/ and help/
// copied from the source tree's data/, ini/ and fb/ empty, no database
// until one is asked for.
class TestHome {
public:
    enum class Db { None, Base, Upgraded };

    explicit TestHome(Db db = Db::None);
    ~TestHome();

    // The folder, ending with "/".
    QString path() const { return path_; }
    QString file(const QString &relative) const { return path_ + relative; }

    // Copies a database made by "taliron-cli initdb" (Base) and, for
    // Upgraded, brought up to date by "taliron-cli db-check". The templates
    // are made once per build and remade when the scripts change.
    void createDatabase(Db db);

    // Sets TALIRON_HOME to this folder for code that reads it.
    void exportHome() const;

    static QString sourceDir();
    static QString binDir();
    static QString fixturesDir();
    // ../shared/reference beside the repository, or TALIRON_REFERENCE_DIR;
    // empty when absent (tests then skip, saying why).
    static QString referenceDir();
    // Runs taliron-cli with --home set to this folder; returns the exit code.
    int runCli(const QStringList &args, QString *out = nullptr, QString *err = nullptr) const;

private:
    QTemporaryDir dir_;
    QString path_;
};

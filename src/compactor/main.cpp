// VivazizAZU: compacts the database of a Taliron program folder after the
// program has closed, then starts the program again.
//
//   VivazizAZU [--batch] [--no-restart] [--wait SECONDS] PROGRAM_PATH
//
// --batch: no dialogs (messages go to the console only); --no-restart: do
// not start the program afterwards. Exit codes: 0 done, 1 refused (the
// program still runs, or the database is on a server), 3 failed (the
// original database is untouched).

#include "compactor/Compactor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTextStream>

int main(int argc, char **argv) {
    bool batch = false, restart = true;
    int wait = 60;
    QString program;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--batch"))
            batch = true;
        else if (a == QLatin1String("--no-restart"))
            restart = false;
        else if (a == QLatin1String("--wait") && i + 1 < argc)
            wait = QString::fromLocal8Bit(argv[++i]).toInt();
        else
            program = a;
    }
    QTextStream err(stderr);
    if (argc == 3 && QLatin1String(argv[1]) == QLatin1String("--count")) {
        // Child mode of the compaction: row counts of one database file.
        QCoreApplication app(argc, argv);
        QString out, error;
        if (!TCompactor::printRowCounts(QString::fromLocal8Bit(argv[2]), &out, &error)) {
            err << error << Qt::endl;
            return 3;
        }
        QTextStream(stdout) << out;
        return 0;
    }
    if (program.isEmpty()) {
        err << "usage: VivazizAZU [--batch] [--no-restart] [--wait SECONDS] PROGRAM_PATH" << Qt::endl;
        return 2;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VivazizAZU"));
    TCompactor compactor(program);
    compactor.setCounterProgram(QCoreApplication::applicationFilePath());
    compactor.setProgress([&err](const QString &line) { err << line << Qt::endl; });
    const TCompactor::Result result = compactor.run(wait);
    err << compactor.message() << Qt::endl;
    if (!batch) {
        if (result == TCompactor::Result::Ok)
            QMessageBox::information(nullptr, QStringLiteral("Taliron"), compactor.message());
        else
            QMessageBox::warning(nullptr, QStringLiteral("Taliron"), compactor.message());
    }
    if (restart)
        QProcess::startDetached(program, {});
    switch (result) {
    case TCompactor::Result::Ok:
        return 0;
    case TCompactor::Result::Refused:
        return 1;
    case TCompactor::Result::Failed:
        break;
    }
    return 3;
}

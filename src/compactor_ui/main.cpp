// VivazizAZU: compacts the database of a Taliron program folder after the
// program has closed, then starts the program again.
//
//   VivazizAZU [--batch] [--no-restart] [--wait SECONDS] PROGRAM_PATH
//
// --batch: no window and no display needed (a scheduled job); the lines go
// to the console only. Otherwise a small window shows the steps and the
// outcome. --no-restart: do not start the program afterwards. Exit codes: 0 done, 1 refused (the
// program still runs, or the database is on a server), 3 failed (the
// original database is untouched).

#include "compactor/Compactor.h"
#include "compactor_ui/CompactorWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QTextStream>

#include <memory>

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

    // Batch work runs where no display is, so it never asks for one.
    std::unique_ptr<QCoreApplication> app =
        batch ? std::make_unique<QCoreApplication>(argc, argv) : std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VivazizAZU"));
    TCompactor compactor(program);
    compactor.setCounterProgram(QCoreApplication::applicationFilePath());
    TCompactor::Result result;
    if (batch) {
        compactor.setProgress([&err](const QString &line) { err << line << Qt::endl; });
        result = compactor.run(wait);
    } else {
        TCompactorWindow window(&compactor, wait);
        QObject::connect(&window, &TCompactorWindow::progress, &window,
                         [&err](const QString &line) { err << line << Qt::endl; });
        QObject::connect(&window, &TCompactorWindow::finished, app.get(), &QCoreApplication::quit,
                         Qt::QueuedConnection);
        window.show();
        window.start();
        QCoreApplication::exec();
        result = window.result();
    }
    err << compactor.message() << Qt::endl;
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

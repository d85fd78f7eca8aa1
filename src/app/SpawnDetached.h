#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Starts a program that outlives this one: no shell between (each argument
// reaches it as it stands), its own session, and the default signal state
// (the program keeps its quit signals blocked, see StartUp.cpp, and a child
// must not inherit that). The program is looked up in PATH when it holds no
// "/". True when the program could be started.
bool SpawnDetached(const QString &program, const QStringList &arguments,
                   const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

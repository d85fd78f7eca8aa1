#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Paths and small helpers shared by the jpkxml tests.
namespace jpktest {
QString fixture(const QString &relative); // tests/fixtures/<relative>
QString readText(const QString &path);
void writeText(const QString &path, const QString &text);
// The fixture's text with one replacement applied, written into dir.
QString variantOf(const QTemporaryDir &dir, const QString &fixtureRel, const QString &from, const QString &to,
                  const QString &name = QString());

// The official schemas (JPK_VAT and JPK_V7, with the July 2021 drafts of
// V7M(2)/V7K(2) under their draft namespaces) copied into a fresh folder
// (never into the repository); empty when the reference data is absent.
QString officialSchemaDir(QTemporaryDir &dir);
// The program's own schema folder (data/xsd) when it holds schemas.
QString programSchemaDir();
} // namespace jpktest

#pragma once

#include <QString>
#include <QTemporaryDir>

#include <ostream>

// gtest prints a QString as its text.
inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}

// Schema folders for the JPK_V7 tests.
namespace v7test {
// The program's own schema folder (data/xsd).
QString ownSchemas();
// The Ministry's schemas copied into dir (JPK_VAT and JPK_V7, the July 2021
// drafts under their draft namespaces); empty when the reference data is absent.
QString officialSchemas(QTemporaryDir &dir);
// The Ministry's example JPK_V7M(3); empty when absent.
QString ministryExample();
// The text of a file.
QString text(const QString &path);
} // namespace v7test

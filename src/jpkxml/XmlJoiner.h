#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <string_view>

class TXmlJoinOutput;
class TXmlJoinedRows;
struct TFormDescription;

// Writes one JPK_VAT file from a group of files that passed the schema and
// header checks: the header of the first file (adjusted), then every sale
// row of every file, then every purchase row, each section renumbered from
// 1. The output is UTF-8 without byte order mark, CR LF line ends, TAB
// indentation. Source files are read as streams and the output is written
// through a buffer, so memory stays flat whatever the sizes; the target is
// replaced only once it has been written completely.
class TXmlJoiner {
public:
    // done and total in bytes read from the source files.
    using Progress = std::function<void(qint64 done, qint64 total)>;

    TXmlJoiner();
    virtual ~TXmlJoiner();
    TXmlJoiner(const TXmlJoiner &) = delete;
    TXmlJoiner &operator=(const TXmlJoiner &) = delete;

    void setProgress(Progress progress) { progress_ = std::move(progress); }
    // Rows gathered while the files were checked (TXmlValidator::
    // setJoinAhead): a join of files they cover copies them instead of
    // reading the files again. Null: read the files.
    void setJoinedRows(const TXmlJoinedRows *rows) { joinedRows_ = rows; }

    // True when JoinFile was written completely. outMessage receives the
    // result lines. City and Fullname: the user's choices, or empty.
    bool JoinXML(const QStringList &FilesList, QStringList &outMessage, const QString &DateOd,
                 const QString &DateDo, const QString &JoinFile, const QString &City = QString(),
                 const QString &Fullname = QString(), bool SkipOptionalHeaderAtributes = false);

    // Why the last join failed (empty after a success).
    QString errorText() const { return error_; }
    // True when the last join was refused for its input (not a write error).
    bool refused() const { return refused_; }

    // The cleaning every row value, PelnaNazwa and Miejscowosc go through.
    static QString CleanValue(const QString &value);
    static void CleanValue(std::string_view value, std::string &out);
    // The same without a copy where nothing changes: a view of value (the
    // blanks at its ends left out), or of scratch holding the cleaned text.
    static std::string_view Cleaned(std::string_view value, std::string &scratch);

    // Written as NazwaSystemu into merged JPK_VAT(3) files.
    static QString NazwaSystemu();

private:
    bool WriteJoinFile();
    bool WriteHeader(TXmlJoinOutput &out);
    bool ReadRows(TXmlJoinOutput &out);
    bool CopyJoinedRows(TXmlJoinOutput &out);

    QStringList xmlListFiles;
    QString sDateOd;
    QString sDateDo;
    QString sMiejscowosc;
    QString sPelnaNazwa;
    QString sJoinFile;
    bool sSkipOptionalHeaderAtributes = false;

    const TFormDescription *form_ = nullptr; // the first file's, found by its header
    qint64 done_ = 0;
    qint64 total_ = 0;
    bool refused_ = false;
    QString error_;
    Progress progress_;
    const TXmlJoinedRows *joinedRows_ = nullptr;
};

#pragma once

#include "forms/FormDescription.h"
#include "jpkxml/XmlDumper.h"

#include <QString>
#include <QStringList>

#include <memory>

// Compares the headers (Naglowek, Podmiot1) of a group of files that passed
// the schema check, by the rules of the group's form (TFormRegistry): a
// blocking difference refuses the group, a differing field to settle (the
// city, the full name; for JPK_V7 the tax office, the names, the contact)
// must be chosen during the merge, a difference in optional fields makes
// the merged file leave them out. Report lines are inserted at the top of
// the caller's list, so the block found last is read first.
class TxmlValidatorHeaders {
public:
    TxmlValidatorHeaders();
    virtual ~TxmlValidatorHeaders();
    TxmlValidatorHeaders(const TxmlValidatorHeaders &) = delete;
    TxmlValidatorHeaders &operator=(const TxmlValidatorHeaders &) = delete;

    // True when the group may be merged; DateOd, DateDo, NIP and the three
    // flags are set then.
    bool CheckHeaderXMLFiles(const QStringList &FilesList, QStringList &outMessage);
    // Distinct Miejscowosc (PelnaNazwa) values in order of first occurrence.
    QStringList GetRequiredCityList(const QStringList &FilesList);
    QStringList GetRequiredFullNameList(const QStringList &FilesList);

    // The group's form (null before a check, or when it is not known).
    const TFormDescription *form() const { return form_; }
    // The fields to settle that differ in the group, in the form's order.
    const QList<TFormDescription::Choice> &requiredChoices() const { return choices_; }
    // Distinct non-empty values of a header field, in order of first occurrence.
    QStringList choiceValues(const QStringList &FilesList, const QString &field);

    bool GetRequiredCity() const { return RequiredCity; }
    bool GetRequiredFullName() const { return RequiredFullName; }
    bool GetSkipOptionalHeaderAtributes() const { return SkipOptionalHeaderAtributes; }
    QString DateOd() const { return sDateOd; }
    QString DateDo() const { return sDateDo; }
    QString NIP() const { return sNIP; }

    virtual bool HaveDump() const { return bool(Header); }
    virtual QStringList &DumpStrings();

    // A header field of a header dump as the comparisons read it (Podmiot1:
    // which kind of person; CelZlozenia 0 when absent).
    static QString fieldValue(const QStringList &dump, const QString &field);

private:
    void LoadHeader(const QString &file);
    QString GetHeaderValue(const QString &name) const;
    QStringList DistinctValues(const QStringList &FilesList, const QString &name);

    TXmlDumper XmlDumper;
    std::unique_ptr<QStringList> Header;
    QString sDateOd;
    QString sDateDo;
    QString sNIP;
    bool RequiredCity = false;
    bool RequiredFullName = false;
    bool SkipOptionalHeaderAtributes = false;
    const TFormDescription *form_ = nullptr;
    QList<TFormDescription::Choice> choices_;
};

#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <initializer_list>

// A command's arguments split into options and operands (files, keys,
// reference numbers). Anything starting with "-" is an option until "--",
// after which every argument is an operand: "merge -o W -- -x.xml" merges a
// file named "-x.xml". A lone "-" is an operand.
class TCliArgs {
public:
    struct Option {
        const char *name; // "--test", "-o"
        enum Kind {
            Flag,         // no value
            Value,        // the next argument is its value
            OptionalCount // a positive whole number may follow ("--wait 60")
        } kind = Flag;
    };

    TCliArgs(const QStringList &args, std::initializer_list<Option> options);

    // False when an option is unknown or lacks its value; error() then says
    // which, in the user's words.
    bool ok() const { return error_.isEmpty(); }
    QString error() const { return error_; }

    bool has(const char *option) const { return seen_.contains(QLatin1String(option)); }
    // The value given (the last one, when given twice); empty when none.
    QString value(const char *option) const { return seen_.value(QLatin1String(option)); }
    const QStringList &operands() const { return operands_; }

private:
    QHash<QString, QString> seen_;
    QStringList operands_;
    QString error_;
};

#include "cli/CliArgs.h"

#include <vector>

TCliArgs::TCliArgs(const QStringList &args, std::initializer_list<Option> options) {
    const std::vector<Option> known(options);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--")) {
            operands_ += args.mid(i + 1);
            return;
        }
        if (!a.startsWith(QLatin1Char('-')) || a.size() == 1) {
            operands_ << a;
            continue;
        }
        const Option *option = nullptr;
        for (const Option &o : known)
            if (a == QLatin1String(o.name))
                option = &o;
        if (!option) {
            if (error_.isEmpty())
                error_ = QStringLiteral("Nieznana opcja: %1").arg(a); // the usage shows the "--"
            continue;
        }
        QString value;
        if (option->kind == Option::Value) {
            if (i + 1 >= args.size()) {
                if (error_.isEmpty())
                    error_ = QStringLiteral("Opcja %1 wymaga wartości").arg(a);
                continue;
            }
            value = args.at(++i);
        } else if (option->kind == Option::OptionalCount && i + 1 < args.size()) {
            bool number = false;
            const int n = args.at(i + 1).toInt(&number);
            if (number && n > 0)
                value = args.at(++i);
        }
        seen_.insert(a, value);
    }
}

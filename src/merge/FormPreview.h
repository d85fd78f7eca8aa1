#pragma once

#include "forms/FormDescription.h"
#include "forms/RegisterTotals.h"

#include <QString>

#include <functional>

// The preview page of a JPK_V7 file, made from one streaming pass over it:
// the header and the subject, the sums of its registers with the rows
// marked DI and OFF, or its declaration as positions with their captions
// beside what the file's own registers give.
class TFormPreview {
public:
    enum class Part { Header, Sums, Declaration };
    using Progress = std::function<void(qint64 done, qint64 total)>;

    // The file's form when it has a declaration (JPK_V7); null otherwise or
    // when the file cannot be read.
    static const TFormDescription *formOf(const QString &file);

    // The page (css: the program's style block); empty with error set when
    // the file cannot be read.
    static QString html(const QString &file, Part part, const QString &css, QString *error = nullptr,
                        const Progress &progress = {});

    // The page from registers already added up (the file's name for the title).
    static QString page(const TFormDescription &form, const TRegisterTotals &file, const QString &name,
                        Part part, const QString &css);
};

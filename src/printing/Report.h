#pragma once

#include "printing/ReportPage.h"

#include <QHash>
#include <QList>
#include <QString>

// One report of a prepared set: its title and where its pages are.
struct TReportOutlineItem {
    QString title;
    int firstPage = 1; // from 1
    int pageCount = 0;
};

// A report built in code: a name (the PDF's file name), a description (its
// first line heads the report in a set) and pages. Each page prints as one
// sheet. Variables are set before painting and read by the memos that name
// them.
class TReport {
public:
    QString name;
    QString description;
    QList<TReportPage> pages;
    // The reports the pages came from, filled by appendPrepared.
    QList<TReportOutlineItem> outline;

    void setVariable(const QString &name, const QString &value) { variables_.insert(name, value); }
    QString variable(const QString &name) const { return variables_.value(name); }
    const QHash<QString, QString> &variables() const { return variables_; }

    // The first object of that name on any page, or null.
    TReportObject *findObject(const QString &objectName);
    const TReportObject *findObject(const QString &objectName) const;
    // Sets a memo's text; false when there is no object of that name.
    bool setText(const QString &objectName, const QString &text);
    // What a memo prints: its variable's value, or its own text.
    QString textOf(const TReportObject &object) const;

    // Appends the pages of another report (its variables stay its own: the
    // memos of the copied pages get their texts fixed).
    void appendPrepared(const TReport &other);

private:
    QHash<QString, QString> variables_;
};

#pragma once

#include "common/Money.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <set>

// What the registers of one file (or of a merged group) add up to, and what
// the file itself states: its control totals, its declaration, its header.
// TRegisterScan fills it in one pass over the file.
struct TRegisterTotals {
    // K_ number -> sum over the rows of a kind.
    std::map<int, TMoney> sale;        // sale rows, those with the skip mark (FP) left out
    std::map<int, TMoney> saleSkipped; // sale rows with the skip mark
    std::map<int, TMoney> purchase;
    std::map<int, TMoney> marked; // counted sale rows with the declaration's mark
    // K_ fields some counted row carries (a position is written when its field is).
    std::set<int> saleFields;
    std::set<int> purchaseFields;
    bool anyMarked = false;

    long long saleRows = 0; // all of them, skipped ones too
    long long purchaseRows = 0;
    long long skippedRows = 0;
    // Row marks counted for the user (DI, OFF): mark -> rows.
    QMap<QString, long long> saleAttention;
    QMap<QString, long long> purchaseAttention;
    // Rows whose KSeF number names another issuer than it should.
    QStringList ksefIssues;
    long long ksefIssueCount = 0;

    // As the file states them.
    bool hasSaleControl = false;
    bool hasPurchaseControl = false;
    QString saleCountStated, saleTotalStated;
    QString purchaseCountStated, purchaseTotalStated;
    bool hasDeclaration = false;
    QMap<QString, QString> declaration; // P_20 -> text as written
    QMap<QString, QString> header;      // first value of each header and subject field
    bool naturalPerson = false;         // Podmiot1 holds OsobaFizyczna

    // The rows of other (another file of a group) added; what a file
    // states stays this one's.
    void addRows(const TRegisterTotals &other) {
        for (const auto &[n, v] : other.sale)
            sale[n] += v;
        for (const auto &[n, v] : other.saleSkipped)
            saleSkipped[n] += v;
        for (const auto &[n, v] : other.purchase)
            purchase[n] += v;
        for (const auto &[n, v] : other.marked)
            marked[n] += v;
        saleFields.insert(other.saleFields.begin(), other.saleFields.end());
        purchaseFields.insert(other.purchaseFields.begin(), other.purchaseFields.end());
        anyMarked = anyMarked || other.anyMarked;
        saleRows += other.saleRows;
        purchaseRows += other.purchaseRows;
        skippedRows += other.skippedRows;
        for (auto it = other.saleAttention.begin(); it != other.saleAttention.end(); ++it)
            saleAttention[it.key()] += it.value();
        for (auto it = other.purchaseAttention.begin(); it != other.purchaseAttention.end(); ++it)
            purchaseAttention[it.key()] += it.value();
    }
};

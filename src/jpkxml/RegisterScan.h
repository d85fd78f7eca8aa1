#pragma once

#include "forms/FormDescription.h"
#include "forms/RegisterTotals.h"
#include "jpkxml/XmlStream.h"

#include <array>
#include <bitset>
#include <string>
#include <utility>
#include <vector>

// Adds up the registers of one file from the lines of its walk, as the
// file's form describes them: the K_ sums of each kind of row (sale rows
// with the skip mark apart), the marked rows, the marks counted for the
// user, the KSeF numbers of another issuer; and what the file states: its
// header, its controls, its declaration. Fed by a validation pass, so the
// file is read once.
class TRegisterScan {
public:
    explicit TRegisterScan(const TFormDescription &form);

    // One line of the walk; always true (every line is wanted).
    bool item(const TXmlDumpItem &item);
    // The walk ended (a row still open counts).
    void finish();

    // The totals; complete once finish() has run.
    const TRegisterTotals &totals() const { return totals_; }

    // At most this many KSeF issues are worded; the rest only counted.
    static constexpr int kIssueLines = 10;

private:
    enum class Where { Head, Row, Control, Declaration, Past };
    void endRow();
    void checkKsef();
    // Every row adds to a flat table; the maps of the totals are made once.
    static constexpr int kFields = 400; // K_ numbers go up to K_360
    enum Sum { SaleSum, SkippedSum, PurchaseSum, MarkedSum, SumKinds };
    struct Table {
        std::array<TMoney, kFields> sum{};
        std::bitset<kFields> used;
    };
    void add(Sum kind, int n, const TMoney &v);
    void fold();

    const TFormDescription &form_;
    TRegisterTotals totals_;

    std::string saleRow_, purchaseRow_, saleCtrl_, purchaseCtrl_;
    std::string saleCount_, saleTotal_, purchaseCount_, purchaseTotal_;
    std::string skipElement_, skipValue_, markElement_, markWith_, ksef_;
    std::string saleDocument_, purchaseDocument_, saleParty_, purchaseParty_;
    std::vector<std::string> attention_;

    std::array<Table, SumKinds> tables_;
    bool folded_ = false;

    Where where_ = Where::Head;
    int depth_ = 0; // of the row, control or declaration element
    bool sale_ = false;

    // The open row.
    std::vector<std::pair<int, TMoney>> amounts_;
    bool skipped_ = false, marked_ = false, markedWith_ = false;
    std::vector<bool> flagged_;
    std::array<std::vector<long long>, 2> attentionRows_; // sale, purchase: rows per mark
    std::string number_, party_, document_, partyNip_;
    std::string taxpayerNip_;
};

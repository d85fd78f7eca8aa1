#pragma once

#include "forms/FormDescription.h"
#include "jpkxml/XmlStream.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class TXmlJoinOutput;

// Writes the rows of a JPK file as the merged file holds them, from the
// lines of its walk: sale rows to one output, purchase rows to another,
// each value cleaned, zero amounts left out by the pair rule where the form
// says so, the row numbers renumbered. One object serves the files of a group in turn, or
// (numberMarks) one file whose row numbers are written later
// (TXmlJoinOutput::copyNumbered).
class TXmlRowJoin {
public:
    TXmlRowJoin(TXmlJoinOutput &sales, TXmlJoinOutput &purchases, const TFormDescription &form,
                bool numberMarks);
    ~TXmlRowJoin();
    TXmlRowJoin(const TXmlRowJoin &) = delete;
    TXmlRowJoin &operator=(const TXmlRowJoin &) = delete;

    void startFile();
    // One line of the file's walk; false when the file holds nothing more
    // for the rows, or a value cannot be written (failed()). Its name must
    // stay valid for the next two lines (the walkers' names are strings of
    // their parser's dictionary).
    bool item(const TXmlDumpItem &item);
    // The file ended; false when its last line cannot be written.
    bool endFile();

    // Each of files read again into the two outputs, both flushed after each
    // file; done counts the bytes read (from its value), progress hears it
    // against total. see, when set, gets every line too, and each walk goes
    // on to its file's end for it; fileRead after each file. Empty, or why
    // not.
    QString readFiles(const QStringList &files, qint64 &done, qint64 total,
                      const std::function<void(qint64 done, qint64 total)> &progress,
                      const std::function<void(const TXmlDumpItem &)> &see = {},
                      const std::function<void()> &fileRead = {});

    bool failed() const { return !failure_.isEmpty(); }
    // Why a value cannot be written ("Kwota nie jest liczbą: K_10=1,5").
    const QString &failure() const { return failure_; }

private:
    class RowWriter;
    // What a line's name means to the writers, worked out once a line.
    enum class Kind : unsigned char { Other, Row, Ctrl, Lp, Typ };
    struct Line {
        std::string_view name;  // the walk's dictionary string: it outlives the look-ahead
        std::string_view value; // cleaned: in the walk's text, or in store
        std::string store;      // the value's own copy once the walk's text moves on
        int depth = 0;
        bool attribute = false;
        bool namespaceDecl = false;
        Kind kind = Kind::Other;
        bool sale = false; // a Row, Ctrl or Lp of the sale section
        int amount = -2;   // K_NN: NN; K_ without two digits: -1; other names: -2
        void keep() {
            if (value.data() != store.data() || value.size() != store.size()) {
                store.assign(value);
                value = store;
            }
        }
    };
    void classify(Line &l) const;
    // Line cur with its neighbours; false once nothing more is wanted or
    // on a failure.
    bool process(const Line &cur, const Line *before, const Line *after);
    // A zero amount whose partner follows it: it waits for that line.
    bool waitsForNext(const Line &l) const;

    TXmlJoinOutput &salesOut_;
    TXmlJoinOutput &purchasesOut_;
    std::unique_ptr<RowWriter> sale_;
    std::unique_ptr<RowWriter> purchase_;
    // The names of the form's rows, controls and row numbers.
    struct Name {
        std::string text;
        Kind kind;
        bool sale;
    };
    Name names_[7];
    bool dropsZeros_ = false;
    std::array<bool, 100> netOfPair_{}; // K_NN is the net amount of a pair (its tax follows)
    // Lines are written as they come; only a zero amount of a pair waits
    // for the next line (the zero rule looks at both neighbours). prev is
    // the line before the one in hand; the three take turns.
    Line lines_[3];
    Line *prev_ = &lines_[0];
    Line *held_ = &lines_[1];
    Line *now_ = &lines_[2];
    bool havePrev_ = false;
    bool haveHeld_ = false;
    QString failure_;
};

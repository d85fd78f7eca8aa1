#pragma once

#include <QObject>
#include <QPointer>

class QComboBox;

// Lets a drop-down list of many entries (hundreds of client names or NIPs)
// be typed into: the entries holding the typed text, in any letter case,
// are offered under the field, and taking one chooses it as a click in the
// list would (the box's activated signal). A text that names one entry
// chooses it when the field is left; an empty field chooses the first
// entry (the "all" entry of a filter), shown as the empty field with the
// box's placeholder; any other text gives way to the entry chosen before.
// Entering the field selects its text, so typing replaces it.
//
// With parts taken (a filter's field), a text that names no entry is kept
// as it is when the field is left or Enter is pressed: the box has no
// entry chosen (position -1) and partChosen tells the text, so the filter
// can take every row holding it.
class TComboCompletion : public QObject {
    Q_OBJECT
public:
    enum class Parts { Refused, Taken };
    // Makes the box editable and owned by it; returns the helper.
    static TComboCompletion *attach(QComboBox *combo, Parts parts = Parts::Refused);
    // The part typed last, while no entry is chosen; empty otherwise.
    static QString partOf(const QComboBox *combo);

signals:
    // A text of no entry was kept (Parts::Taken).
    void partChosen(const QString &text);
    // The user typed a choice and confirmed it (an entry or a part), as
    // against picking one in the list.
    void typedChoice();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TComboCompletion(QComboBox *combo, Parts parts);
    void choose(int row);
    void settle();

    QPointer<QComboBox> combo_;
    Parts parts_;
};

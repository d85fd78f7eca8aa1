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
class TComboCompletion : public QObject {
    Q_OBJECT
public:
    // Makes the box editable and owned by it; returns the helper.
    static TComboCompletion *attach(QComboBox *combo);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TComboCompletion(QComboBox *combo);
    void choose(int row);
    void settle();

    QPointer<QComboBox> combo_;
};

#pragma once

#include "submission/UpoCheck.h"

#include <QList>
#include <QString>

#include <functional>

// What a batch of the send view (sends, UPO checks, an export) tells the
// window while it runs on a TBackgroundTask. Every handler is called on the
// task's thread (the window's), in the order the batch makes the events;
// any may be left empty.
struct TBatchEvents {
    // Document number of count, with its key, is being worked on.
    std::function<void(int number, int count, int id)> progress;
    // The pipeline began a stage (1..5) of the document in hand.
    std::function<void(int stage)> stage;
    // Lines for the log.
    std::function<void(const QList<TLogLine> &lines)> lines;
    // The outcome of one UPO check: the code ("200" only with a checked
    // receipt), the text of the check (then the receipt itself) and whether
    // it came from the test gateway.
    std::function<void(int id, const QString &code, const QString &text, bool test)> checked;
};

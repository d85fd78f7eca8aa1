// Work off the GUI thread: what reaches the window, in which order and on
// which thread, and how a cancel and a failure end the work.

#include "shell/BackgroundTask.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

TEST(BackgroundTask, ReportsAndResultsReachTheOwnerThreadInOrder) {
    TBackgroundTask task;
    const Qt::HANDLE gui = QThread::currentThreadId();
    QStringList seen;
    bool allOnGui = true;
    QObject::connect(&task, &TBackgroundTask::progressed,
                     [&](const QString &text, qint64 done, qint64 total) {
                         allOnGui = allOnGui && QThread::currentThreadId() == gui;
                         seen << QStringLiteral("%1 %2/%3").arg(text).arg(done).arg(total);
                     });
    Qt::HANDLE worker = nullptr;
    bool finished = false;
    ASSERT_TRUE(task.start(
        [&] {
            worker = QThread::currentThreadId();
            task.report(QStringLiteral("a"), 0, 100);
            task.report(QStringLiteral("a"), 0, 100); // the same again: dropped
            task.post([&] { seen << QStringLiteral("post 1"); });
            task.report(QStringLiteral("a"), 50, 100);
            task.post([&] { seen << QStringLiteral("post 2"); });
        },
        [&] {
            allOnGui = allOnGui && QThread::currentThreadId() == gui;
            seen << QStringLiteral("done");
            finished = true;
        }));
    EXPECT_TRUE(task.isRunning());
    EXPECT_FALSE(task.start([] {}, [] {})); // one piece of work at a time
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }));
    EXPECT_NE(worker, gui);
    EXPECT_TRUE(allOnGui);
    EXPECT_EQ(seen, (QStringList{"a 0/100", "post 1", "a 50/100", "post 2", "done"}));
    EXPECT_FALSE(task.isRunning());
    EXPECT_FALSE(task.wasCancelled());
    EXPECT_TRUE(task.error().isEmpty());
}

TEST(BackgroundTask, CancelStopsTheWorkAtItsNextReportAndDropsLaterPosts) {
    TBackgroundTask task;
    std::atomic<bool> started{false};
    std::atomic<bool> unwound{false};
    int posts = 0;
    bool finished = false;
    task.start(
        [&] {
            struct Tidy {
                std::atomic<bool> &flag;
                ~Tidy() { flag = true; }
            } tidy{unwound};
            for (qint64 i = 0;; ++i) {
                started = true;
                task.report(QStringLiteral("loop"), i % 100, 100);
                task.post([&] { ++posts; });
                QThread::msleep(1);
            }
        },
        [&] { finished = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }));
    task.cancel();
    const int postsAtCancel = posts;
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }));
    EXPECT_TRUE(task.wasCancelled());
    EXPECT_TRUE(task.error().isEmpty());
    EXPECT_TRUE(unwound);
    EXPECT_EQ(posts, postsAtCancel);

    // A cancel after the work's last check leaves it complete.
    finished = false;
    std::atomic<bool> release{false};
    task.start(
        [&] {
            while (!release)
                QThread::msleep(1);
        },
        [&] { finished = true; });
    task.cancel();
    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }));
    EXPECT_FALSE(task.wasCancelled());
}

// The question runs on the owner's thread after what was posted before it,
// and the work goes on with its answer.
TEST(BackgroundTask, AskWaitsForTheAnswerGivenOnTheOwnerThread) {
    TBackgroundTask task;
    const Qt::HANDLE gui = QThread::currentThreadId();
    QStringList seen;
    bool askedOnGui = false;
    bool finished = false;
    std::atomic<int> yes{0};
    task.start(
        [&] {
            task.post([&] { seen << QStringLiteral("post"); });
            for (bool answer : {true, false, true})
                if (task.ask([&, answer] {
                        askedOnGui = QThread::currentThreadId() == gui;
                        seen << QStringLiteral("question");
                        return answer;
                    }))
                    ++yes;
        },
        [&] { finished = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }));
    EXPECT_EQ(seen, (QStringList{"post", "question", "question", "question"}));
    EXPECT_TRUE(askedOnGui);
    EXPECT_EQ(yes, 2);
    // On the task's own thread the question is simply asked.
    EXPECT_TRUE(task.ask([] { return true; }));

    // Work without a task asks on the application's thread the same way.
    bool onGui = false;
    std::atomic<bool> answer{false};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        answer = TBackgroundTask::askOnAppThread([&] {
            onGui = QThread::currentThreadId() == gui;
            return true;
        });
    }));
    worker->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return worker->isFinished(); }));
    EXPECT_TRUE(answer);
    EXPECT_TRUE(onGui);
}

// A cancel while the work waits for an answer: no for an answer, the
// question never shown, progress() still goes through, report() stops it.
TEST(BackgroundTask, CancelWhileAskingAnswersNoWithoutAsking) {
    TBackgroundTask task;
    std::atomic<bool> asking{false};
    std::atomic<int> answer{-1};
    bool asked = false;
    QStringList progress;
    QObject::connect(&task, &TBackgroundTask::progressed,
                     [&](const QString &text, qint64, qint64) { progress << text; });
    bool finished = false;
    task.start(
        [&] {
            asking = true;
            answer = task.ask([&] {
                asked = true;
                return true;
            });
            task.progress(QStringLiteral("stored"), 1, 1);
            task.report(QStringLiteral("next"), 0, 1);
            answer = 2; // not reached
        },
        [&] { finished = true; });
    // The owner's thread is busy elsewhere: the question waits in the queue.
    while (!asking)
        QThread::msleep(1);
    QThread::msleep(20);
    task.cancel();
    QThread::msleep(200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }));
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(task.wasCancelled());
    // The part that runs to its end still shows how far it is.
    EXPECT_EQ(progress, QStringList{"stored"});
}

TEST(BackgroundTask, FailureIsTheExceptionsTextAndDestructionWaitsForTheWork) {
    TBackgroundTask task;
    bool finished = false;
    task.start([] { throw std::runtime_error("Nie można odczytać pliku"); }, [&] { finished = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }));
    EXPECT_EQ(task.error(), QStringLiteral("Nie można odczytać pliku"));
    EXPECT_FALSE(task.wasCancelled());

    // Destroyed while its work runs: the work is cancelled and waited for,
    // and its done handler never runs.
    std::atomic<bool> running{false}, ended{false};
    bool doneRan = false;
    {
        auto doomed = std::make_unique<TBackgroundTask>();
        TBackgroundTask *t = doomed.get();
        t->start(
            [t, &running, &ended] {
                running = true;
                struct End {
                    std::atomic<bool> &flag;
                    ~End() { flag = true; }
                } end{ended};
                for (;;) {
                    t->checkCancelled();
                    QThread::msleep(1);
                }
            },
            [&] { doneRan = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return running.load(); }));
    }
    EXPECT_TRUE(ended);
    QCoreApplication::processEvents();
    EXPECT_FALSE(doneRan);
}

#pragma once

#include "vylogic.h"

#include <QEventLoop>
#include <QTimer>

// Runs the event loop until done() holds, looking again after every status
// report. Unlike a polling wait it never sleeps between the chain's replies.
template<typename Done>
bool waitForStatus(VyLogic &engine, Done done, int timeout)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Queued, so that every other receiver of the report has seen it first.
    QObject::connect(
            &engine, &VyLogic::downloadStatusUpdated, &loop,
            [&] {
                if (done())
                    loop.quit();
            },
            Qt::QueuedConnection);
    timer.start(timeout);
    loop.exec();
    return done();
}

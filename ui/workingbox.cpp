/*
 * Blocks the caller until a piece of pending work finishes while still serving events. Work that
 * outlasts a brief wait and a silent delay gets a modal box; work that does not qualify goes to
 * the plain waiter.
 */
#include "ui/workingbox.h"

#include "ui/workingdialog.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace ui {

namespace {

void pause(int delayMs)
{
    QEventLoop loop;
    QTimer::singleShot(delayMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

void WorkingBox::wait(dal::PendingWork &work)
{
    if (work.isFinished())
        return;
    // Widgets need a QApplication and may only be used on its thread.
    if (work.mode() != dal::ExecutionMode::CancelDialog || !qobject_cast<QApplication *>(QCoreApplication::instance())
        || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        m_plain.wait(work);
        return;
    }

    if (work.finishesWithin(dal::EventLoopWaiter::briefWait))
        return;
    work.serveEventsFor(showDelayMs, QEventLoop::ExcludeUserInputEvents);
    if (work.isFinished())
        return;

    // Modal to the whole application: from now on input reaches the box only.
    WorkingDialog box(QApplication::activeWindow(), {.cancelOffered = work.canCancel()}, [&work] { work.cancel(); });
    box.show();
    while (!work.isFinished()) {
        QEventLoop loop;
        QObject::connect(&work, &dal::PendingWork::finished, &loop, &QEventLoop::quit);
        // Work that finished before the connection was made would never quit this loop, so the
        // state is checked again.
        if (!work.isFinished())
            loop.exec();
    }
    pause(hideDelayMs);
    box.hide();
}

WorkingBox &workingBox()
{
    static WorkingBox box;
    return box;
}

} // namespace ui

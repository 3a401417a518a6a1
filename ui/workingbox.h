#pragma once

#include "dal/waiter.h"

#include <QCoreApplication>
#include <QString>

namespace ui {

// The Working box: how the user-interface thread waits for a statement that may be cancelled.
// CancelDialog work runs silently for showDelayMs, input left queued; a statement still running then
// gets a modal box with the prompt and, when the backend can abort it, a Cancel button. The box stays
// up hideDelayMs after the statement ends, so that a brief flash does not look like a glitch.
// Blocking work gets the default waiter's behaviour.
class WorkingBox : public dal::Waiter
{
public:
    static QString caption() { return QStringLiteral("Working"); }
    static QString prompt() { return QCoreApplication::translate("Quillon", "Attendere. Lavoro in corso..."); }
    // objectName of the box's window and of its Cancel button, for whoever needs to find them.
    static QString boxName() { return QStringLiteral("FDGUIxAsyncExecuteDialog1"); }
    static QString cancelButtonName() { return QStringLiteral("btnCancel"); }

    int showDelayMs = 500;
    int hideDelayMs = 100;
    // How often a long loop of the user-interface thread (ProgressBox) lets the window repaint,
    // updates its count and looks at Cancel.
    int progressIntervalMs = 100;

    void wait(dal::PendingWork &work) override;

private:
    dal::EventLoopWaiter m_plain;
};

// The process's Working box, installed by setUpApplication.
WorkingBox &workingBox();

} // namespace ui

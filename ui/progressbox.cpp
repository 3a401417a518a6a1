#include "ui/progressbox.h"

#include "ui/workingbox.h"
#include "ui/workingdialog.h"

#include <QApplication>
#include <QLabel>

namespace ui {

ProgressBox::ProgressBox(QString progressFormat, QWidget *parent)
    : m_format(std::move(progressFormat)), m_parent(parent)
{
    m_clock.start();
}

ProgressBox::~ProgressBox()
{
    // What the loop held back is shown now that it has ended.
    if (m_gate)
        m_gate(true);
    if (m_box) {
        m_box->hide();
        delete m_box;
    }
}

bool ProgressBox::advance(qint64 done)
{
    if (m_cancelled)
        return false;
    // Without an application object there is nothing to show and no user to cancel.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return true;
    const qint64 now = m_clock.elapsed();
    if (m_lastTickMs < 0 || now - m_lastTickMs >= workingBox().progressIntervalMs)
        tick(done, now);
    return !m_cancelled;
}

void ProgressBox::tick(qint64 done, qint64 now)
{
    m_lastTickMs = now;
    if (!m_box && now >= workingBox().showDelayMs)
        showBox();
    if (m_label)
        m_label->setText(m_format.arg(done));
    if (m_gate)
        m_gate(true);
    // Before the box shows, input waits as it does behind the Working box; once it shows, it is
    // modal, so input can reach nothing but its Cancel.
    QCoreApplication::processEvents(m_box ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    if (m_gate)
        m_gate(false);
}

void ProgressBox::showBox()
{
    QWidget *parent = m_parent ? m_parent->window() : QApplication::activeWindow();
    auto *box = new WorkingDialog(parent, {.cancelOffered = true, .progressLine = true}, [this] { m_cancelled = true; });
    m_box = box;
    m_label = box->progressLabel();
    box->show();
}

} // namespace ui

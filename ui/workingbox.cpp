#include "ui/workingbox.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

namespace {

// Escape and the title bar's close button would otherwise dismiss the box while the statement still
// runs; both mean Cancel when Cancel is offered, and nothing otherwise.
class WorkingDialog : public QDialog
{
public:
    WorkingDialog(dal::PendingWork &work, QWidget *parent)
        : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
        , m_work(work)
    {
        setObjectName(WorkingBox::boxName());
        setWindowTitle(WorkingBox::caption());
        setWindowModality(Qt::ApplicationModal);
        auto *layout = new QVBoxLayout(this);
        auto *label = new QLabel(WorkingBox::prompt(), this);
        label->setObjectName(QStringLiteral("lblPrompt"));
        layout->addWidget(label);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
        m_cancel->setObjectName(WorkingBox::cancelButtonName());
        m_cancel->setAutoDefault(false);
        m_cancel->setVisible(work.canCancel());
        buttons->addWidget(m_cancel);
        buttons->addStretch();
        layout->addLayout(buttons);
        QObject::connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
    }

    void reject() override { cancel(); }

private:
    void cancel()
    {
        if (!m_cancel->isVisible() || !m_cancel->isEnabled())
            return;
        m_cancel->setEnabled(false);
        m_work.cancel();
    }

    dal::PendingWork &m_work;
    QPushButton *m_cancel = nullptr;
};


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
    WorkingDialog box(work, QApplication::activeWindow());
    box.show();
    while (!work.isFinished()) {
        QEventLoop loop;
        QObject::connect(&work, &dal::PendingWork::finished, &loop, &QEventLoop::quit);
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

#include "ui/progressbox.h"

#include "ui/workingbox.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

namespace {

// The Working box's look and names, with a line for the count; Escape and the title bar's close
// button mean Cancel.
class ProgressDialog : public QDialog
{
public:
    ProgressDialog(QWidget *parent, std::function<void()> onCancel)
        : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
        , m_onCancel(std::move(onCancel))
    {
        setObjectName(WorkingBox::boxName());
        setWindowTitle(WorkingBox::caption());
        setWindowModality(Qt::ApplicationModal);
        auto *layout = new QVBoxLayout(this);
        auto *prompt = new QLabel(WorkingBox::prompt(), this);
        prompt->setObjectName(QStringLiteral("lblPrompt"));
        layout->addWidget(prompt);
        label = new QLabel(this);
        label->setObjectName(ProgressBox::progressLabelName());
        layout->addWidget(label);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
        m_cancel->setObjectName(WorkingBox::cancelButtonName());
        m_cancel->setAutoDefault(false);
        buttons->addWidget(m_cancel);
        buttons->addStretch();
        layout->addLayout(buttons);
        QObject::connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
    }

    void reject() override { cancel(); }

    QLabel *label = nullptr;

private:
    void cancel()
    {
        if (!m_cancel->isEnabled())
            return;
        m_cancel->setEnabled(false);
        m_onCancel();
    }

    std::function<void()> m_onCancel;
    QPushButton *m_cancel = nullptr;
};

} // namespace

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
    auto *box = new ProgressDialog(parent, [this] { m_cancelled = true; });
    m_box = box;
    m_label = box->label;
    box->show();
}

} // namespace ui

/*
 * Builds the box shown during long work and funnels the button, Escape and window closing into one
 * cancel path. The button's own state is the guard: hidden means cancelling is not offered,
 * disabled means it was already asked for.
 */
#include "ui/workingdialog.h"

#include "ui/progressbox.h"
#include "ui/workingbox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

WorkingDialog::WorkingDialog(QWidget *parent, Parts parts, std::function<void()> onCancel)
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
    if (parts.progressLine) {
        m_progress = new QLabel(this);
        m_progress->setObjectName(ProgressBox::progressLabelName());
        layout->addWidget(m_progress);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(WorkingBox::cancelButtonName());
    // A QDialog's buttons are auto-default, so a stray Enter could otherwise cancel the work.
    m_cancel->setAutoDefault(false);
    m_cancel->setVisible(parts.cancelOffered);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
}

// QDialog sends Escape and close requests here; the base version is not called, so the box stays
// open.
void WorkingDialog::reject()
{
    cancel();
}

void WorkingDialog::cancel()
{
    // isHidden, not isVisible: the box may be asked before it is shown.
    if (m_cancel->isHidden() || !m_cancel->isEnabled())
        return;
    // Disabled before the callback runs, so a nested call returns at the check above.
    m_cancel->setEnabled(false);
    m_onCancel();
}

} // namespace ui

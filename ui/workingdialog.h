#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace ui {

// The Working box's window: its prompt, a line for a count when one is asked for, and Cancel when
// the work can be cancelled. Escape and the title bar's close button would otherwise dismiss the box
// while the work still runs; both mean Cancel when Cancel is offered, and nothing otherwise. Cancel
// acts once: the button is disabled at the first press.
class WorkingDialog : public QDialog
{
public:
    struct Parts
    {
        bool cancelOffered = true;
        bool progressLine = false;
    };

    WorkingDialog(QWidget *parent, Parts parts, std::function<void()> onCancel);

    void reject() override;

    // The count line, or null when the box has none.
    QLabel *progressLabel() const { return m_progress; }

private:
    void cancel();

    std::function<void()> m_onCancel;
    QPushButton *m_cancel = nullptr;
    QLabel *m_progress = nullptr;
};

} // namespace ui

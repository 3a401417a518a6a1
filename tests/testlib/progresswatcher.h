#pragma once

#include "ui/progressbox.h"
#include "ui/workingbox.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

// Watches the progress box of a long loop of the window (Save result, Copy, Count). The box is made
// to show at once and to look at Cancel at every step, so what the test sees does not depend on
// the machine's speed. Records every count the box shows and, given cancelAt, presses Cancel once
// the count has reached it.
class ProgressWatcher : public QObject
{
public:
    explicit ProgressWatcher(qint64 cancelAt = -1) : m_cancelAt(cancelAt)
    {
        ui::workingBox().showDelayMs = 0;
        ui::workingBox().progressIntervalMs = 0;
        connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start(0);
    }
    ~ProgressWatcher() override
    {
        const ui::WorkingBox defaults;
        ui::workingBox().showDelayMs = defaults.showDelayMs;
        ui::workingBox().progressIntervalMs = defaults.progressIntervalMs;
    }

    QList<qint64> counts;  // each count the box showed, in order, repeats left out
    bool pressed = false;

private:
    void look()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->objectName() != ui::WorkingBox::boxName() || !top->isVisible())
                continue;
            auto *label = top->findChild<QLabel *>(ui::ProgressBox::progressLabelName());
            if (!label || label->text().isEmpty())
                continue;
            bool isNumber = false;
            const qint64 count = label->text().section(QLatin1Char(' '), -1).toLongLong(&isNumber);
            if (!isNumber)
                continue;
            if (counts.isEmpty() || counts.constLast() != count)
                counts << count;
            if (m_cancelAt >= 0 && count >= m_cancelAt && !pressed) {
                pressed = true;
                QTest::mouseClick(top->findChild<QPushButton *>(ui::WorkingBox::cancelButtonName()), Qt::LeftButton);
            }
        }
    }

    qint64 m_cancelAt;
    QTimer m_timer;
};

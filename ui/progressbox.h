#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <functional>

class QDialog;
class QLabel;
class QWidget;

namespace ui {

// How a long loop on the user-interface thread (Save result, Copy, Count) keeps the window alive
// and lets the user stop it. The loop calls advance() as it goes (once per packet or table: it
// reads a clock). For the Working box's show delay the loop runs silently, input left queued and
// the window repainting a few times a second; after it a modal box like the Working box says how
// far the loop has gone and offers Cancel. advance() returns false once the user has cancelled.
class ProgressBox
{
public:
    // progressFormat holds %1 for the count so far, e.g. "Righe scritte: %1".
    ProgressBox(QString progressFormat, QWidget *parent);
    ~ProgressBox();
    ProgressBox(const ProgressBox &) = delete;
    ProgressBox &operator=(const ProgressBox &) = delete;

    // done: how far the loop has gone. False when the user has asked to stop.
    bool advance(qint64 done);
    bool cancelled() const { return m_cancelled; }

    // objectName of the label that shows the count, for whoever needs to find it.
    static QString progressLabelName() { return QStringLiteral("lblProgress"); }

    // Called around each time the loop lets the window repaint: a window that holds back its
    // repaints between two of them (to spare a repaint per log line) opens and closes the gate here.
    void setRepaintGate(std::function<void(bool open)> gate) { m_gate = std::move(gate); }

private:
    void tick(qint64 done, qint64 now);
    void showBox();

    QString m_format;
    QPointer<QWidget> m_parent;
    QElapsedTimer m_clock;
    qint64 m_lastTickMs = -1;
    bool m_cancelled = false;
    QDialog *m_box = nullptr;
    QLabel *m_label = nullptr;
    std::function<void(bool)> m_gate;
};

} // namespace ui

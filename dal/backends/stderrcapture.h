#pragma once

#include <QString>

namespace dal::odbc {

// Catches what a library writes on the process's standard error during one call, so that text
// can go into our own message instead of the user's terminal. Standard error is a process-wide
// file descriptor: captures are serialised, and lines not matched by `keep` (written meanwhile by
// other threads) are put back on the real standard error when the capture ends.
class StderrCapture
{
public:
    explicit StderrCapture(bool (*belongsToCall)(const QString &line));
    ~StderrCapture();
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    // Ends the capture (once) and returns the call's own lines.
    QString finish();

private:
    bool (*m_belongsToCall)(const QString &line);
    int m_savedFd = -1;
    int m_captureFd = -1;
    bool m_finished = false;
    QString m_text;
};

} // namespace dal::odbc

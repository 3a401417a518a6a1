#pragma once

#include <QString>

namespace dal::odbc {

// Catches what a library writes on the process's standard output and standard error during one
// call, so that its chatter can go into our own message instead of the user's terminal. Both are
// process-wide file descriptors: captures are serialised, and lines that `belongsToCall` does not
// claim (written meanwhile by other threads) are put back where they were going when the capture
// ends. `belongsToCall` sees the lines in order; `continued` carries over from one line to the
// next, for messages that quote multi-line text.
class OutputCapture
{
public:
    using Classifier = bool (*)(const QString &line, bool &continued);
    explicit OutputCapture(Classifier belongsToCall);
    ~OutputCapture();
    OutputCapture(const OutputCapture &) = delete;
    OutputCapture &operator=(const OutputCapture &) = delete;

    // Ends the capture (once) and returns the call's own lines.
    QString finish();

private:
    struct Channel
    {
        int fd = -1;
        int savedFd = -1;
        int captureFd = -1;
    };
    void start(Channel &channel, int fd);
    QString stop(Channel &channel);

    Classifier m_belongsToCall;
    Channel m_out;
    Channel m_err;
    bool m_finished = false;
    QString m_text;
};

} // namespace dal::odbc

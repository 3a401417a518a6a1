#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class TFormQuillon;

namespace app {

// The command line as a desktop program reads it: quillon [options] [FILE].
struct CommandLine
{
    std::optional<int> exitCode;  // set for --help and --version: print output and end
    QString output;
    QStringList problems;         // unknown options, surplus files: reported, then the window starts
    QString file;
};

// Parses arguments (the program's name first). Qt's own window options (-platform, -style, ...)
// are accepted and left to QApplication. Texts are in the user's language when a catalogue is
// installed.
CommandLine parseCommandLine(const QStringList &arguments);

// After the window is shown: logs the command line's problems and, for a database file, selects
// its tab with the file name filled in, ready to Connect; a file that is none gives one log line.
void applyCommandLine(TFormQuillon &window, const CommandLine &line);

} // namespace app

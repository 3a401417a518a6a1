#pragma once

#include <QString>

namespace ui {

// Everything the window asks the user goes through this seam, so that handlers can be driven
// headless by a scripted implementation. Filters use Qt's form: "Text (*.txt);;All files (*.*)".
class UserPrompts
{
public:
    virtual ~UserPrompts() = default;

    // True when the user answers Yes.
    virtual bool askYesNo(const QString &title, const QString &text) = 0;
    // The chosen path, or an empty string when the user cancels. The first filter is selected; the
    // default suffix is added to a name typed without one; an existing file is confirmed first.
    virtual QString chooseFileToSave(const QString &title, const QString &filter,
                                     const QString &defaultSuffix, const QString &proposedName) = 0;
    // The chosen path, or an empty string when the user cancels.
    virtual QString chooseFileToOpen(const QString &filter) = 0;
    virtual void reportError(const QString &text) = 0;
};

} // namespace ui

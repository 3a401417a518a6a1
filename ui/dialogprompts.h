#pragma once

#include "ui/userprompts.h"

#include <QPointer>
#include <QWidget>

namespace ui {

// The real prompts: modal Qt dialogs over the given window.
class DialogPrompts : public UserPrompts
{
public:
    explicit DialogPrompts(QWidget *parent);

    bool askYesNo(const QString &title, const QString &text) override;
    QString chooseFileToSave(const QString &title, const QString &filter,
                             const QString &defaultSuffix, const QString &proposedName) override;
    QString chooseFileToOpen(const QString &filter) override;
    void reportError(const QString &text) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace ui

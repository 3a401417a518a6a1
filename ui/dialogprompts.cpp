#include "ui/dialogprompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace ui {

DialogPrompts::DialogPrompts(QWidget *parent)
    : m_parent(parent)
{
}

bool DialogPrompts::askYesNo(const QString &title, const QString &text)
{
    return QMessageBox::question(m_parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
           == QMessageBox::Yes;
}

QString DialogPrompts::chooseFileToSave(const QString &title, const QString &filter,
                                        const QString &defaultSuffix, const QString &proposedName)
{
    QFileDialog dialog(m_parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setSizeGripEnabled(true);
    if (!proposedName.isEmpty())
        dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString DialogPrompts::chooseFileToOpen(const QString &filter)
{
    return QFileDialog::getOpenFileName(m_parent, QString(), QString(), filter);
}

void DialogPrompts::reportError(const QString &text)
{
    QMessageBox::critical(m_parent, QString(), text);
}

} // namespace ui

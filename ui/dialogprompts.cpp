#include "ui/dialogprompts.h"

#include <QCoreApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QMessageBox>

namespace ui {

QuestionBox::QuestionBox(QWidget *parent, const QString &title, const QString &text)
    : QMessageBox(parent)
{
    setObjectName(QStringLiteral("QuestionBox"));
    // Only the two answers end the box: no close button in the title bar, no default, no escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(title);
    setIcon(QMessageBox::Question);
    setTextFormat(Qt::PlainText);
    setText(text);
    m_yes = addButton(QCoreApplication::translate("Quillon", "&Sì"), QMessageBox::YesRole);
    m_no = addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    m_yes->setObjectName(QStringLiteral("btnYes"));
    m_no->setObjectName(QStringLiteral("btnNo"));
    m_yes->setAutoDefault(false);
    m_no->setAutoDefault(false);
}

bool QuestionBox::ask()
{
    exec();
    return clickedButton() == m_yes;
}

void QuestionBox::keyPressEvent(QKeyEvent *event)
{
    // QMessageBox treats a No button as the escape button when none is set.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QMessageBox::keyPressEvent(event);
}

void QuestionBox::closeEvent(QCloseEvent *event)
{
    // A close that does not come from one of the two buttons (the window manager's) is refused.
    if (!clickedButton()) {
        event->ignore();
        return;
    }
    QMessageBox::closeEvent(event);
}

DialogPrompts::DialogPrompts(QWidget *parent)
    : m_parent(parent)
{
}

bool DialogPrompts::askYesNo(const QString &title, const QString &text)
{
    QuestionBox box(m_parent, title, text);
    return box.ask();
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

#pragma once

#include "ui/userprompts.h"

#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QWidget>

namespace ui {

// The Yes/No question: title, question icon, the text wrapped, "&Sì" and "&No"; neither button is
// the default or the escape button, and the box has no close button, so only a click answers.
class QuestionBox : public QMessageBox
{
    Q_OBJECT
public:
    QuestionBox(QWidget *parent, const QString &title, const QString &text);
    // Shows the box modally; true on Yes alone.
    bool ask();
    QAbstractButton *yesButton() const { return m_yes; }
    QAbstractButton *noButton() const { return m_no; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QPushButton *m_yes = nullptr;
    QPushButton *m_no = nullptr;
};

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

/*
 * Brings a connection tab to the front with a file path filled in and the focus on its connect
 * button, if it has one; the connecting itself is not started here.
 */
#include "ui/formquillon.h"

#include "logic/connectionkinds.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

void TFormQuillon::prepareFileConnection(logic::ConnectionKind kind, const QString &path)
{
    const ConnectionTabWidgets &tab = connectionTabWidgets(kind);
    // A kind without a file name field leaves the window as it was, current page included.
    QLineEdit *field = fileNameField(kind);
    if (!field)
        return;
    PageControl1->setCurrentWidget(tab.page);
    field->setText(path);
    field->setCursorPosition(path.size());
    const QString connectButton = QStringLiteral("btn%1Connect").arg(QString::fromLatin1(tab.tab->buttons));
    if (auto *button = tab.page->findChild<QToolButton *>(connectButton))
        button->setFocus(Qt::OtherFocusReason);
}

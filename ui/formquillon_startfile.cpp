#include "ui/formquillon.h"

#include "logic/connectionkinds.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

void TFormQuillon::prepareFileConnection(FileConnection kind, const QString &path)
{
    const logic::ConnectionKind connection = [kind] {
        switch (kind) {
        case FileConnection::MSAccess:
            return logic::ConnectionKind::MSAccess;
        case FileConnection::Interbase:
            return logic::ConnectionKind::Interbase;
        case FileConnection::SQLite:
            break;
        }
        return logic::ConnectionKind::SQLite;
    }();
    const ConnectionTabWidgets &tab = connectionTabWidgets(connection);
    QLineEdit *field = fileNameField(connection);
    PageControl1->setCurrentWidget(tab.page);
    field->setText(path);
    field->setCursorPosition(path.size());
    const QString connectButton = QStringLiteral("btn%1Connect").arg(QString::fromLatin1(tab.tab->buttons));
    if (auto *button = tab.page->findChild<QToolButton *>(connectButton))
        button->setFocus(Qt::OtherFocusReason);
}

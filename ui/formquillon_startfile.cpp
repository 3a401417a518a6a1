#include "ui/formquillon.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

void TFormQuillon::prepareFileConnection(FileConnection kind, const QString &path)
{
    struct Target
    {
        QWidget *tab;
        QLineEdit *field;
        const char *connectButton;
    };
    const Target target = [&]() -> Target {
        switch (kind) {
        case FileConnection::MSAccess:
            return {TabSheetMSAccess, edtMSAccessFileName, "btnMSAccessConnect"};
        case FileConnection::Interbase:
            return {TabSheetInterbase, edtInterbaseFileName, "btnInterbaseConnect"};
        case FileConnection::SQLite:
            break;
        }
        return {TabSheetSQLite, edtSQLiteName, "btnSQLiteConnect"};
    }();
    PageControl1->setCurrentWidget(target.tab);
    target.field->setText(path);
    target.field->setCursorPosition(path.size());
    if (auto *button = target.tab->findChild<QToolButton *>(QString::fromLatin1(target.connectButton)))
        button->setFocus(Qt::OtherFocusReason);
}

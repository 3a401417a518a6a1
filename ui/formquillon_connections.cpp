#include "ui/formquillon.h"

#include "dal/connection.h"
#include "dal/dberror.h"
#include "dal/metainfoquery.h"
#include "dal/odbcdatasources.h"
#include "dal/query.h"
#include "support/elapsedtime.h"
#include "support/oledatetime.h"
#include "support/translation.h"
#include "ui/imagelists.h"
#include "logic/connectionprofile.h"
#include "ui/sqleditor.h"
#include "ui/userprompts.h"

#include <QCoreApplication>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTableView>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Field widths in the connection tabs, in pixels at the design density.
constexpr int serverWidth = 180;
constexpr int portWidth = 60;
constexpr int databaseWidth = 160;
constexpr int userWidth = 120;
constexpr int passwordWidth = 120;
constexpr int dataSourceWidth = 220;
constexpr int fileNameWidth = 420;
constexpr int tabButtonImageSize = 24;

struct TabBuilder
{
    QWidget *page;
    QHBoxLayout *row;

    TabBuilder(QTabWidget *tabs, const char *name, const QIcon &icon, const QString &caption)
        : page(new QWidget)
        , row(new QHBoxLayout(page))
    {
        page->setObjectName(QString::fromLatin1(name));
        row->setContentsMargins(6, 2, 6, 2);
        row->setSpacing(8);
        tabs->addTab(page, icon, caption);
    }

    // A label above its field; the label names the field for assistive technology too.
    QVBoxLayout *column(const QString &label, QWidget *field, QWidget *extra = nullptr)
    {
        auto *column = new QVBoxLayout;
        column->setSpacing(1);
        auto *caption = new QLabel(label, page);
        caption->setBuddy(field);
        column->addWidget(caption);
        if (extra) {
            auto *line = new QHBoxLayout;
            line->setSpacing(2);
            line->addWidget(field);
            line->addWidget(extra);
            column->addLayout(line);
        } else {
            column->addWidget(field);
        }
        row->addLayout(column);
        return column;
    }

    QLineEdit *edit(const char *name, const QString &label, int width, const QString &text = QString())
    {
        auto *field = new QLineEdit(text, page);
        field->setObjectName(QString::fromLatin1(name));
        field->setFixedWidth(width);
        column(label, field);
        return field;
    }

    QLineEdit *password(const char *name)
    {
        QLineEdit *field = edit(name, QStringLiteral("Password"), passwordWidth);
        field->setEchoMode(QLineEdit::Password);
        // One asterisk per character, whatever the style would draw.
        field->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
        return field;
    }

    QCheckBox *readOnly(const char *name)
    {
        auto *box = new QCheckBox(QStringLiteral("Read only"), page);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(true);
        auto *column = new QVBoxLayout;
        column->addStretch();
        column->addWidget(box);
        row->addLayout(column);
        return box;
    }
};

} // namespace

void TFormQuillon::createConnectionTabs()
{
    PageControl1->setDocumentMode(true);
    PageControl1->setIconSize(QSize(ui::imageListSize, ui::imageListSize));

    {
        TabBuilder tab(PageControl1, "TabSheetODBC", ui::dbmsImage(0), QStringLiteral("   ODBC   "));
        TabSheetODBC = tab.page;
        edtODBCNome = new QComboBox(tab.page);
        edtODBCNome->setObjectName(QStringLiteral("edtODBCNome"));
        edtODBCNome->setEditable(true);
        edtODBCNome->setCompleter(nullptr);
        edtODBCNome->setInsertPolicy(QComboBox::NoInsert);
        edtODBCNome->setMaxVisibleItems(18);
        edtODBCNome->setFixedWidth(dataSourceWidth);
        tab.column(QCoreApplication::translate("Quillon", "Origine dati"), edtODBCNome);
        edtODBCUser = tab.edit("edtODBCUser", QCoreApplication::translate("Quillon", "Utente"), userWidth);
        edtODBCPassword = tab.password("edtODBCPassword");
        edtODBCReadOnly = tab.readOnly("edtODBCReadOnly");
        addConnectButtons(tab.page, tab.row, QStringLiteral("ODBC"));
    }
    {
        TabBuilder tab(PageControl1, "TabSheetPG", ui::dbmsImage(1), QStringLiteral("   PostgreSQL   "));
        TabSheetPG = tab.page;
        edtPGServer = tab.edit("edtPGServer", QStringLiteral("Server"), serverWidth);
        edtPGPort = tab.edit("edtPGPort", QCoreApplication::translate("Quillon", "Porta"), portWidth, QStringLiteral("5432"));
        edtPGDatabase = tab.edit("edtPGDatabase", QStringLiteral("Database"), databaseWidth);
        edtPGUser = tab.edit("edtPGUser", QCoreApplication::translate("Quillon", "Utente"), userWidth);
        edtPGPassword = tab.password("edtPGPassword");
        edtPGReadOnly = tab.readOnly("edtPGReadOnly");
        addConnectButtons(tab.page, tab.row, QStringLiteral("PG"));
    }
    {
        TabBuilder tab(PageControl1, "TabSheetMySQL", ui::dbmsImage(2), QStringLiteral("   MySQL   "));
        TabSheetMySQL = tab.page;
        edtMySQLServer = tab.edit("edtMySQLServer", QStringLiteral("Server"), serverWidth);
        edtMySQLPort = tab.edit("edtMySQLPort", QCoreApplication::translate("Quillon", "Porta"), portWidth, QStringLiteral("3306"));
        edtMySQLDatabase = tab.edit("edtMySQLDatabase", QStringLiteral("Database"), databaseWidth);
        edtMySQLUser = tab.edit("edtMySQLUser", QCoreApplication::translate("Quillon", "Utente"), userWidth);
        edtMySQLPassword = tab.password("edtMySQLPassword");
        edtMySQLReadOnly = tab.readOnly("edtMySQLReadOnly");
        addConnectButtons(tab.page, tab.row, QStringLiteral("MySQL"));
    }
    {
        TabBuilder tab(PageControl1, "TabSheetMSSQL", ui::dbmsImage(4), QStringLiteral("   MS-SQL   "));
        TabSheetMSSQL = tab.page;
        edtMSSQLServer = tab.edit("edtMSSQLServer", QStringLiteral("Server"), serverWidth);
        edtMSSQLdatabase = tab.edit("edtMSSQLdatabase", QStringLiteral("Database"), databaseWidth);
        edtMSSQLUser = tab.edit("edtMSSQLUser", QCoreApplication::translate("Quillon", "Utente"), userWidth);
        edtMSSQLPassword = tab.password("edtMSSQLPassword");
        edtMSSQLReadOnly = tab.readOnly("edtMSSQLReadOnly");
        addConnectButtons(tab.page, tab.row, QStringLiteral("MSSQL"));
    }
    {
        TabBuilder tab(PageControl1, "TabSheetSQLite", ui::dbmsImage(3), QStringLiteral("   SQLite   "));
        TabSheetSQLite = tab.page;
        edtSQLiteName = new QLineEdit(tab.page);
        edtSQLiteName->setObjectName(QStringLiteral("edtSQLiteName"));
        edtSQLiteName->setFixedWidth(fileNameWidth);
        tab.column(QCoreApplication::translate("Quillon", "Database (nome del file)"), edtSQLiteName,
                   createBrowseButton(tab.page, edtSQLiteName,
                                      QStringLiteral("SDB files (*.sdb);;All files (*.*)")));
        edtSQLiteReadOnly = tab.readOnly("edtSQLiteReadOnly");
        addConnectButtons(tab.page, tab.row, QStringLiteral("SQLite"));
    }
    {
        TabBuilder tab(PageControl1, "TabSheetMSAccess", ui::dbmsImage(5), QStringLiteral("   MS Access   "));
        TabSheetMSAccess = tab.page;
        edtMSAccessFileName = new QLineEdit(tab.page);
        edtMSAccessFileName->setObjectName(QStringLiteral("edtMSAccessFileName"));
        edtMSAccessFileName->setFixedWidth(fileNameWidth);
        tab.column(QCoreApplication::translate("Quillon", "Database (nome del file)"), edtMSAccessFileName,
                   createBrowseButton(tab.page, edtMSAccessFileName,
                                      QStringLiteral("MDB files (*.mdb);;All files (*.*)")));
        edtMSAccessReadOnly = tab.readOnly("edtMSAccessReadOnly");
        addConnectButtons(tab.page, tab.row, QStringLiteral("MSAccess"));
    }
    {
        TabBuilder tab(PageControl1, "TabSheetInterbase", ui::dbmsImage(6),
                       QStringLiteral("  Interbase/Firebird  "));
        TabSheetInterbase = tab.page;
        edtInterbaseFileName = new QLineEdit(tab.page);
        edtInterbaseFileName->setObjectName(QStringLiteral("edtInterbaseFileName"));
        edtInterbaseFileName->setFixedWidth(fileNameWidth);
        tab.column(QCoreApplication::translate("Quillon", "Database (nome del file)"), edtInterbaseFileName,
                   createBrowseButton(tab.page, edtInterbaseFileName,
                                      QStringLiteral("FDB files (*.fdb);;All files (*.*)")));
        edtInterbaseUser = tab.edit("edtInterbaseUser", QCoreApplication::translate("Quillon", "Utente"), userWidth);
        edtInterbasePassword = tab.password("edtInterbasePassword");
        edtInterbaseReadOnly = tab.readOnly("edtInterbaseReadOnly");
        addConnectButtons(tab.page, tab.row, QStringLiteral("Interbase"));
    }

    // Only a page the user can see counts as shown: the restore before the first show selects a
    // page too, and FormShow then looks after the ODBC page itself.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (isVisible() && PageControl1->widget(index) == TabSheetODBC)
            TabSheetODBCShow();
    });
}

QToolButton *TFormQuillon::createBrowseButton(QWidget *page, QLineEdit *field, const QString &filter)
{
    auto *button = new QToolButton(page);
    button->setObjectName(field->objectName() + QStringLiteral("Browse"));
    button->setIcon(ui::browseImage());
    button->setText(QStringLiteral("…"));
    button->setToolTip(QCoreApplication::translate("Quillon", "Sfoglia"));
    button->setAccessibleName(QCoreApplication::translate("Quillon", "Sfoglia"));
    button->setFocusPolicy(Qt::StrongFocus);
    connect(button, &QToolButton::clicked, this, [this, field, filter] {
        // The path goes in as chosen, without quotes.
        const QString path = m_prompts->chooseFileToOpen(filter);
        if (!path.isEmpty())
            field->setText(path);
    });
    return button;
}

void TFormQuillon::addConnectButtons(QWidget *page, QHBoxLayout *row, const QString &kind)
{
    row->addStretch(1);
    const std::pair<QAction *, QString> buttons[] = {{actConnectDB, QStringLiteral("Connect")},
                                                     {actDisconnectDB, QStringLiteral("Disconnect")}};
    for (const auto &[action, name] : buttons) {
        auto *button = new QToolButton(page);
        button->setObjectName(QStringLiteral("btn%1%2").arg(kind, name));
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize(QSize(tabButtonImageSize, tabButtonImageSize));
        button->setAutoRaise(false);
        button->setFocusPolicy(Qt::StrongFocus);
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
}

void TFormQuillon::TabSheetODBCShow()
{
    LoadODBCDataSources();
}

void TFormQuillon::LoadODBCDataSources()
{
    // Read once per run: a list that already holds names is left alone.
    if (edtODBCNome->count() > 0)
        return;
    // Filling the list selects its first name; the typed or restored name must stay.
    const QString typed = edtODBCNome->currentText();
    edtODBCNome->clear();
    edtODBCNome->addItems(dal::listOdbcDataSources());
    edtODBCNome->setEditText(typed);
}

void TFormQuillon::setUpConnection()
{
    connect(ADConnection1, &dal::Connection::beforeConnect, this, &TFormQuillon::ADConnection1BeforeConnect);
    connect(ADConnection1, &dal::Connection::afterConnect, this, &TFormQuillon::ADConnection1AfterConnect);
    connect(ADConnection1, &dal::Connection::afterDisconnect, this, &TFormQuillon::ADConnection1AfterDisconnect);
    setGridReadOnly(true);

    // Until the first Connect, a statement opens a Firebird connection with the configured
    // credentials; they live in the settings (written by an administrator, never by the window)
    // rather than in the program.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromLatin1(settingsOrganization), QString::fromLatin1(settingsApplication));
    // This is the first read of the stored settings in the window's life; Qt reports a damaged file
    // only to the first reader, so the restore that follows at show time is told from here.
    m_settingsStatusAtStart = settings.status();
    settings.beginGroup(QString::fromLatin1(settingsGroup));
    const bool usable = m_settingsStatusAtStart == QSettings::NoError;
    ADConnection1->setDriverId(QStringLiteral("IB"));
    ADConnection1->params().clear();
    ADConnection1->params().add(QStringLiteral("User_Name"),
                                usable ? settings.value(QStringLiteral("DefaultConnection.User_Name")).toString() : QString());
    ADConnection1->params().add(QStringLiteral("Password"),
                                usable ? settings.value(QStringLiteral("DefaultConnection.Password")).toString() : QString());
}

void TFormQuillon::setGridReadOnly(bool readOnly)
{
    DBGrid->setProperty("readOnly", readOnly);
    applyGridReadOnly(readOnly);
}

bool TFormQuillon::gridReadOnly() const
{
    return DBGrid->property("readOnly").toBool();
}

void TFormQuillon::actConnectDBExecute()
{
    if (!settleGridEdit())
        return;
    ADConnection1->setConnected(false);
    ui::setEditorDialect(memoSQL, ui::SqlDialect::sqlStandard);

    dal::ConnectionOptions &options = ADConnection1->options();
    options.resource.autoReconnect = true;
    options.format.strsEmpty2Null = false;
    options.format.strsTrim = true;
    options.format.maxStringSize = 8192;
    options.resource.silentMode = true;
    options.loginPrompt = false;
    options.format.mapRules.clear();
    options.format.mapRules.append({dal::DataType::BCD, dal::DataType::Extended});
    options.format.mapRules.append({dal::DataType::FmtBCD, dal::DataType::Extended});
    options.format.ownMapRules = true;
    options.resource.paramCreate = false;
    options.resource.macroCreate = false;
    options.resource.macroExpand = false;
    options.update.checkRequired = false;
    options.update.checkReadOnly = false;

    ADConnection1->params().clear();

    struct Tab
    {
        QWidget *page;
        logic::ConnectionKind kind;
        logic::ConnectionFields fields;
        QCheckBox *readOnly;
    };
    using logic::ConnectionKind;
    const Tab tabs[] = {
        {TabSheetODBC, ConnectionKind::ODBC,
         {edtODBCNome->currentText(), {}, {}, {}, edtODBCUser->text(), edtODBCPassword->text()}, edtODBCReadOnly},
        {TabSheetPG, ConnectionKind::PostgreSQL,
         {{}, edtPGServer->text(), edtPGPort->text(), edtPGDatabase->text(), edtPGUser->text(), edtPGPassword->text()},
         edtPGReadOnly},
        {TabSheetMySQL, ConnectionKind::MySQL,
         {{}, edtMySQLServer->text(), edtMySQLPort->text(), edtMySQLDatabase->text(), edtMySQLUser->text(),
          edtMySQLPassword->text()},
         edtMySQLReadOnly},
        {TabSheetSQLite, ConnectionKind::SQLite, {{}, {}, {}, edtSQLiteName->text(), {}, {}}, edtSQLiteReadOnly},
        {TabSheetMSSQL, ConnectionKind::MSSQL,
         {{}, edtMSSQLServer->text(), {}, edtMSSQLdatabase->text(), edtMSSQLUser->text(), edtMSSQLPassword->text()},
         edtMSSQLReadOnly},
        {TabSheetMSAccess, ConnectionKind::MSAccess, {{}, {}, {}, edtMSAccessFileName->text(), {}, {}},
         edtMSAccessReadOnly},
        {TabSheetInterbase, ConnectionKind::Interbase,
         {{}, {}, {}, edtInterbaseFileName->text(), edtInterbaseUser->text(), edtInterbasePassword->text()},
         edtInterbaseReadOnly},
    };
    for (const Tab &tab : tabs) {
        if (PageControl1->currentWidget() != tab.page)
            continue;
        const logic::ConnectionProfile profile = logic::connectionProfile(tab.kind, tab.fields);
        ADConnection1->setDriverId(profile.driverId);
        for (const QString &line : profile.lines)
            ADConnection1->params().append(line);
        setGridReadOnly(tab.readOnly->isChecked());
        ui::setEditorDialect(memoSQL, profile.dialect);
        if (profile.hidesOtherTabs) {
            for (const Tab &other : tabs)
                PageControl1->setTabVisible(PageControl1->indexOf(other.page), other.page == tab.page);
        }
    }

    const bool readOnly = gridReadOnly();
    options.tx.readOnly = readOnly;
    options.update.readOnly = readOnly;
    qry->updateOptions().readOnly = readOnly;
    MetaInfoQuery->updateOptions().readOnly = readOnly;

    try {
        ADConnection1->setConnected(true);
    } catch (const dal::DbError &error) {
        // The layer has already taken any password out of the message.
        AddToLog(error.message());
    }
}

void TFormQuillon::actDisconnectDBExecute()
{
    if (!settleGridEdit())
        return;
    ADConnection1->setConnected(false);
    for (QWidget *page : {TabSheetODBC, TabSheetPG, TabSheetMySQL, TabSheetSQLite, TabSheetMSSQL, TabSheetMSAccess,
                          TabSheetInterbase})
        PageControl1->setTabVisible(PageControl1->indexOf(page), true);
}

void TFormQuillon::ADConnection1BeforeConnect()
{
    tstart = m_clock();
}

void TFormQuillon::ADConnection1AfterConnect()
{
    static const char *const elapsedPrefix = QT_TRANSLATE_NOOP("Quillon", "Tempo impiegato: ");
    AddToLog(QCoreApplication::translate("Quillon", "Connessione aperta.  ")
             + support::TempoImpiegato(QString::fromUtf8(elapsedPrefix), support::toOleDate(tstart)));
    actDisconnectDB->setEnabled(true);
    actConnectDB->setEnabled(false);
    actMetaInfoTables->setEnabled(true);
    actMetaInfoFields->setEnabled(true);
    actMetaInfoCount->setEnabled(true);
}

void TFormQuillon::ADConnection1AfterDisconnect()
{
    actDisconnectDB->setEnabled(false);
    actConnectDB->setEnabled(true);
    actMetaInfoTables->setEnabled(false);
    actMetaInfoFields->setEnabled(false);
    actMetaInfoCount->setEnabled(false);
}

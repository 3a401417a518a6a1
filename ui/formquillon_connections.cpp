/*
 * Builds the connection tabs from the table in logic::connectionTabs() and turns the tab in front
 * into an open connection. Each tab's widgets are kept in the order of its field specs, and the
 * lookups and the reading of typed values depend on that pairing. The tabs must be created before
 * a page or field is looked up, because a kind without a tab is fatal. On Connect the typed values
 * become a profile of driver, parameter lines and dialect, and the connection's own signals then
 * log the elapsed time and refresh the actions.
 */
#include "ui/formquillon.h"
#include "ui/handlerguard.h"

#include "dal/connection.h"
#include "dal/dberror.h"
#include "dal/metainfoquery.h"
#include "dal/odbcdatasources.h"
#include "dal/query.h"
#include "support/elapsedtime.h"
#include "support/oledatetime.h"
#include "support/translation.h"
#include "logic/connectionkinds.h"
#include "ui/imagelists.h"
#include "logic/connectionprofile.h"
#include "ui/resultgrid/resultgrid.h"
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
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int tabButtonImageSize = 24;

struct TabBuilder
{
    QWidget *page;
    QHBoxLayout *row;

    // Members are initialised in declaration order, so page must stay declared before row, whose
    // layout is installed on it. The page has no parent until addTab hands it to the tab widget.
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
        // An extra widget such as the browse button shares the field's line, so the caption stays
        // above the field alone.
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

    QLineEdit *edit(const logic::ConnectionField &spec)
    {
        auto *field = new QLineEdit(QString::fromLatin1(spec.initialText), page);
        field->setObjectName(QString::fromLatin1(spec.name));
        field->setFixedWidth(spec.width);
        if (spec.editor == logic::FieldEditor::Password) {
            field->setEchoMode(QLineEdit::Password);
            // One asterisk per character, whatever the style would draw.
            field->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
        }
        return field;
    }

    QComboBox *dataSourceList(const logic::ConnectionField &spec)
    {
        auto *field = new QComboBox(page);
        field->setObjectName(QString::fromLatin1(spec.name));
        // Editable, so a name missing from the list can still be typed. NoInsert keeps typed text
        // out of the items, which matters because LoadODBCDataSources takes a non-empty list as
        // already loaded.
        field->setEditable(true);
        field->setCompleter(nullptr);
        field->setInsertPolicy(QComboBox::NoInsert);
        field->setMaxVisibleItems(18);
        field->setFixedWidth(spec.width);
        return field;
    }

    QCheckBox *readOnly(const char *name)
    {
        auto *box = new QCheckBox(QStringLiteral("Read only"), page);
        box->setObjectName(QString::fromLatin1(name));
        // Starts ticked, so writing to the database takes a deliberate untick before Connect.
        box->setChecked(true);
        auto *column = new QVBoxLayout;
        // The stretch pushes the box down, level with the fields rather than with their captions.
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
    // Each entry stores the address of its tab, so the loop must bind by reference; a by-value
    // copy would leave that pointer dangling after the iteration.
    for (const logic::ConnectionTab &tab : logic::connectionTabs())
        m_connectionTabs.push_back(createConnectionTab(tab));

    // Only a page the user can see counts as shown: the restore before the first show selects a
    // page too, and FormShow then looks after the ODBC page itself.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (isVisible() && PageControl1->widget(index) == connectionPage(logic::ConnectionKind::ODBC))
            TabSheetODBCShow();
    });
}

TFormQuillon::ConnectionTabWidgets TFormQuillon::createConnectionTab(const logic::ConnectionTab &tab)
{
    TabBuilder builder(PageControl1, tab.page, ui::dbmsImage(tab.image), QString::fromLatin1(tab.caption));
    ConnectionTabWidgets widgets{&tab, builder.page, {}, nullptr};
    for (const logic::ConnectionField &spec : tab.fields) {
        const QString label = QCoreApplication::translate("Quillon", spec.label);
        QWidget *field = nullptr;
        QWidget *extra = nullptr;
        if (spec.editor == logic::FieldEditor::DataSourceList) {
            field = builder.dataSourceList(spec);
        } else {
            QLineEdit *edit = builder.edit(spec);
            if (spec.editor == logic::FieldEditor::File)
                extra = createBrowseButton(builder.page, edit, QString::fromLatin1(spec.fileFilter));
            field = edit;
        }
        builder.column(label, field, extra);
        // Appended once per spec and without skipping any, so fields[i] belongs to tab.fields[i].
        // connectionField and typedFields index both lists together.
        widgets.fields.append(field);
    }
    widgets.readOnly = builder.readOnly(tab.readOnlyBox);
    addConnectButtons(builder.page, builder.row, QString::fromLatin1(tab.buttons));
    return widgets;
}

const TFormQuillon::ConnectionTabWidgets &TFormQuillon::connectionTabWidgets(logic::ConnectionKind kind) const
{
    for (const ConnectionTabWidgets &widgets : m_connectionTabs) {
        if (widgets.tab->kind == kind)
            return widgets;
    }
    // qFatal does not return, so the function needs no value to give back here.
    qFatal("connection kind %d has no tab", int(kind));
}

QWidget *TFormQuillon::connectionPage(logic::ConnectionKind kind) const
{
    return connectionTabWidgets(kind).page;
}

// Finds the first field of the tab that uses the given editor, so it suits editors that occur once
// per tab. The result is null when the tab has no such field.
QWidget *TFormQuillon::connectionField(logic::ConnectionKind kind, logic::FieldEditor editor) const
{
    const ConnectionTabWidgets &widgets = connectionTabWidgets(kind);
    for (qsizetype i = 0; i < widgets.fields.size(); ++i) {
        if (widgets.tab->fields[i].editor == editor)
            return widgets.fields[i];
    }
    return nullptr;
}

QLineEdit *TFormQuillon::fileNameField(logic::ConnectionKind kind) const
{
    // qobject_cast passes a null pointer through, so a kind without a file field gives null and
    // callers have to allow for it.
    return qobject_cast<QLineEdit *>(connectionField(kind, logic::FieldEditor::File));
}

QComboBox *TFormQuillon::dataSourceList() const
{
    return qobject_cast<QComboBox *>(connectionField(logic::ConnectionKind::ODBC, logic::FieldEditor::DataSourceList));
}

logic::ConnectionFields TFormQuillon::typedFields(const ConnectionTabWidgets &widgets)
{
    logic::ConnectionFields typed;
    for (qsizetype i = 0; i < widgets.fields.size(); ++i) {
        QWidget *field = widgets.fields[i];
        const auto *list = qobject_cast<QComboBox *>(field);
        // Each spec's value is a pointer to a member of ConnectionFields, so the table decides
        // where the text lands. Members that no spec of this tab names keep their initial value.
        typed.*(widgets.tab->fields[i].value) = list ? list->currentText() : qobject_cast<QLineEdit *>(field)->text();
    }
    return typed;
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
    // The field pointer can be captured because field and button are children of the same page. A
    // cancelled dialog returns an empty path and leaves the field as it was.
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
    // Every tab gets its own buttons but they share the two actions, so enabling or disabling an
    // action shows on all tabs at once. The object name joins the parts: a kind of "X" gives
    // btnXConnect and btnXDisconnect.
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
    QComboBox *list = dataSourceList();
    // Read once per run: a list that already holds names is left alone.
    if (list->count() > 0)
        return;
    // Filling the list selects its first name; the typed or restored name must stay.
    const QString typed = list->currentText();
    list->clear();
    // If no names come back the count stays zero, and the next visit to the page asks again.
    list->addItems(dal::listOdbcDataSources());
    list->setEditText(typed);
}

// Needs ADConnection1 and DBGrid to exist already. The parameters set here last only until
// actConnectDBExecute clears them.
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
    // With a settings file that could not be read properly, both credentials are added empty
    // instead of being taken from it.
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
    DBGrid->setReadOnly(readOnly);
}

bool TFormQuillon::gridReadOnly() const
{
    return DBGrid->isReadOnly();
}

// Rebuilds the whole connection setup from the tab in front, then opens it. The order counts: a
// pending grid edit is settled while the old connection can still take it, the old connection is
// closed before its options change, and read-only is spread once the chosen tab has set it.
void TFormQuillon::actConnectDBExecute()
{
    if (!DBGrid->settleEdit())
        return;
    ADConnection1->setConnected(false);
    // A starting value; the profile of the current tab replaces it below.
    ui::setEditorDialect(memoSQL, ui::SqlDialect::sqlStandard);

    dal::ConnectionOptions &options = ADConnection1->options();
    options.resource.autoReconnect = true;
    options.format.strsEmpty2Null = false;
    options.format.strsTrim = true;
    options.format.maxStringSize = 8192;
    options.resource.silentMode = true;
    options.loginPrompt = false;
    // Cleared first, so that repeated connects do not pile up the same two rules.
    options.format.mapRules.clear();
    options.format.mapRules.append({dal::DataType::BCD, dal::DataType::Extended});
    options.format.mapRules.append({dal::DataType::FmtBCD, dal::DataType::Extended});
    options.format.ownMapRules = true;
    options.resource.paramCreate = false;
    options.resource.macroCreate = false;
    options.resource.macroExpand = false;
    options.update.checkRequired = false;
    options.update.checkReadOnly = false;

    // Drops everything from the previous connect, including the default credentials from
    // setUpConnection, so no parameter of another tab's driver is carried over.
    ADConnection1->params().clear();

    for (const ConnectionTabWidgets &widgets : m_connectionTabs) {
        // Only the page in front supplies values; what was typed on the other tabs is ignored.
        if (PageControl1->currentWidget() != widgets.page)
            continue;
        const logic::ConnectionProfile profile = logic::connectionProfile(widgets.tab->kind, typedFields(widgets));
        ADConnection1->setDriverId(profile.driverId);
        for (const QString &line : profile.lines)
            ADConnection1->params().append(line);
        setGridReadOnly(widgets.readOnly->isChecked());
        ui::setEditorDialect(memoSQL, profile.dialect);
        // The tabs hidden here come back in actDisconnectDBExecute.
        if (profile.hidesOtherTabs) {
            for (const ConnectionTabWidgets &other : m_connectionTabs)
                PageControl1->setTabVisible(PageControl1->indexOf(other.page), other.page == widgets.page);
        }
    }

    // Read back from the grid, where the tab's box has just been applied, so the transaction, the
    // connection's updates and both queries agree with what the grid allows.
    const bool readOnly = gridReadOnly();
    options.tx.readOnly = readOnly;
    options.update.readOnly = readOnly;
    qry->updateOptions().readOnly = readOnly;
    MetaInfoQuery->updateOptions().readOnly = readOnly;

    // The opening runs inside the guard so that the message of a failed connect reaches the log.
    ui::reportingFailures([this](const QString &message) { AddToLog(message); },
                          [this] { ADConnection1->setConnected(true); });
}

void TFormQuillon::actDisconnectDBExecute()
{
    // If the user keeps an edit the database refused, the connection stays open and the tabs stay
    // as they are.
    if (!DBGrid->settleEdit())
        return;
    ADConnection1->setConnected(false);
    for (const ConnectionTabWidgets &widgets : m_connectionTabs)
        PageControl1->setTabVisible(PageControl1->indexOf(widgets.page), true);
}

void TFormQuillon::ADConnection1BeforeConnect()
{
    // Start of the interval that ADConnection1AfterConnect reports.
    tstart = m_clock();
}

void TFormQuillon::ADConnection1AfterConnect()
{
    // QT_TRANSLATE_NOOP only marks the text for the translation catalogue; it is handed to
    // TempoImpiegato untranslated.
    static const char *const elapsedPrefix = QT_TRANSLATE_NOOP("Quillon", "Tempo impiegato: ");
    AddToLog(QCoreApplication::translate("Quillon", "Connessione aperta.  ")
             + support::TempoImpiegato(QString::fromUtf8(elapsedPrefix), support::toOleDate(tstart)));
    m_actionInputs.connected = true;
    updateActionStates();
}

void TFormQuillon::ADConnection1AfterDisconnect()
{
    // Also reached when actConnectDBExecute closes an open connection before opening the next, so
    // the actions pass through the disconnected state.
    m_actionInputs.connected = false;
    updateActionStates();
}

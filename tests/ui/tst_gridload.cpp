// The result grid under load: ten million rows opened in the window and walked to the end with the
// keyboard. Memory must stay within what the rows' own text costs, and the window must keep
// repainting while the rows arrive.
#include "tests/testlib/metadatawindow.h"
#include "ui/application.h"

#include <Qsci/qsciscintilla.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <unistd.h>

namespace {

constexpr qint64 totalRows = 10000000;

// Resident memory of this process, from /proc/self/statm.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

constexpr double MiB = 1024.0 * 1024.0;

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class GridLoadTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void tenMillionRowsToTheEndWithTheKeyboard();

private:
    IsolatedSettings m_settings;
    QTemporaryDir m_dir;
};

void GridLoadTest::initTestCase()
{
    ui::setUpApplication();
    m_settings.reset();
    QVERIFY(m_dir.isValid());
}

void GridLoadTest::tenMillionRowsToTheEndWithTheKeyboard()
{
    ConnectedWindow w;
    w.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window()));
    dal::ParamList params;
    params.add(QStringLiteral("Database"), m_dir.filePath(QStringLiteral("load.sdb")));
    const QString problem = w.connectTo(QStringLiteral("SQLite"), params);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // Two integer columns, built by the engine as they are read: no table to fill first.
    w.window().findChild<QsciScintilla *>(QStringLiteral("memoSQL"))
        ->setText(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1)\n"
                                 "SELECT x AS id, x * 7 AS v FROM c")
                      .arg(totalRows));
    const qint64 before = residentBytes();
    w.prompts.expectYesNo(true);  // WITH is not SELECT: Open asks first
    w.window().actOpenSQLExecute();
    QTableView &grid = w.grid();
    QVERIFY2(grid.model()->rowCount() > 0, qPrintable(w.logMessages().join(QLatin1Char('\n'))));

    // While the rows arrive something keeps asking the grid to repaint, as an expose or a resize
    // would; the grid can only answer if the window's thread is free.
    PaintCounter counter;
    grid.viewport()->installEventFilter(&counter);
    QTimer exposer;
    exposer.setInterval(50);
    connect(&exposer, &QTimer::timeout, &grid, [&grid] { grid.viewport()->update(); });

    grid.setFocus();
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(&grid, Qt::Key_PageDown);
    QVERIFY(grid.currentIndex().row() > 0);
    exposer.start();
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    exposer.stop();
    const int paintsWhileFetching = counter.paints;
    QTest::keyClick(&grid, Qt::Key_PageUp);
    QTest::keyClick(&grid, Qt::Key_PageDown);
    QTest::qWait(0);

    QCOMPARE(grid.model()->rowCount(), int(totalRows));
    QCOMPARE(grid.currentIndex().row(), int(totalRows - 1));
    QCOMPARE(grid.model()->index(int(totalRows - 1), 1).data().toString(), QString::number(totalRows * 7));
    QVERIFY(!grid.model()->canFetchMore({}));
    QCOMPARE(w.logMessages().filter(QStringLiteral("NON")), QStringList());

    const qint64 after = residentBytes();
    const qint64 stored = qint64(w.qry().rows().memoryBytes());
    const qint64 grown = after - before;
    // The rows' text (about 15 bytes a row here) plus the store's offsets: 48 bytes a row leaves
    // room for the allocator, and none for a second copy of the result or an object per cell.
    const qint64 budget = 48 * totalRows;
    qInfo("resident %.0f MiB before Open, %.0f MiB at the last row (+%.0f MiB), peak %.0f MiB; "
          "row store %.0f MiB; budget %.0f MiB; %d paints while fetching",
          double(before) / MiB, double(after) / MiB, double(grown) / MiB, double(peakResidentBytes()) / MiB,
          double(stored) / MiB, double(budget) / MiB, paintsWhileFetching);
    QVERIFY2(grown <= budget, qPrintable(QStringLiteral("grew %1 MiB").arg(double(grown) / MiB)));
    QVERIFY2(paintsWhileFetching >= 2, "the grid did not repaint while the rows arrived");
}

QTEST_MAIN(GridLoadTest)
#include "tst_gridload.moc"

// The record source against a real database, a file or a server's: loading,
// row identity, optimistic writes between counters, locked rows, read-only
// data, failures in the middle of a save, a server out of reach.
#include "data/rows/recordsource.h"
#include "data/sqlite/opendb.h"
#include "support/testdb.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <thread>

using tavro::RecordSource;
using tavro::test::TestDatabase;

namespace {

const QString kJoin = QStringLiteral("SELECT CODE.AGENCE, CODE.CPOSTALE, CODE.PROVINCE, CODE.REGION ,TELE.TEL FROM CODE,TELE "
                                     "WHERE CODE.AGENCE = TELE.AGENCE ");

// Two offices in two cities, each with its telephone row; in tables with
// the key, or as earlier versions made them.
void fillOffices(TestDatabase &db, bool keyed = true)
{
    if (keyed)
        db.create();
    else
        db.createWithoutKeys();
    db.insert("CODE", {"ZOLT IFRASSEN GARE", "30020", "IFRASSEN", "DR CENTRE"});
    db.insert("CODE", {"KIRB TIZNOUK PORT", "40040", "TIZNOUK", "DR OUEST"});
    db.insert("TELE", {"ZOLT IFRASSEN GARE", "0500-111111", "IFRASSEN", "DR CENTRE", "3, Rue des Potiers", "0500-111112"});
    db.insert("TELE", {"KIRB TIZNOUK PORT", "0500-222222", "TIZNOUK", "DR OUEST", "9, Place du Phare", QVariant()});
}

void load(RecordSource &source, const TestDatabase &db, const QString &sql)
{
    source.setDatabase(db.path());
    source.setRecordSource(sql);
    const tavro::Status status = source.refresh();
    QVERIFY2(status.ok(), qPrintable(status.message()));
}

// The two offices, read through a record source.
struct Offices {
    TestDatabase db;
    RecordSource source;
    tavro::Status show(const QString &sql, bool keyed = true)
    {
        fillOffices(db, keyed);
        source.setDatabase(db.path());
        source.setRecordSource(sql);
        return source.refresh();
    }
};

bool setField(RecordSource &source, const QString &column, const QString &text)
{
    return source.setData(source.index(source.currentRow(), source.columnIndex(column)), text);
}

} // namespace

class TestRecordSource : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadsEveryRowWithExactCount_data();
    void loadsEveryRowWithExactCount();
    void keepsQueryTextAndColumns();
    void failedRefreshKeepsRows();
    void updateThroughJoinReachesItsTable_data();
    void updateThroughJoinReachesItsTable();
    void onlyTheShownDuplicateChanges_data();
    void onlyTheShownDuplicateChanges();
    void otherUsersChangeRefusesUpdate_data();
    void otherUsersChangeRefusesUpdate();
    void lockedFileLosesNothing_data();
    void lockedFileLosesNothing();
    void readOnlyLosesNothing_data();
    void readOnlyLosesNothing();
    void busyFileRefusesRefresh();
    void newRowThroughJoin();
    void blankNewRowIsGivenUp();
    void deleteRemovesFirstTablesRowOnly_data();
    void deleteRemovesFirstTablesRowOnly();
    void deleteMeetsAColleague_data();
    void deleteMeetsAColleague();
    void aDeletedRowsPlaceIsTaken_data();
    void aDeletedRowsPlaceIsTaken();
    void deleteAgainAfterAConflict();
    void byteOrderMarkReadsBack();
    void groupedResultsAreReadOnly_data();
    void groupedResultsAreReadOnly();
    void missingFileIsReportedThenFound();
    void twoCountersSaveOneRow_data();
    void twoCountersSaveOneRow();
    void failureMidSaveLeavesNoHalfRow_data();
    void failureMidSaveLeavesNoHalfRow();
    void unreachableServerIsNamed_data();
    void unreachableServerIsNamed();
    void integrityStaysOkAfterWrites();
    void frozenServerIsLeft_data();
    void frozenServerIsLeft();
    void replacedFileIsReadAnew_data();
    void replacedFileIsReadAnew();
};

void TestRecordSource::loadsEveryRowWithExactCount_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
    // Far past any fetch batch a lazy cursor would use.
    QTest::newRow("5000") << 5000;
}

void TestRecordSource::loadsEveryRowWithExactCount()
{
    QFETCH(int, rows);
    TestDatabase db;
    db.create();
    db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO QRT (QUARTIER, CPOSTALE, PROVINCE) SELECT 'Rue ' || i, 'C' || i, CASE WHEN i % 7 = 0 "
                           "THEN NULL ELSE 'Lemsara' END "
                           "FROM n WHERE %1 > 0")
                .arg(rows));
    RecordSource source;
    load(source, db, QStringLiteral("select * from QRT "));
    QCOMPARE(source.recordCount(), qint64(rows));
    QCOMPARE(source.rowCount(), rows);
    QCOMPARE(source.currentRow(), rows ? 0 : -1);
    if (rows) {
        QCOMPARE(source.text(rows - 1, QStringLiteral("quartier")), QStringLiteral("Rue %1").arg(rows));
        const int seventh = rows >= 7 ? 6 : 0;
        QCOMPARE(source.isNull(seventh, QStringLiteral("PROVINCE")), rows >= 7);
    }
}

void TestRecordSource::keepsQueryTextAndColumns()
{
    TestDatabase db;
    fillOffices(db);
    RecordSource source;
    const QString sql = QStringLiteral(" SELECT CODE.AGENCE, CODE.CPOSTALE, CODE.PROVINCE, CODE.REGION ,TELE.TEL FROM CODE,TELE "
                                       "WHERE CODE.AGENCE = TELE.AGENCE AND CODE.agence like 'kirb%' order by CODE.PROVINCE");
    load(source, db, sql);
    QCOMPARE(source.recordSource(), sql); // byte for byte, hidden columns are not in it
    QCOMPARE(source.columnCount(), 5);
    QCOMPARE(source.headerData(4, Qt::Horizontal).toString().toUpper(), QStringLiteral("TEL")); // the server says "tel"
    QCOMPARE(source.columnIndex(QStringLiteral("tel")), 4);
    QCOMPARE(source.columnIndex(QStringLiteral("TELE.TEL")), 4);
    QCOMPARE(source.columnIndex(QStringLiteral("FAX")), -1);
    QCOMPARE(source.text(0, QStringLiteral("FAX")), QString());
    QVERIFY(source.isNull(0, QStringLiteral("FAX")));
    QCOMPARE(source.text(0, QStringLiteral("TEL")), QStringLiteral("0500-222222"));
}

void TestRecordSource::failedRefreshKeepsRows()
{
    Offices fx;
    QVERIFY(fx.show(QStringLiteral("select * from TELE")).ok());
    fx.source.setRecordSource(QStringLiteral("SELECT * FROM TELE WHERE AGENCE = 'L'ÉTOILE'"));
    const tavro::Status status = fx.source.refresh();
    QVERIFY(!status.ok());
    QVERIFY(status.message().contains(QStringLiteral("recherche")));
    QCOMPARE(fx.source.recordCount(), qint64(2));
    QCOMPARE(fx.source.text(1, QStringLiteral("TEL")), QStringLiteral("0500-222222"));
}

// clang-format off
void TestRecordSource::updateThroughJoinReachesItsTable_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("code");
    QTest::addColumn<QStringList>("tele");
    const QStringList code = {"ZOLT IFRASSEN GARE|30020|IFRASSEN|DR CENTRE", "KIRB TIZNOUK PORT|40040|TIZNOUK|DR OUEST"};
    const QStringList tele = {"ZOLT IFRASSEN GARE|0500-111111", "KIRB TIZNOUK PORT|0500-222222"};
    QTest::newRow("TEL goes to TELE") << "TEL" << "0500-999999" << code
                                      << QStringList{tele[0], "KIRB TIZNOUK PORT|0500-999999"};
    QTest::newRow("CPOSTALE goes to CODE") << "CPOSTALE" << "40060"
                                           << QStringList{code[0], "KIRB TIZNOUK PORT|40060|TIZNOUK|DR OUEST"} << tele;
    QTest::newRow("REGION goes to CODE") << "REGION" << "DR LITTORAL"
                                         << QStringList{code[0], "KIRB TIZNOUK PORT|40040|TIZNOUK|DR LITTORAL"} << tele;
    QTest::newRow("emptied PROVINCE is null") << "PROVINCE" << ""
                                              << QStringList{code[0], "KIRB TIZNOUK PORT|40040|<null>|DR OUEST"} << tele;
}
// clang-format on

void TestRecordSource::updateThroughJoinReachesItsTable()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QStringList, code);
    QFETCH(QStringList, tele);
    Offices fx;
    QVERIFY(fx.show(kJoin).ok());
    const int row = fx.source.text(0, QStringLiteral("AGENCE")).startsWith(QLatin1String("KIRB")) ? 0 : 1;
    fx.source.moveTo(row);
    QVERIFY(setField(fx.source, column, value));
    QVERIFY(fx.source.hasPendingChanges());
    const tavro::Status status = fx.source.update();
    QVERIFY2(status.ok(), qPrintable(status.message()));
    QVERIFY(!fx.source.hasPendingChanges());
    QCOMPARE(fx.source.text(row, column), value);
    QCOMPARE(fx.db.rows(QStringLiteral("SELECT * FROM CODE ORDER BY AGENCE DESC")), code);
    QCOMPARE(fx.db.rows(QStringLiteral("SELECT AGENCE, TEL FROM TELE ORDER BY AGENCE DESC")), tele);
}

void TestRecordSource::onlyTheShownDuplicateChanges_data()
{
    QTest::addColumn<int>("shown");
    QTest::newRow("first of two") << 0;
    QTest::newRow("second of two") << 1;
}

void TestRecordSource::onlyTheShownDuplicateChanges()
{
    QFETCH(int, shown);
    TestDatabase db;
    db.create();
    for (int i = 0; i < 3; ++i)
        db.insert("QRT", {"Derb des Tisserands", "50100", "Kestarane"});
    RecordSource source;
    load(source, db, QStringLiteral("select * from QRT "));
    source.moveTo(shown);
    QVERIFY(setField(source, QStringLiteral("CPOSTALE"), QStringLiteral("50120")));
    QVERIFY(source.update().ok());
    QCOMPARE(db.rows(QStringLiteral("SELECT CPOSTALE FROM QRT ORDER BY CPOSTALE")), (QStringList{"50100", "50100", "50120"}));
    // Deleting one of the two left alike leaves its twin.
    source.moveTo(shown == 0 ? 1 : 0);
    QVERIFY(source.deleteCurrent().ok());
    QCOMPARE(db.rows(QStringLiteral("SELECT CPOSTALE FROM QRT ORDER BY CPOSTALE")), (QStringList{"50100", "50120"}));
}

void TestRecordSource::otherUsersChangeRefusesUpdate_data()
{
    QTest::addColumn<QString>("otherSql");
    QTest::addColumn<bool>("keyed");
    QTest::addColumn<QString>("refused"); // what the refusal says; empty: written
    const QString changed = "modifié ou supprimé par un autre utilisateur";
    QTest::newRow("same column changed") << "UPDATE CODE SET CPOSTALE = '30040' WHERE AGENCE = 'ZOLT IFRASSEN GARE'" << true
                                         << changed;
    QTest::newRow("only case changed")
        << "UPDATE CODE SET CPOSTALE = '30020', PROVINCE = 'Ifrassen' WHERE AGENCE = 'ZOLT IFRASSEN GARE'" << true << changed;
    QTest::newRow("row deleted") << "DELETE FROM CODE WHERE AGENCE = 'ZOLT IFRASSEN GARE'" << true
                                 << "supprimé par un autre utilisateur depuis son affichage : rien n'a été enregistré";
    QTest::newRow("other column changed") << "UPDATE CODE SET REGION = 'DR SUD' WHERE AGENCE = 'ZOLT IFRASSEN GARE'" << true
                                          << "";
    // Without the key, a row's place may be another's: the whole row must be as read.
    QTest::newRow("no key, other column changed")
        << "UPDATE CODE SET REGION = 'DR SUD' WHERE AGENCE = 'ZOLT IFRASSEN GARE'" << false << changed;
}

void TestRecordSource::otherUsersChangeRefusesUpdate()
{
    QFETCH(QString, otherSql);
    QFETCH(bool, keyed);
    QFETCH(QString, refused);
    Offices fx;
    QVERIFY(fx.show(QStringLiteral(" SELECT * FROM CODE "), keyed).ok());
    QVERIFY(setField(fx.source, QStringLiteral("PROVINCE"), QStringLiteral("BÉLOUMAR")));
    QVERIFY(setField(fx.source, QStringLiteral("CPOSTALE"), QStringLiteral("30060")));
    fx.db.exec(otherSql); // a second connection, as another copy of the program
    const QStringList before = fx.db.rows(QStringLiteral("SELECT * FROM CODE ORDER BY AGENCE"));
    const tavro::Status status = fx.source.update();
    QCOMPARE(status.ok(), refused.isEmpty());
    if (!refused.isEmpty()) {
        QVERIFY2(status.message().contains(refused), qPrintable(status.message()));
        QVERIFY(status.message().contains(QStringLiteral("vos saisies sont conservées")));
        QVERIFY(fx.source.hasPendingChanges());
        QCOMPARE(fx.source.text(0, QStringLiteral("PROVINCE")), QStringLiteral("BÉLOUMAR"));
        QCOMPARE(fx.source.text(0, QStringLiteral("CPOSTALE")), QStringLiteral("30060"));
        QCOMPARE(fx.db.rows(QStringLiteral("SELECT * FROM CODE ORDER BY AGENCE")), before);
    } else {
        QCOMPARE(fx.db.rows(QStringLiteral("SELECT * FROM CODE WHERE CPOSTALE = '30060'")),
                 QStringList{"ZOLT IFRASSEN GARE|30060|BÉLOUMAR|DR SUD"});
    }
}

void TestRecordSource::lockedFileLosesNothing_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("released"); // the other counter is done while this one waits
    for (const char *operation : {"update", "new", "delete"}) {
        QTest::addRow("%s", operation) << operation << false;
        QTest::addRow("%s, freed while waiting", operation) << operation << true;
    }
}

void TestRecordSource::lockedFileLosesNothing()
{
    QFETCH(QString, operation);
    QFETCH(bool, released);
    Offices fx;
    QVERIFY(fx.show(QStringLiteral("select * from TELE")).ok());
    if (operation == QLatin1String("new"))
        QVERIFY(fx.source.addNew().ok());
    if (operation != QLatin1String("delete"))
        QVERIFY(setField(fx.source, QStringLiteral("AGENCE"), QStringLiteral("ZOLT LEMSARA STADE")));

    // Another counter in the middle of writing. A server locks the rows
    // only: adding one does not wait.
    // A save waits for it from its start (a file's write lock taken
    // first), not only for the rows it writes after reading others.
    auto hold = fx.db.holdForWriting("TELE");
    std::thread other;
    if (released)
        other = std::thread([&hold] {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            hold.reset();
        });
    const bool waits = !released && !(operation == QLatin1String("new") && TestDatabase::onServer());
    const tavro::Status status = operation == QLatin1String("delete") ? fx.source.deleteCurrent() : fx.source.update();
    if (other.joinable())
        other.join();
    QVERIFY2(status.ok() == !waits, qPrintable(status.message()));
    if (waits) {
        QCOMPARE(status.fault(), tavro::Fault::Busy);
        QVERIFY2(status.message().contains(QStringLiteral("autre poste")), qPrintable(status.message()));
        QVERIFY(status.message().contains(fx.db.name()));
    }
    hold.reset(); // rolled back: the rows are free again

    if (operation == QLatin1String("delete")) {
        QCOMPARE(fx.source.recordCount(), qint64(released ? 1 : 2));
        if (!released)
            QVERIFY(fx.source.deleteCurrent().ok());
        QCOMPARE(fx.db.rows(QStringLiteral("SELECT count(*) FROM TELE")), QStringList{"1"});
        return;
    }
    if (waits) {
        QVERIFY(fx.source.hasPendingChanges());
        QCOMPARE(fx.source.text(fx.source.currentRow(), QStringLiteral("AGENCE")), QStringLiteral("ZOLT LEMSARA STADE"));
        const tavro::Status again = fx.source.update();
        QVERIFY2(again.ok(), qPrintable(again.message()));
    }
    QCOMPARE(fx.db.rows(QStringLiteral("SELECT count(*) FROM TELE WHERE AGENCE = 'zolt lemsara stade'")), QStringList{"1"});
}

void TestRecordSource::busyFileRefusesRefresh()
{
    Offices fx;
    QVERIFY(fx.show(QStringLiteral("select * from TELE")).ok());
    // As another copy holds the file while committing, or the tables while
    // replacing them, reading waits too.
    auto hold = fx.db.holdForWriting("TELE", true);
    fx.source.setRecordSource(QStringLiteral(" select * from TELE"));
    const tavro::Status status = fx.source.refresh();
    QCOMPARE(status.fault(), tavro::Fault::Busy);
    QVERIFY2(status.message().contains(QStringLiteral("autre poste")), qPrintable(status.message()));
    QCOMPARE(fx.source.recordCount(), qint64(2));
    QCOMPARE(fx.source.text(1, QStringLiteral("AGENCE")), QStringLiteral("KIRB TIZNOUK PORT"));
}

void TestRecordSource::readOnlyLosesNothing_data()
{
    QTest::addColumn<QString>("locked"); // the file, its folder, or the account on the server
    if (TestDatabase::onServer()) {
        QTest::newRow("role that may only read") << "role";
        return;
    }
    QTest::newRow("read-only file") << "file";
    QTest::newRow("read-only folder") << "folder";
}

void TestRecordSource::readOnlyLosesNothing()
{
    QFETCH(QString, locked);
    TestDatabase db;
    fillOffices(db);
    const QString file = locked == QLatin1String("folder") ? db.folder() : db.path();
    if (locked != QLatin1String("role") && QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), file}) != 0)
        QSKIP("chattr +i is not possible here (needs root on a file system that supports it)");
    auto undo = qScopeGuard([&] {
        if (locked != QLatin1String("role"))
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), file});
    });
    const QStringList before = db.rows(QStringLiteral("SELECT * FROM TELE ORDER BY TEL"));

    RecordSource source;
    source.setDatabase(locked == QLatin1String("role") ? db.asRole(QStringLiteral("tavro_reader")) : db.path());
    source.setRecordSource(QStringLiteral("select * from TELE"));
    QVERIFY(source.refresh().ok()); // look-ups work
    QVERIFY(setField(source, QStringLiteral("TEL"), QStringLiteral("0500-333333")));
    const tavro::Status status = source.update();
    QCOMPARE(status.fault(), tavro::Fault::ReadOnly);
    QVERIFY2(status.message().contains(QStringLiteral("vos saisies sont conservées")), qPrintable(status.message()));
    QVERIFY(!status.message().contains(QStringLiteral("database"))); // no engine words
    QCOMPARE(source.text(0, QStringLiteral("TEL")), QStringLiteral("0500-333333"));
    QVERIFY(source.hasPendingChanges());
    QCOMPARE(source.deleteCurrent().fault(), tavro::Fault::ReadOnly);
    QCOMPARE(source.recordCount(), qint64(2));
    QCOMPARE(db.rows(QStringLiteral("SELECT * FROM TELE ORDER BY TEL")), before);
}

void TestRecordSource::newRowThroughJoin()
{
    Offices fx;
    QVERIFY(fx.show(kJoin).ok());
    QSignalSpy moved(&fx.source, &RecordSource::currentRowChanged);
    QVERIFY(fx.source.addNew().ok());
    QCOMPARE(fx.source.currentRow(), 2);
    QCOMPARE(fx.source.rowCount(), 3);
    QCOMPARE(fx.source.recordCount(), qint64(2)); // not written yet
    QCOMPARE(moved.count(), 1);
    QCOMPARE(fx.source.text(2, QStringLiteral("AGENCE")), QString());
    QVERIFY(setField(fx.source, QStringLiteral("AGENCE"), QStringLiteral("ZOLT AÏN SAMRIT L'OASIS")));
    QVERIFY(setField(fx.source, QStringLiteral("CPOSTALE"), QStringLiteral("36040")));
    QVERIFY(setField(fx.source, QStringLiteral("REGION"), QStringLiteral("DR SUD")));
    QVERIFY(setField(fx.source, QStringLiteral("TEL"), QStringLiteral("0500-444444")));
    const tavro::Status status = fx.source.update();
    QVERIFY2(status.ok(), qPrintable(status.message()));
    QCOMPARE(fx.source.recordCount(), qint64(3));
    QCOMPARE(fx.db.rows(QStringLiteral("SELECT * FROM CODE WHERE CPOSTALE = '36040'")),
             QStringList{"ZOLT AÏN SAMRIT L'OASIS|36040|<null>|DR SUD"});
    // The telephone row takes the office name (the join key) and directorate.
    QCOMPARE(fx.db.rows(QStringLiteral("SELECT * FROM TELE WHERE TEL = '0500-444444'")),
             QStringList{"ZOLT AÏN SAMRIT L'OASIS|0500-444444|<null>|DR SUD|<null>|<null>"});
    // Now an ordinary row: a later change reaches the rows just written.
    QVERIFY(setField(fx.source, QStringLiteral("TEL"), QStringLiteral("0500-555555")));
    QVERIFY(fx.source.update().ok());
    QCOMPARE(fx.db.rows(QStringLiteral("SELECT TEL FROM TELE ORDER BY TEL")),
             (QStringList{"0500-111111", "0500-222222", "0500-555555"}));
    fx.source.refresh();
    QCOMPARE(fx.source.recordCount(), qint64(3));
}

void TestRecordSource::blankNewRowIsGivenUp()
{
    Offices fx;
    QVERIFY(fx.show(QStringLiteral("select * from TELE")).ok());
    QVERIFY(fx.source.addNew().ok());
    QVERIFY(!fx.source.update().ok()); // nothing typed: nothing to write, and said so
    fx.source.moveFirst();
    QCOMPARE(fx.source.rowCount(), 2);
    QCOMPARE(fx.source.currentRow(), 0);
    QCOMPARE(fx.db.rows(QStringLiteral("SELECT count(*) FROM TELE")), QStringList{"2"});
}

void TestRecordSource::deleteRemovesFirstTablesRowOnly_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("currentAfter");
    QTest::newRow("first row") << 0 << 0;
    QTest::newRow("last row") << 1 << 0;
}

void TestRecordSource::deleteRemovesFirstTablesRowOnly()
{
    QFETCH(int, row);
    QFETCH(int, currentAfter);
    Offices fx;
    QVERIFY(fx.show(kJoin + QStringLiteral("ORDER BY CODE.AGENCE")).ok());
    fx.source.moveTo(row);
    const QString gone = fx.source.text(row, QStringLiteral("AGENCE"));
    const QString stays = fx.source.text(1 - row, QStringLiteral("AGENCE"));
    QVERIFY(fx.source.deleteCurrent().ok());
    QCOMPARE(fx.source.recordCount(), qint64(1));
    QCOMPARE(fx.source.currentRow(), currentAfter);
    QCOMPARE(fx.source.text(fx.source.currentRow(), QStringLiteral("AGENCE")), stays);
    QCOMPARE(fx.db.rows(QStringLiteral("SELECT AGENCE FROM CODE")), QStringList{stays});
    QCOMPARE(fx.db.rows(QStringLiteral("SELECT count(*) FROM TELE WHERE AGENCE = '%1'").arg(gone)), QStringList{"1"});
}

// clang-format off
void TestRecordSource::deleteMeetsAColleague_data()
{
    QTest::addColumn<QStringList>("otherSql");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QStringList>("left"); // AGENCE, TEL of TELE afterwards, and the rows shown
    QTest::newRow("deleted meanwhile") << QStringList{"DELETE FROM TELE WHERE TEL = '0500-111111'"} << "déjà été supprimé"
                                       << QStringList{"KIRB TIZNOUK PORT|0500-222222"};
    QTest::newRow("changed meanwhile") << QStringList{"UPDATE TELE SET TEL = '0500-111119' WHERE TEL = '0500-111111'"} << "modifié"
                                       << QStringList{"ZOLT IFRASSEN GARE|0500-111119", "KIRB TIZNOUK PORT|0500-222222"};
    QTest::newRow("only the case changed") << QStringList{"UPDATE TELE SET ADRESSE = '3, RUE DES POTIERS' WHERE TEL = '0500-111111'"}
                                           << "modifié"
                                           << QStringList{"ZOLT IFRASSEN GARE|0500-111111", "KIRB TIZNOUK PORT|0500-222222"};
}
// clang-format on

void TestRecordSource::deleteMeetsAColleague()
{
    QFETCH(QStringList, otherSql);
    QFETCH(QString, says);
    QFETCH(QStringList, left);
    Offices fx;
    QVERIFY(fx.show(QStringLiteral("select * from TELE")).ok());
    for (const QString &sql : otherSql)
        fx.db.exec(sql);
    const tavro::Status status = fx.source.deleteCurrent();
    QCOMPARE(status.fault(), tavro::Fault::Conflict);
    QVERIFY2(status.message().contains(says), qPrintable(status.message()));
    QCOMPARE(fx.db.rows(QStringLiteral("SELECT AGENCE, TEL FROM TELE ORDER BY AGENCE DESC")), left);
    // What is shown now is what the data hold.
    QStringList shown;
    for (int r = 0; r < fx.source.rowCount(); ++r)
        shown << fx.source.text(r, QStringLiteral("AGENCE")) + '|' + fx.source.text(r, QStringLiteral("TEL"));
    shown.sort();
    QCOMPARE(shown, (QStringList(left.rbegin(), left.rend())));
}

void TestRecordSource::aDeletedRowsPlaceIsTaken_data()
{
    QTest::addColumn<bool>("keyed");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("says");
    QTest::newRow("save") << true << "save"
                          << "supprimé par un autre utilisateur";
    QTest::newRow("delete") << true << "delete"
                            << "déjà été supprimé";
    QTest::newRow("no key, save") << false << "save"
                                  << "modifié ou supprimé";
    QTest::newRow("no key, delete") << false << "delete"
                                    << "retrouvez-le";
}

void TestRecordSource::aDeletedRowsPlaceIsTaken()
{
    // The clerk shows the last office; a colleague deletes it (the server
    // vacuums the table, as it does on its own) and adds another, which
    // may take its place. The clerk's save or delete reaches nothing.
    QFETCH(bool, keyed);
    QFETCH(QString, action);
    QFETCH(QString, says);
    Offices fx;
    QVERIFY(fx.show(QStringLiteral(" SELECT * FROM CODE "), keyed).ok());
    fx.source.moveLast();
    const QString place = QStringLiteral("SELECT %1 FROM CODE WHERE AGENCE LIKE '%2%'")
                              .arg(TestDatabase::onServer() ? QStringLiteral("ctid") : QStringLiteral("rowid"));
    const QStringList before = fx.db.rows(place.arg(QStringLiteral("KIRB")));
    fx.db.exec(QStringLiteral("DELETE FROM CODE WHERE AGENCE = 'KIRB TIZNOUK PORT'"));
    if (TestDatabase::onServer())
        fx.db.exec(QStringLiteral("VACUUM CODE"));
    fx.db.insert("CODE", {"ZOLT AZROU NORD", "50010", "AZROU", "DR EST"});
    if (!keyed) // the place is taken indeed
        QCOMPARE(fx.db.rows(place.arg(QStringLiteral("ZOLT AZROU"))), before);
    QVERIFY(setField(fx.source, QStringLiteral("REGION"), QStringLiteral("DR LITTORAL")));
    if (action == QLatin1String("delete"))
        fx.source.cancelPendingChanges();
    const tavro::Status status = action == QLatin1String("save") ? fx.source.update() : fx.source.deleteCurrent();
    QCOMPARE(status.fault(), tavro::Fault::Conflict);
    QVERIFY2(status.message().contains(says), qPrintable(status.message()));
    QCOMPARE(fx.db.rows(QStringLiteral("SELECT * FROM CODE ORDER BY AGENCE")),
             (QStringList{"ZOLT AZROU NORD|50010|AZROU|DR EST", "ZOLT IFRASSEN GARE|30020|IFRASSEN|DR CENTRE"}));
}

void TestRecordSource::deleteAgainAfterAConflict()
{
    // The clerk is on the 4th of five streets; a colleague deletes the 1st
    // and changes the 4th. The refused delete shows the 4th as it is now,
    // never the one that came to its place; deleting again deletes it.
    TestDatabase db;
    db.create();
    for (int i = 1; i <= 5; ++i)
        db.insert("QRT", {QStringLiteral("Rue %1").arg(i), QStringLiteral("2000%1").arg(i), "Lemsara"});
    RecordSource source;
    load(source, db, QStringLiteral("select * from QRT "));
    source.moveTo(3);
    db.exec(QStringLiteral("DELETE FROM QRT WHERE QUARTIER = 'Rue 1'"));
    db.exec(QStringLiteral("UPDATE QRT SET CPOSTALE = '20049' WHERE QUARTIER = 'Rue 4'"));
    const tavro::Status status = source.deleteCurrent();
    QCOMPARE(status.fault(), tavro::Fault::Conflict);
    QVERIFY2(status.message().contains(QStringLiteral("version actuelle est affichée")), qPrintable(status.message()));
    QCOMPARE(source.text(source.currentRow(), QStringLiteral("QUARTIER")), QStringLiteral("Rue 4"));
    QCOMPARE(source.text(source.currentRow(), QStringLiteral("CPOSTALE")), QStringLiteral("20049"));
    QVERIFY(source.deleteCurrent().ok());
    QCOMPARE(db.rows(QStringLiteral("SELECT QUARTIER FROM QRT ORDER BY QUARTIER")), (QStringList{"Rue 2", "Rue 3", "Rue 5"}));
}

void TestRecordSource::byteOrderMarkReadsBack()
{
    // A value that begins with a byte-order mark, saved, read back whole,
    // edited, saved and deleted: each time the row is the one read.
    TestDatabase db;
    db.create();
    const QString name = QChar(0xFEFF) + QStringLiteral("Rue du Marché");
    RecordSource source;
    load(source, db, QStringLiteral("select * from QRT "));
    QVERIFY(source.addNew().ok());
    QVERIFY(setField(source, QStringLiteral("QUARTIER"), name));
    QVERIFY(source.update().ok());
    QVERIFY(source.refresh().ok());
    QCOMPARE(source.text(0, QStringLiteral("QUARTIER")), name);
    QCOMPARE(db.rows(QStringLiteral("SELECT QUARTIER FROM QRT")), QStringList{name});
    QVERIFY(setField(source, QStringLiteral("CPOSTALE"), QStringLiteral("16005")));
    const tavro::Status saved = source.update();
    QVERIFY2(saved.ok(), qPrintable(saved.message()));
    QVERIFY(setField(source, QStringLiteral("QUARTIER"), name + QStringLiteral(" Haut")));
    QVERIFY(source.update().ok());
    QVERIFY(source.deleteCurrent().ok());
    QCOMPARE(db.rows(QStringLiteral("SELECT count(*) FROM QRT")), QStringList{"0"});
}

void TestRecordSource::groupedResultsAreReadOnly_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("rows");
    QTest::newRow("distinct") << "SELECT DISTINCT PROVINCE FROM CODE " << 2;
    QTest::newRow("group by") << "SELECT REGION FROM CODE GROUP BY REGION" << 2;
    QTest::newRow("aggregate") << "SELECT max(AGENCE) AS AGENCE FROM CODE" << 1;
    if (!TestDatabase::onServer()) // the server refuses it
        QTest::newRow("bare column beside an aggregate") << "SELECT AGENCE, count(*) FROM TELE" << 1;
    QTest::newRow("compound") << "SELECT AGENCE FROM CODE UNION SELECT AGENCE FROM TELE" << 2;
    QTest::newRow("table under another name") << "SELECT c.AGENCE FROM CODE c" << 2;
}

void TestRecordSource::groupedResultsAreReadOnly()
{
    QFETCH(QString, sql);
    QFETCH(int, rows);
    TestDatabase db;
    fillOffices(db);
    const QStringList before = db.rows(QStringLiteral("SELECT * FROM CODE"));
    RecordSource source;
    load(source, db, sql);
    QCOMPARE(source.recordCount(), qint64(rows));
    QVERIFY(source.isReadOnly());
    QVERIFY(!source.flags(source.index(0, 0)).testFlag(Qt::ItemIsEditable));
    QVERIFY(!source.setData(source.index(0, 0), QStringLiteral("X")));
    QVERIFY(!source.addNew().ok());
    QVERIFY(!source.deleteCurrent().ok());
    QCOMPARE(source.recordCount(), qint64(rows));
    QCOMPARE(db.rows(QStringLiteral("SELECT * FROM CODE")), before);
}

void TestRecordSource::missingFileIsReportedThenFound()
{
    TestDatabase db;
    RecordSource source;
    source.setDatabase(db.path());
    source.setRecordSource(QStringLiteral("select * from QRT "));
    const tavro::Status status = source.refresh();
    QVERIFY(!status.ok());
    QVERIFY(status.message().contains(db.name()));
    // The data arrive: the next refresh opens them.
    db.create();
    db.insert("QRT", {"Allée des Cèdres", "20040", "Tazurellekt"});
    QVERIFY(source.refresh().ok());
    QCOMPARE(source.recordCount(), qint64(1));
}

void TestRecordSource::integrityStaysOkAfterWrites()
{
    TestDatabase db;
    db.createSample();
    RecordSource source;
    load(source, db, QStringLiteral("select * from QRT "));
    for (int i = 0; i < 20; ++i) {
        source.moveTo(i * 7);
        QVERIFY(setField(source, QStringLiteral("QUARTIER"), QStringLiteral("Ruelle de l'École %1").arg(i)));
    }
    QVERIFY(source.update().ok());
    QVERIFY(source.addNew().ok());
    QVERIFY(setField(source, QStringLiteral("QUARTIER"), QStringLiteral("ÉTOILE")));
    QVERIFY(source.update().ok());
    QVERIFY(source.deleteCurrent().ok());
    QCOMPARE(db.rows(QStringLiteral("SELECT count(*) FROM QRT WHERE QUARTIER LIKE 'ruelle de l''école%'")), QStringList{"20"});
    if (TestDatabase::onServer())
        return;
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {db.path(), QStringLiteral("PRAGMA integrity_check;")});
    QVERIFY2(sqlite.waitForFinished(), "the sqlite3 command line tool is needed");
    QCOMPARE(QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed(), QStringLiteral("ok"));
}

void TestRecordSource::twoCountersSaveOneRow_data()
{
    QTest::addColumn<QString>("secondColumn");
    QTest::addColumn<bool>("refused");
    QTest::newRow("same column") << "CPOSTALE" << true;
    QTest::newRow("other column") << "REGION" << false;
}

void TestRecordSource::twoCountersSaveOneRow()
{
    QFETCH(QString, secondColumn);
    QFETCH(bool, refused);
    Offices fx;
    QVERIFY(fx.show(QStringLiteral(" SELECT * FROM CODE ")).ok());
    RecordSource second; // another counter, its own connection
    load(second, fx.db, QStringLiteral(" SELECT * FROM CODE "));
    QVERIFY(setField(fx.source, QStringLiteral("CPOSTALE"), QStringLiteral("30070")));
    QVERIFY(setField(second, secondColumn, QStringLiteral("39999")));
    QVERIFY(fx.source.update().ok());
    const tavro::Status status = second.update();
    QCOMPARE(status.fault(), refused ? tavro::Fault::Conflict : tavro::Fault::None);
    QCOMPARE(second.hasPendingChanges(), refused);
    QCOMPARE(second.text(0, secondColumn), QStringLiteral("39999"));
    QCOMPARE(fx.db.rows(QStringLiteral("SELECT CPOSTALE, REGION FROM CODE WHERE AGENCE = 'ZOLT IFRASSEN GARE'")),
             QStringList{refused ? "30070|DR CENTRE" : "30070|39999"});
}

void TestRecordSource::failureMidSaveLeavesNoHalfRow_data()
{
    QTest::addColumn<bool>("once"); // the second write fails the first time only
    QTest::newRow("every time") << false;
    // A connection lost in the middle of a save is not opened again to send
    // the rest outside the save's transaction.
    if (TestDatabase::onServer())
        QTest::newRow("connection lost once") << true;
}

void TestRecordSource::failureMidSaveLeavesNoHalfRow()
{
    // The second table of the join fails its write after the first was
    // written: on the server the session is ended there and then.
    QFETCH(bool, once);
    Offices fx;
    QVERIFY(fx.show(kJoin + QStringLiteral("ORDER BY CODE.AGENCE")).ok());
    fx.db.exec(
        TestDatabase::onServer()
            ? QStringLiteral("CREATE SEQUENCE cuts; CREATE FUNCTION cut() RETURNS trigger LANGUAGE plpgsql AS "
                             "$$ BEGIN IF nextval('cuts') = 1 OR NOT %1 THEN PERFORM pg_terminate_backend(pg_backend_pid()); "
                             "END IF; RETURN NEW; END $$; "
                             "CREATE TRIGGER cut BEFORE UPDATE ON TELE FOR EACH ROW EXECUTE FUNCTION cut()")
                  .arg(once ? "true" : "false")
            : QStringLiteral("CREATE TRIGGER cut BEFORE UPDATE ON TELE BEGIN SELECT RAISE(ABORT, 'cut'); END"));
    QVERIFY(setField(fx.source, QStringLiteral("CPOSTALE"), QStringLiteral("40050")));
    QVERIFY(setField(fx.source, QStringLiteral("TEL"), QStringLiteral("0500-777777")));
    const tavro::Status status = fx.source.update();
    QVERIFY(!status.ok());
    QVERIFY2(status.message().contains(QStringLiteral("vos saisies sont conservées")), qPrintable(status.message()));
    QCOMPARE(fx.source.text(0, QStringLiteral("CPOSTALE")), QStringLiteral("40050"));
    QCOMPARE(fx.source.text(0, QStringLiteral("TEL")), QStringLiteral("0500-777777"));
    QCOMPARE(fx.db.rows(QStringLiteral("SELECT CODE.CPOSTALE, TEL FROM CODE, TELE WHERE CODE.AGENCE = TELE.AGENCE "
                                       "AND CODE.AGENCE LIKE 'kirb%'")),
             QStringList{"40040|0500-222222"});

    // Then the server restarts under an idle window: the next actions
    // open the connection again and go through.
    fx.db.exec(QStringLiteral("DROP TRIGGER cut") + (TestDatabase::onServer() ? QStringLiteral(" ON TELE") : QString()));
    fx.db.cutConnections();
    QVERIFY(fx.source.update().ok());
    QCOMPARE(fx.db.rows(QStringLiteral("SELECT CODE.CPOSTALE, TEL FROM CODE, TELE WHERE CODE.AGENCE = TELE.AGENCE "
                                       "AND CODE.AGENCE LIKE 'kirb%'")),
             QStringList{"40050|0500-777777"});
    fx.db.cutConnections();
    QVERIFY(fx.source.refresh().ok());
}

// clang-format off
void TestRecordSource::unreachableServerIsNamed_data()
{
    QTest::addColumn<QString>("address"); // %1: a port on this machine, %2: the test database
    QTest::addColumn<bool>("listening");  // something listens there and never answers
    QTest::addColumn<QString>("prepare"); // done to the test database first (%3: its name)
    QTest::addColumn<QString>("says");
    QTest::addColumn<tavro::Fault>("fault");
    const auto unavailable = tavro::Fault::Unavailable;
    QTest::newRow("closed port, password in the address")
        << "postgresql://guichet:secret@127.0.0.1:%1/tavro?connect_timeout=2" << false << "" << "a échoué" << unavailable;
    QTest::newRow("silent server") << "host=127.0.0.1 port=%1 dbname=tavro password=secret connect_timeout=2" << true << ""
                                   << "a échoué" << unavailable;
    if (!TestDatabase::onServer())
        return;
    QTest::newRow("password unknown") << "%2 user=tavro_password" << false << "" << "demande un mot de passe" << unavailable;
    QTest::newRow("password refused") << "%2 user=tavro_password password=secret" << false << ""
                                      << "a refusé le mot de passe" << unavailable;
    // Refused once in: the password, if any, was right.
    QTest::newRow("database missing") << "%2_absent" << false << "" << "n'existe pas" << unavailable;
    QTest::newRow("CONNECT revoked") << "%2 user=tavro_reader" << false << "REVOKE CONNECT ON DATABASE %3 FROM PUBLIC"
                                     << "pas le droit de se connecter" << unavailable;
    QTest::newRow("role that may not log in, password right") << "%2 user=tavro_nologin password=juste" << false << ""
                                                              << "n'accepte pas de connexion de votre compte" << unavailable;
    QTest::newRow("every connection taken") << "%2 user=tavro_reader" << false << "ALTER DATABASE %3 CONNECTION LIMIT 0"
                                            << "toutes les connexions" << tavro::Fault::Busy;
    QTest::newRow("role that may not read") << "%2 user=tavro_reader" << false << "REVOKE SELECT ON QRT FROM tavro_reader"
                                            << "pas le droit de consulter" << tavro::Fault::ReadOnly;
}
// clang-format on

void TestRecordSource::unreachableServerIsNamed()
{
    QFETCH(QString, address);
    QFETCH(bool, listening);
    QFETCH(QString, prepare);
    QFETCH(QString, says);
    QFETCH(tavro::Fault, fault);
    TestDatabase db;
    const bool ours = address.contains("%2");
    if (ours)
        db.create();
    if (!prepare.isEmpty())
        db.exec(QString(prepare).replace("%3", db.name()));
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();
    if (!listening)
        server.close();
    qputenv("PGPASSFILE", "/nonexistent"); // no password but the one given
    RecordSource source;
    source.setDatabase(address.replace("%1", QString::number(port)).replace("%2", db.path()));
    source.setRecordSource(QStringLiteral("select * from QRT "));
    const tavro::Status status = source.refresh();
    QCOMPARE(status.fault(), fault);
    const QString message = status.message();
    QVERIFY2(message.contains(says), qPrintable(message));
    QVERIFY(!message.contains("secret") && !status.detail().contains("secret"));
    if (!says.contains("mot de passe"))
        QVERIFY2(!message.contains("mot de passe") && !message.contains("pgpass"), qPrintable(message));
    if (!ours)
        QVERIFY2(message.contains(QStringLiteral("tavro sur le serveur 127.0.0.1 (port %1)").arg(port)), qPrintable(message));
}

void TestRecordSource::frozenServerIsLeft_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("search") << "search";
    QTest::newRow("save") << "save";
}

void TestRecordSource::frozenServerIsLeft()
{
    if (!TestDatabase::onServer())
        QSKIP("a file has no server process to stop");
    QFETCH(QString, operation);
    const bool save = operation == "save";
    Offices fx;
    QVERIFY(fx.show(QStringLiteral("select * from TELE")).ok());
    if (save)
        QVERIFY(setField(fx.source, QStringLiteral("TEL"), QStringLiteral("0500-999999")));
    // The window's server process stops answering; left alone, it would
    // answer again a minute later, long after its own time limits.
    auto frozen = fx.db.freezeSessions(60);
    fx.source.setRecordSource(QStringLiteral(" select * from TELE"));
    const tavro::Status status = save ? fx.source.update() : fx.source.refresh();
    QCOMPARE(status.fault(), tavro::Fault::Unavailable);
    QVERIFY2(status.message().contains(QStringLiteral("ne répond pas")), qPrintable(status.message()));
    QCOMPARE(fx.source.recordCount(), qint64(2));
    QCOMPARE(fx.source.hasPendingChanges(), save);
    frozen.reset(); // it goes on, and finds its clerk gone
    const tavro::Status again = save ? fx.source.update() : fx.source.refresh();
    QVERIFY2(again.ok(), qPrintable(again.message()));
    QCOMPARE(fx.db.rows(QStringLiteral("SELECT count(*) FROM TELE WHERE TEL = '0500-999999'")), QStringList{save ? "1" : "0"});
}

void TestRecordSource::replacedFileIsReadAnew_data()
{
    QTest::addColumn<QString>("operation"); // the first to meet the file replaced
    QTest::newRow("search") << "search";
    QTest::newRow("save") << "save";
    QTest::newRow("new row") << "new";
    QTest::newRow("delete") << "delete";
}

void TestRecordSource::replacedFileIsReadAnew()
{
    if (TestDatabase::onServer())
        QSKIP("a server's database is not a file another can be put in the place of");
    QFETCH(QString, operation);
    Offices fx;
    QVERIFY(fx.show(QStringLiteral("select * from TELE")).ok());
    const bool typing = operation == "save" || operation == "new";
    if (operation == "new")
        QVERIFY(fx.source.addNew().ok());
    if (typing)
        QVERIFY(setField(fx.source, QStringLiteral("TEL"), QStringLiteral("0500-999999")));
    TestDatabase other; // the conversion run again: one office
    other.create();
    other.insert("TELE", {"ZOLT TIGZIRT PLAGE", "0500-333333", "TIGZIRT", "DR EST", QVariant(), QVariant()});
    fx.db.replaceWith(other);
    const QStringList now = fx.db.rows(QStringLiteral("SELECT * FROM TELE"));

    const auto attempt = [&] {
        return operation == "search"   ? fx.source.refresh()
               : operation == "delete" ? fx.source.deleteCurrent()
                                       : fx.source.update();
    };
    for (int twice = 0; twice < 2; ++twice) { // nothing reaches the new file, however often tried
        const tavro::Status status = attempt();
        QCOMPARE(status.fault(), tavro::Fault::Replaced); // never "lecture seule"
        QVERIFY2(status.message().contains(QStringLiteral("a été remplacé")), qPrintable(status.message()));
        QVERIFY(status.message().contains(fx.db.name()));
        if (typing)
            QVERIFY2(status.message().contains(QStringLiteral("vos saisies sont conservées")), qPrintable(status.message()));
        QVERIFY(fx.source.isStale());
        QCOMPARE(fx.source.recordCount(), qint64(2)); // the rows shown stay, and the typing
        QCOMPARE(fx.source.hasPendingChanges(), typing);
        if (typing)
            QCOMPARE(fx.source.text(fx.source.currentRow(), QStringLiteral("TEL")), QStringLiteral("0500-999999"));
        QCOMPARE(fx.db.rows(QStringLiteral("SELECT * FROM TELE")), now);
        if (operation == "search")
            break; // a search marks the rows stale; the next reads the new file
    }
    fx.source.cancelPendingChanges();
    QVERIFY(fx.source.refresh().ok());
    QVERIFY(!fx.source.isStale());
    QCOMPARE(fx.source.recordCount(), qint64(1));
    QVERIFY(setField(fx.source, QStringLiteral("TEL"), QStringLiteral("0500-444444")));
    QVERIFY(fx.source.update().ok());
    QCOMPARE(fx.db.rows(QStringLiteral("SELECT AGENCE, TEL FROM TELE")), QStringList{"ZOLT TIGZIRT PLAGE|0500-444444"});
}

QTEST_GUILESS_MAIN(TestRecordSource)
#include "tst_recordsource.moc"

// Opening the database file: never created, never changed, each refusal
// named and explained; the shared connection follows the same rules. Which
// database the program opens: the one rule, through the real program.
#include "data/module1.h"
#include "data/opendb.h"
#include "data/recordsource.h"
#include "data/schema.h"
#include "support/testdb.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

using tavro::test::TestDatabase;

namespace {

QByteArray jetHeader(const char *signature)
{
    QByteArray head(4, '\0');
    head[0] = 0x00;
    head[1] = 0x01;
    head += signature;
    head += QByteArray(2048 - head.size(), '\x5a');
    return head;
}

QStringList listing(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A database of n offices, each with its telephone: the postal-code window
// shows n rows and its agencies list n items.
void writeOffices(const QString &path, int n)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    auto db = tavro::createDatabaseFile(path);
    QVERIFY(db);
    tavro::createSchema(**db);
    for (int i = 1; i <= n; ++i) {
        (*db)->exec(QStringLiteral("INSERT INTO CODE VALUES ('BUREAU %1', '1000%1', 'P', 'R');"
                                   "INSERT INTO TELE (AGENCE, TEL) VALUES ('BUREAU %1', '0500-0%1')").arg(i).toStdString());
    }
}

void writeSettings(const QString &file, const QString &database)
{
    QFile::remove(file);
    if (database.isEmpty())
        return;
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[General]\ndatabase=" + database.toUtf8() + '\n');
}

QStringList tree(const QString &root)
{
    QStringList files;
    for (QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        files << it.next();
    files.sort();
    return files;
}

} // namespace

class TestOpenDb : public QObject {
    Q_OBJECT
    // A copy of the program with 6 offices beside it, started from cwd/ (5
    // offices); each other place names a database of its own size.
    QTemporaryDir m_root;
    QString at(const QString &relative) const { return QDir(m_root.path()).filePath(relative); }

private Q_SLOTS:
    void initTestCase();
    void oneDatabaseForEveryConnection_data();
    void oneDatabaseForEveryConnection();
    void refusesWithoutTouching_data();
    void refusesWithoutTouching();
    void opensAValidFile();
    void sharedConnectionIsReplacedAtEveryCall();
};

void TestOpenDb::refusesWithoutTouching_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("says");
    QTest::newRow("missing") << "missing" << QByteArray() << "introuvable";
    QTest::newRow("garbage") << "file" << QByteArray("Liste des guichets\nVALMÉRIN;10000\n").repeated(200)
                             << "n'est pas une base de données";
    QTest::newRow("Jet header") << "file" << jetHeader("Standard Jet DB") << "base Access";
    QTest::newRow("ACE header") << "file" << jetHeader("Standard ACE DB") << "base Access";
    QTest::newRow("empty file") << "file" << QByteArray() << "vide";
    QTest::newRow("folder of that name") << "folder" << QByteArray() << "ne peut pas être lu";
}

void TestOpenDb::refusesWithoutTouching()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, says);
    TestDatabase db;
    if (kind == QLatin1String("file")) {
        QFile f(db.path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(db.folder()).mkdir(QStringLiteral("BD2003.mdb")));
    }
    const QStringList before = listing(db.folder());
    const QString shown = QDir::toNativeSeparators(db.path());

    const auto opened = tavro::openDatabase(db.path());
    QVERIFY(!opened);
    QVERIFY2(opened.status().message().contains(says), qPrintable(opened.status().message()));
    QVERIFY(opened.status().message().contains(shown));

    // The same through the shared connection and a record source.
    db.makeCurrent();
    const tavro::Status shared = Module1::connect();
    QVERIFY(shared.message().contains(says));
    QVERIFY(!Module1::connection());
    tavro::RecordSource source;
    source.setRecordSource(QStringLiteral("select * from TELE"));
    const tavro::Status refreshed = source.refresh();
    QVERIFY(!refreshed.ok());
    QVERIFY(refreshed.message().contains(says));
    QCOMPARE(source.rowCount(), 0);

    QCOMPARE(listing(db.folder()), before);
    if (kind == QLatin1String("file"))
        QCOMPARE(contents(db.path()), bytes);
}

void TestOpenDb::opensAValidFile()
{
    TestDatabase db;
    db.createSample();
    const QByteArray before = contents(db.path());
    const auto opened = tavro::openDatabase(db.path());
    QVERIFY2(opened, qPrintable(opened.status().message()));
    SQLite::Statement count(**opened, "SELECT count(*) FROM CODE WHERE AGENCE = 'école normale zolt'");
    QVERIFY(count.executeStep());
    QCOMPARE(count.getColumn(0).getInt(), 1); // the text rules are in place
    QCOMPARE(contents(db.path()), before);
}

void TestOpenDb::sharedConnectionIsReplacedAtEveryCall()
{
    TestDatabase db;
    db.createSample();
    db.makeCurrent();
    QVERIFY(Module1::connect().ok());
    QVERIFY(Module1::connection());
    QVERIFY(Module1::connect().ok());
    // A failed call leaves no stale connection behind.
    QVERIFY(QFile::rename(db.path(), db.path() + QStringLiteral(".old")));
    QVERIFY(!Module1::connect().ok());
    QVERIFY(!Module1::connection());
}

void TestOpenDb::initTestCase()
{
    QVERIFY(QDir().mkpath(at(QStringLiteral("bin"))));
    QVERIFY(QFile::copy(QStringLiteral(TAVRO_PROGRAM), at(QStringLiteral("bin/tavro"))));
    const std::pair<const char *, int> databases[] = {{"bin/BD2003.mdb", 6}, {"cwd/BD2003.mdb", 5}, {"cwd/option.mdb", 1},
                                                      {"env.mdb", 2},        {"user.mdb", 3},       {"system.mdb", 4}};
    for (const auto &[file, offices] : databases)
        writeOffices(at(QLatin1String(file)), offices);
    QVERIFY(QDir().mkpath(at(QStringLiteral("system-a"))));
}

void TestOpenDb::oneDatabaseForEveryConnection_data()
{
    // Places left empty name nothing; %R% is the test's folder. The program
    // prints the boxes it met and the rows of its postal-code window.
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("user");   // $XDG_CONFIG_HOME/tavro/tavro.conf
    QTest::addColumn<QString>("system"); // the second of $XDG_CONFIG_DIRS
    QTest::addColumn<QString>("shows");
    QTest::addColumn<QStringList>("says");
    const QString none;
    QTest::newRow("option first") << "option.mdb" << "%R%/env.mdb" << "%R%/user.mdb" << "%R%/system.mdb" << "1 ligne(s), 1 agence(s)" << QStringList();
    QTest::newRow("then the variable") << none << "%R%/env.mdb" << "%R%/user.mdb" << "%R%/system.mdb" << "2 ligne(s), 2 agence(s)" << QStringList();
    QTest::newRow("then the user's file") << none << none << "%R%/user.mdb" << "%R%/system.mdb" << "3 ligne(s), 3 agence(s)" << QStringList();
    QTest::newRow("then the system's file") << none << none << none << "../../system.mdb" << "4 ligne(s), 4 agence(s)" << QStringList();
    QTest::newRow("none: beside the program, and the current folder") << none << none << none << none << "5 ligne(s), 6 agence(s)" << QStringList();
    QTest::newRow("missing, named by the option")
        << "absent.mdb" << "%R%/env.mdb" << none << none << "0 ligne(s), 0 agence(s)"
        << QStringList{"Le fichier de données %R%/cwd/absent.mdb, nommé par l'option --database, est introuvable.",
                       "Aucun fichier n'a été créé.", "tavro-import -o %R%/cwd/absent.mdb", "tavro-sample -o %R%/cwd/absent.mdb"};
    QTest::newRow("missing, named by the system's file")
        << none << none << none << "%R%/gone.mdb" << "0 ligne(s), 0 agence(s)"
        << QStringList{"%R%/gone.mdb, nommé par le fichier de réglages %R%/system-b/tavro/tavro.conf, est introuvable"};
    QTest::newRow("server, password not shown") << "postgresql://guichet:s3cret@127.0.0.1/tavro" << none << none << none
                                                << "0 ligne(s), 0 agence(s)"
                                                << QStringList{"La base postgresql://guichet:***@127.0.0.1/tavro est sur un serveur"};
    QTest::newRow("server as key=value") << none << "host=127.0.0.1 password=s3cret dbname=tavro" << none << none
                                         << "0 ligne(s), 0 agence(s)" << QStringList{"host=127.0.0.1 password=*** dbname=tavro"};
}

void TestOpenDb::oneDatabaseForEveryConnection()
{
    QFETCH(QString, option);
    QFETCH(QString, environment);
    QFETCH(QString, user);
    QFETCH(QString, system);
    QFETCH(QString, shows);
    QFETCH(QStringList, says);
    const QString root = m_root.path();
    writeSettings(at(QStringLiteral("user-config/tavro/tavro.conf")), user.replace(QLatin1String("%R%"), root));
    writeSettings(at(QStringLiteral("system-b/tavro/tavro.conf")), system.replace(QLatin1String("%R%"), root));
    const QStringList before = tree(root);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVRO_DATABASE"), environment.replace(QLatin1String("%R%"), root));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), at(QStringLiteral("user-config")));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), at(QStringLiteral("system-a")) + QLatin1Char(':') + at(QStringLiteral("system-b")));
    env.insert(QStringLiteral("HOME"), at(QStringLiteral("home")));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(at(QStringLiteral("cwd")));
    QStringList arguments{QStringLiteral("--check-start")};
    if (!option.isEmpty())
        arguments << QStringLiteral("--database") << option;
    program.start(at(QStringLiteral("bin/tavro")), arguments);
    QVERIFY(program.waitForFinished(60000));
    // The boxes met, then the rows shown.
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(out.endsWith(QStringLiteral("cp : %1\n").arg(shows)), qPrintable(out));
    for (QString part : says)
        QVERIFY2(out.contains(part.replace(QLatin1String("%R%"), root)), qPrintable(out));
    if (says.isEmpty())
        QCOMPARE(out.count(QLatin1Char('\n')), 1);
    QVERIFY(!QString(out + QString::fromUtf8(program.readAllStandardError())).contains(QLatin1String("s3cret")));
    QCOMPARE(tree(root), before); // nothing created
}

QTEST_GUILESS_MAIN(TestOpenDb)
#include "tst_opendb.moc"

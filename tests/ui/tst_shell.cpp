// The main window, its menus across the real windows, and the About window,
// as a clerk reaches them, with boxes answered by a script; which database
// the program opens, through the real program.
#include "app/keptfile.h"
#include "app/mainwindow.h"
#include "app/sessionend.h"
#include "app/shell.h"
#include "app/stafflist.h"
#include "binding/datacontrol.h"
#include "data/database/database.h"
#include "data/rows/module1.h"
#include "data/rows/recordsource.h"
#include "data/schema.h"
#include "data/setting/databasesetting.h"
#include "kit/layoutunits.h"
#include "support/openwindows.h"
#include "support/recordrows.h"
#include "support/recordui.h"
#include "support/secretaddresses.h"

#include <QAction>
#include <QDirIterator>
#include <QFontInfo>
#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <SQLiteCpp/Database.h>

#include <csignal>
#include <functional>

using namespace tavro;
using namespace tavro::test;

namespace {

struct WindowState {
    QString query;
    int row = -1;
    bool unlocked = false;
    bool operator==(const WindowState &) const = default;
};

WindowState stateOf(QWidget *window, const QString &displayFrame)
{
    RecordSource *source = sourceOf(window);
    return {source->recordSource(), source->currentRow(), child<QGroupBox>(window, displayFrame)->isEnabled()};
}

QMdiSubWindow *frameOf(QWidget *contents)
{
    return qobject_cast<QMdiSubWindow *>(contents->parentWidget());
}

// A database of n offices, each with its telephone: the postal-code window
// shows n rows and its agencies list n items.
void writeOffices(const QString &path, int n)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    using tavro::kCodeTable;
    using tavro::kTeleTable;
    auto writer = tavro::Database(path).writer();
    QVERIFY(writer);
    tavro::TableWriter &w = **writer;
    QVERIFY(w.startTable(kCodeTable));
    for (int i = 1; i <= n; ++i) {
        QVERIFY(w.addRow(tavro::TableRow(kCodeTable)
                             .set(kCodeTable.column("AGENCE"), QStringLiteral("BUREAU %1").arg(i))
                             .set(kCodeTable.column("CPOSTALE"), QStringLiteral("1000%1").arg(i))
                             .set(kCodeTable.column("PROVINCE"), QStringLiteral("P"))
                             .set(kCodeTable.column("REGION"), QStringLiteral("R"))
                             .values()));
    }
    QVERIFY(w.startTable(kTeleTable));
    for (int i = 1; i <= n; ++i) {
        QVERIFY(w.addRow(tavro::TableRow(kTeleTable)
                             .set(kTeleTable.column("AGENCE"), QStringLiteral("BUREAU %1").arg(i))
                             .set(kTeleTable.column("TEL"), QStringLiteral("0500-0%1").arg(i))
                             .values()));
    }
    QVERIFY(w.commit());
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

// The signals a process running this program catches, from its status in
// /proc (bit n-1: signal n).
quint64 caughtSignals(qint64 pid, const QString &program)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() != program || !status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16);
    }
    return 0;
}

// The postal-code window of a main window, unlocked, its first row's
// postal code typed over: "16099" where the file reads "16010".
RecordWindow *typeIntoPostalCode(MainWindow &main, ScriptedDialogs &dialogs)
{
    auto *cp = qobject_cast<RecordWindow *>(main.openWindow(QStringLiteral("cp")));
    dialogs.answerInput(QStringLiteral("QXV"));
    cp->unlock();
    typeInto(child<QLineEdit>(cp, QStringLiteral("Text2")), QStringLiteral("16099"));
    return cp;
}

// A copy of the program that a clerk has typed into, then left: it says
// "ready" and waits for its end.
int typingProgram(int argc, char *argv[])
{
    QApplication app(argc, argv);
    setupApplication(app);
    useDatabaseSetting(resolveDatabaseSetting(std::nullopt));
    ScriptedDialogs dialogs;
    MainWindow main;
    registerWindows(main);
    main.showInitial();
    SessionEnd end(main, [] { QCoreApplication::exit(0); });
    typeIntoPostalCode(main, dialogs);
    QTextStream(stdout) << "ready" << Qt::endl;
    return app.exec();
}

// The postal code of the first office, as the file holds it.
const QString kCodeNow = QStringLiteral("SELECT CPOSTALE FROM CODE WHERE AGENCE = 'TAMBRELLE CENTRE'");
const QString kColleague = QStringLiteral("UPDATE CODE SET CPOSTALE = '16011' WHERE AGENCE = 'TAMBRELLE CENTRE'");

} // namespace

class TestShell : public QObject {
    Q_OBJECT

    TestDatabase m_db;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // A copy of the program with 6 offices beside it, started from cwd/ (5
    // offices); each other place names a database of its own size.
    QTemporaryDir m_root;
    QString at(const QString &relative) const { return QDir(m_root.path()).filePath(relative); }
    std::unique_ptr<MainWindow> m_main;

    void trigger(const char *item) { child<QAction>(m_main.get(), QLatin1String(item))->trigger(); }
    QWidget *openAbout()
    {
        trigger("APRO");
        flushDeletes();
        return m_main->child(QStringLiteral("aprop"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        setupApplication(*qobject_cast<QApplication *>(QCoreApplication::instance()));
        m_db.createSample();
        m_db.makeCurrent();
        QVERIFY(QDir().mkpath(at(QStringLiteral("bin"))));
        QVERIFY(QFile::copy(QStringLiteral(TAVRO_PROGRAM), at(QStringLiteral("bin/tavro"))));
        const std::pair<const char *, int> databases[] = {
            {"bin/BD2003.mdb", 6}, {"cwd/BD2003.mdb", 5}, {"cwd/option.mdb", 1}, {"env.mdb", 2},
            {"user.mdb", 3},       {"system.mdb", 4},     {"cwd/host=7.mdb", 7}, {"system-b/tavro/port=8.mdb", 8}};
        for (const auto &[file, offices] : databases)
            writeOffices(at(QLatin1String(file)), offices);
        QVERIFY(QDir().mkpath(at(QStringLiteral("system-a"))));
        qputenv("XDG_STATE_HOME", at(QStringLiteral("state")).toUtf8());
    }

    void init()
    {
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_main = std::make_unique<MainWindow>();
        registerWindows(*m_main);
        m_main->resize(1280, 800);
        m_main->showInitial();
    }

    void cleanup()
    {
        QFile::remove(keptTypingFile());
        m_main.reset();
        m_dialogs.reset();
        flushDeletes();
        m_db.makeCurrent();
        useToolkitLanguage(QLocale::system());
    }

    // clang-format off
    void menuTree_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("items"); // objectName=caption, "-" for the separator
        QTest::newRow("FICH") << "FICH" << "FICHIER"
                              << QStringList{"CPO=CODE POSTALE", "TELE=TELEPHONE", "ADRE=ADRESSES", "SIM=SIMULATEUR",
                                             "sep=-", "QUIT=QUITTER"};
        QTest::newRow("INTER") << "INTER" << "?" << QStringList{"AID=AIDE", "APRO=A PROPOS"};
    }
    // clang-format on

    void menuTree()
    {
        QFETCH(QString, menu);
        QFETCH(QString, title);
        QFETCH(QStringList, items);
        QCOMPARE(m_main->objectName(), QStringLiteral("MDIForm1"));
        QCOMPARE(m_main->windowTitle(), authorName());
        QVERIFY(m_main->isMaximized());
        QCOMPARE(m_main->workArea()->background().color(), QColor(64, 64, 64));
        QStringList menus;
        for (QAction *a : m_main->menuBar()->actions())
            menus << a->text();
        QCOMPARE(menus, (QStringList{"FICHIER", "?"}));

        auto *m = child<QMenu>(m_main.get(), menu);
        QCOMPARE(m->title(), title);
        QStringList seen;
        for (QAction *a : m->actions()) {
            QVERIFY2(a->shortcut().isEmpty(), qPrintable(a->text()));
            seen << a->objectName() + QLatin1Char('=') + (a->isSeparator() ? QStringLiteral("-") : a->text());
        }
        QCOMPARE(seen, items);
    }

    // clang-format off
    void childWindows_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("maximised");
        QTest::newRow("cp") << "cp" << "Code postale" << true;
        QTest::newRow("tel") << "tel" << "Téléphone" << true;
        QTest::newRow("adr") << "adr" << "Adresses" << true;
        QTest::newRow("simu") << "simu" << "Simulateur" << true;
        QTest::newRow("aprop") << "aprop" << "Form1" << false;
    }
    // clang-format on

    void childWindows()
    {
        QFETCH(QString, window);
        QFETCH(QString, caption);
        QFETCH(bool, maximised);
        QWidget *w = m_main->openWindow(window);
        QVERIFY(w);
        QCOMPARE(m_main->findChildren<QWidget *>(window).size(), 1);
        QMdiSubWindow *frame = frameOf(w);
        QVERIFY(frame);
        QCOMPARE(frame->windowTitle(), caption);
        QCOMPARE(frame->isMaximized(), maximised);
        QCOMPARE(m_main->workArea()->activeSubWindow(), frame);
        const qint64 icon = frame->windowIcon().cacheKey();
        // Closed by its frame, it is gone; the main window stays.
        QPointer<QWidget> watch(w);
        frame->close();
        flushDeletes();
        QVERIFY(!watch);
        QVERIFY(!m_main->child(window));
        QVERIFY(m_main->isVisible());
        // The frame carries the program's own icon: nothing overrides it.
        if (QApplication::windowIcon().isNull())
            QSKIP("the program sets no application icon yet");
        QCOMPARE(icon, QApplication::windowIcon().cacheKey());
    }

    void helpShowsThePassword()
    {
        trigger("AID");
        QCOMPARE(m_dialogs->calls().size(), 1);
        const MessageSpec &box = m_dialogs->calls().first().spec;
        QCOMPARE(box.text, QStringLiteral("MOT DE PASS: QXV "));
        QCOMPARE(box.title, QStringLiteral("POUR MODIFIER UTILISER MOT DE PASS "));
        QCOMPARE(box.buttons, MsgButtons(Ok));
        QCOMPARE(box.icon, MsgIcon::None);
    }

    void realBoxesInTheToolkitsLanguageOverTheirWindow_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("input");   // the password box's buttons
        QTest::addColumn<QStringList>("confirm"); // the delete confirmation's
        QTest::newRow("fr_FR") << "fr_FR" << QStringList{"Annuler", "OK"} << QStringList{"Non", "Oui"};
        QTest::newRow("en_US") << "en_US" << QStringList{"Cancel", "OK"} << QStringList{"No", "Yes"};
    }

    void realBoxesInTheToolkitsLanguageOverTheirWindow()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, input);
        QFETCH(QStringList, confirm);
        useToolkitLanguage(QLocale(locale));
        QWidget *cp = m_main->openWindow(QStringLiteral("cp"));
        // Set apart from the main window's centre, where Qt would put a box.
        frameOf(cp)->showNormal();
        frameOf(cp)->setGeometry(40, 30, 760, 620);
        const QStringList rows = m_db.rows(QStringLiteral("SELECT COUNT(*) FROM CODE"));
        Dialogs::install(nullptr); // the real boxes

        // Each box is read once it is on the screen, then answered.
        QStringList buttons[2];
        QPoint offCentre[2];
        auto next = [&](int box, const std::function<void(QDialog *)> &answer) {
            QTimer::singleShot(0, this, [&, box, answer] {
                auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                for (const QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
                    buttons[box] << b->text().remove(QLatin1Char('&'));
                offCentre[box] = dialog->geometry().center() - QRect(cp->mapToGlobal(QPoint()), cp->size()).center();
                answer(dialog);
            });
        };
        next(0, [](QDialog *box) {
            qobject_cast<QInputDialog *>(box)->setTextValue(QStringLiteral("QXV"));
            box->accept();
        });
        child<QPushButton>(cp, "Command2")->click();
        next(1, [](QDialog *box) { box->reject(); });
        child<QPushButton>(cp, "Command7")->click();

        QCOMPARE(sorted(buttons[0]), input);
        QCOMPARE(sorted(buttons[1]), confirm);
        for (const QPoint off : offCentre)
            QVERIFY2(qAbs(off.x()) <= 2 && qAbs(off.y()) <= 2, qPrintable(QStringLiteral("%1,%2 off").arg(off.x()).arg(off.y())));
        QCOMPARE(m_db.rows(QStringLiteral("SELECT COUNT(*) FROM CODE")), rows);
    }

    void closingAndQuitting()
    {
        QPointer<QWidget> cp = m_main->openWindow(QStringLiteral("cp"));
        QPointer<QWidget> adr = m_main->openWindow(QStringLiteral("adr"));
        // "QUITTER" closes every window, asking nothing when nothing was typed, then ends.
        QSignalSpy quit(m_main.get(), &MainWindow::quitRequested);
        trigger("QUIT");
        QCOMPARE(quit.count(), 1);
        QVERIFY(m_dialogs->calls().isEmpty());
        flushDeletes();
        QVERIFY(!cp && !adr);
        cp = m_main->openWindow(QStringLiteral("cp"));
        adr = m_main->openWindow(QStringLiteral("adr"));
        // Each close button leaves the main window running.
        QTest::mouseClick(child<QPushButton>(cp, "cmdfermer"), Qt::LeftButton);
        flushDeletes();
        QVERIFY(!cp);
        QCOMPARE(openChildNames(*m_main), QStringList{"adr"});
        trigger("CPO");
        cp = m_main->child(QStringLiteral("cp"));
        QVERIFY(cp);
        // Closing the main window closes its children first.
        QVERIFY(m_main->close());
        flushDeletes();
        QVERIFY(!cp && !adr);
        QVERIFY(!m_main->isVisible());
    }

    // clang-format off
    void bringingToFrontKeepsState_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("search");
        QTest::newRow("CODE POSTALE") << "CPO" << "cp" << "ADRE" << "SELECT * FROM CODE WHERE CPOSTALE like '10%'";
        QTest::newRow("ADRESSES") << "ADRE" << "adr" << "CPO" << " SELECT * FROM QRT  where  CPOSTALE like '10%'";
    }
    // clang-format on

    void bringingToFrontKeepsState()
    {
        QFETCH(QString, item);
        QFETCH(QString, window);
        QFETCH(QString, other);
        QFETCH(QString, search);
        const RecordWindowSpec spec = specOf(window);

        trigger(qPrintable(item));
        QPointer<QWidget> w = m_main->child(window);
        QVERIFY(w);
        m_dialogs->answerInput(QStringLiteral("QXV"));
        child<QPushButton>(w, spec.unlock.name)->click();
        // A search, then a move to the third row.
        auto *control = child<DataControl>(w, QStringLiteral("Adodc1"));
        control->setRecordSource(search);
        QVERIFY(control->refresh().ok());
        child<QAbstractButton>(control, "Next")->click();
        child<QAbstractButton>(control, "Next")->click();
        const WindowState before = stateOf(w, spec.displayFrame);
        QCOMPARE(before.row, 2);
        QVERIFY(before.unlocked);
        const int items = child<QComboBox>(w, "Combo1")->count();

        trigger(qPrintable(other));
        QVERIFY(m_main->workArea()->activeSubWindow()->widget() != w.data());
        trigger(qPrintable(item));
        flushDeletes();

        QVERIFY(w);
        QCOMPARE(m_main->workArea()->activeSubWindow()->widget(), w.data());
        QCOMPARE(stateOf(w, spec.displayFrame), before);
        // Its load handling did not run again: no list was read anew.
        QCOMPARE(child<QComboBox>(w, "Combo1")->count(), items);
        QCOMPARE(openChildNames(*m_main).size(), 2);
    }

    // clang-format off
    void openAloneStartsAfresh_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::newRow("TELEPHONE") << "TELE" << "tel";
        QTest::newRow("SIMULATEUR") << "SIM" << "simu";
        QTest::newRow("A PROPOS") << "APRO" << "aprop";
    }
    // clang-format on

    void openAloneStartsAfresh()
    {
        QFETCH(QString, item);
        QFETCH(QString, window);
        QPointer<QWidget> cp = m_main->openWindow(QStringLiteral("cp"));
        QPointer<QWidget> adr = m_main->openWindow(QStringLiteral("adr"));
        trigger(qPrintable(item));
        flushDeletes();
        QVERIFY(!cp && !adr);
        QCOMPARE(openChildNames(*m_main), QStringList{window});
        QPointer<QWidget> first = m_main->child(window);
        if (window == "tel") { // unlocked and searched, to see it start afresh
            m_dialogs->answerInput(QStringLiteral("QXV"));
            child<QPushButton>(first, "Command1")->click();
            auto *control = child<DataControl>(first, QStringLiteral("Adodc1"));
            control->setRecordSource(QStringLiteral("select * from TELE where 0"));
            control->refresh();
        }

        // Chosen again while open, the window is made afresh.
        trigger(qPrintable(item));
        flushDeletes();
        QVERIFY(!first);
        QWidget *again = m_main->child(window);
        QVERIFY(again);
        QCOMPARE(openChildNames(*m_main), QStringList{window});
        QVERIFY(m_main->isMaximized());
        if (window == "tel") {
            QCOMPARE(stateOf(again, "Frame1"), (WindowState{QStringLiteral("select * from TELE"), 0, false}));
            QVERIFY(!child<QGroupBox>(again, "Frame2")->isVisible());
            QVERIFY(child<QComboBox>(again, "Combo1")->count() > 0);
        }
        // "ADRESSES" opens beside it, in front.
        trigger("ADRE");
        QCOMPARE(openChildNames(*m_main), sorted({"adr", window}));
        QCOMPARE(m_main->workArea()->activeSubWindow()->widget()->objectName(), QStringLiteral("adr"));
    }

    void everyWindowCarriesTheProgramIcon()
    {
        trigger("CPO");
        const QList<QSize> sizes{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}};
        QCOMPARE(m_main->windowIcon().availableSizes(), sizes);
        QCOMPARE(m_main->workArea()->activeSubWindow()->windowIcon().availableSizes(), sizes);
        QCOMPARE(m_main->workArea()->activeSubWindow()->windowIcon().pixmap(256).toImage().pixelColor(128, 10),
                 QColor(16, 42, 110)); // the navy rim
    }

    void startedFromAnotherFolder()
    {
        // The pick lists come from the file beside the program, the grid from
        // the file in the working folder.
        TestDatabase beside;
        beside.create();
        fillRecordRows(beside);
        Module1::setProgramFolder(beside.folder());
        QWidget *cp = m_main->openWindow(QStringLiteral("cp"));
        QCOMPARE(child<QComboBox>(cp, "Combo1")->itemText(0), QStringLiteral("DR TAMBRELLE"));
        QCOMPARE(
            sourceOf(cp)->recordCount(),
            m_db.rows(QStringLiteral("SELECT count(*) FROM CODE, TELE WHERE CODE.AGENCE = TELE.AGENCE")).value(0).toLongLong());
    }

    // clang-format off
    void oneDatabaseForEveryConnection_data()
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
        QTest::newRow("a file named like an address") << "host=7.mdb" << none << none << none << "7 ligne(s), 7 agence(s)" << QStringList();
        QTest::newRow("such a file beside the settings file") << none << none << none << "port=8.mdb" << "8 ligne(s), 8 agence(s)" << QStringList();
        QTest::newRow("none: beside the program, and the current folder") << none << none << none << none << "5 ligne(s), 6 agence(s)" << QStringList();
        QTest::newRow("missing, named by the option")
            << "absent.mdb" << "%R%/env.mdb" << none << none << "0 ligne(s), 0 agence(s)"
            << QStringList{"Le fichier de données %R%/cwd/absent.mdb, nommé par l'option --database, est introuvable.",
                           "Aucun fichier n'a été créé.", "tavro-import -o %R%/cwd/absent.mdb", "tavro-sample -o %R%/cwd/absent.mdb"};
        QTest::newRow("missing, named by the system's file")
            << none << none << none << "%R%/gone.mdb" << "0 ligne(s), 0 agence(s)"
            << QStringList{"%R%/gone.mdb, nommé par le fichier de réglages %R%/system-b/tavro/tavro.conf, est introuvable"};
        // A server no one answers for (a closed port on this machine).
        QTest::newRow("server, password not shown") << "postgresql://guichet:s3cret@127.0.0.1:9/tavro" << none << none << none
                                                    << "0 ligne(s), 0 agence(s)"
                                                    << QStringList{"La connexion à la base de données tavro sur le serveur 127.0.0.1 (port 9) a échoué."};
        QTest::newRow("server as key=value") << none << "host=127.0.0.1 port=9 password=s3cret dbname=tavro" << none << none
                                             << "0 ligne(s), 0 agence(s)" << QStringList{"La connexion à la base de données tavro sur le serveur 127.0.0.1 (port 9) a échoué."};
    }
    // clang-format on

    void oneDatabaseForEveryConnection()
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
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"),
                   at(QStringLiteral("system-a")) + QLatin1Char(':') + at(QStringLiteral("system-b")));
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

    // clang-format off
    void sessionEndsBySignal_data()
    {
        // The real program, or a copy a clerk typed into, is told to end;
        // a colleague may have changed the row meanwhile.
        QTest::addColumn<bool>("typed");
        QTest::addColumn<int>("signo");
        QTest::addColumn<bool>("colleague");
        QTest::addColumn<QString>("stored");
        QTest::newRow("the program, SIGTERM") << false << SIGTERM << false << "16010";
        QTest::newRow("typing, SIGTERM: written") << true << SIGTERM << false << "16099";
        QTest::newRow("typing, SIGINT: written") << true << SIGINT << false << "16099";
        QTest::newRow("typing, SIGHUP, changed meanwhile: kept") << true << SIGHUP << true << "16011";
    }
    // clang-format on

    void sessionEndsBySignal()
    {
        QFETCH(bool, typed);
        QFETCH(int, signo);
        QFETCH(bool, colleague);
        QFETCH(QString, stored);
        TestDatabase db;
        db.create();
        fillRecordRows(db);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVRO_DATABASE"), db.path());
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (typed) {
            program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--typing-program")});
            QByteArray out;
            QTRY_VERIFY_WITH_TIMEOUT((out += program.readAllStandardOutput()).contains("ready"), 60000);
        } else {
            program.start(at(QStringLiteral("bin/tavro")));
            // Until it catches the signal, the signal would kill it.
            QTRY_VERIFY_WITH_TIMEOUT(caughtSignals(program.processId(), at(QStringLiteral("bin/tavro"))) & (1ull << (signo - 1)),
                                     60000);
        }
        if (colleague)
            db.exec(kColleague);
        QVERIFY(program.processId() > 0);
        ::kill(pid_t(program.processId()), signo);
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(db.rows(kCodeNow), QStringList{stored});
        // What could not be written is kept for the user alone, then
        // offered at the next start (which, unattended, keeps it).
        QCOMPARE(QFile::exists(keptTypingFile()), colleague);
        if (!colleague)
            return;
        QCOMPARE(QFile::permissions(keptTypingFile()), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        const auto kept = readKeptTyping();
        QVERIFY(kept && kept->size() == 1);
        QCOMPARE(kept->first().window, QStringLiteral("cp"));
        QCOMPARE(kept->first().row.front(), (std::pair<QString, std::optional<QString>>("AGENCE", "TAMBRELLE CENTRE")));
        QCOMPARE(kept->first().typed, (std::vector<std::pair<QString, QString>>{{"CPOSTALE", "16099"}}));
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.start(at(QStringLiteral("bin/tavro")), {QStringLiteral("--check-start")});
        QVERIFY(program.waitForFinished(60000));
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        QVERIFY2(out.contains("fenêtre Code postale, l'enregistrement AGENCE « TAMBRELLE CENTRE »")
                     && out.contains("CPOSTALE « 16099 »"),
                 qPrintable(out));
        QVERIFY(QFile::exists(keptTypingFile()));
    }

    // clang-format off
    void sessionEndsByTheSessionManager_data()
    {
        // The session manager's quit request, handled as QUITTER: whether
        // the clerk may be asked, a colleague's change, the clerk's answer.
        QTest::addColumn<bool>("mayAsk");
        QTest::addColumn<bool>("colleague");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<QString>("field"); // afterwards: typing given up shows the row as it is now
        QTest::addColumn<bool>("kept");
        QTest::newRow("written") << true << false << 0 << true << "16099" << false;
        QTest::newRow("refused, the clerk stays") << true << true << int(Cancel) << false << "16099" << false;
        QTest::newRow("refused, the clerk gives it up") << true << true << int(Discard) << true << "16011" << false;
        QTest::newRow("refused, no one to ask: kept") << false << true << 0 << true << "16011" << true;
    }
    // clang-format on

    void sessionEndsByTheSessionManager()
    {
        QFETCH(bool, mayAsk);
        QFETCH(bool, colleague);
        QFETCH(int, answer);
        QFETCH(bool, ends);
        QFETCH(QString, field);
        QFETCH(bool, kept);
        TestDatabase db;
        db.create();
        fillRecordRows(db);
        db.makeCurrent();
        bool ended = false;
        SessionEnd end(*m_main, [&] { ended = true; });
        RecordWindow *cp = typeIntoPostalCode(*m_main, *m_dialogs);
        if (colleague)
            db.exec(kColleague);
        if (answer)
            m_dialogs->answerMessage(MsgButton(answer));
        QCOMPARE(end.commitData(mayAsk), ends);
        QVERIFY(!ended); // the session manager ends it, not the program
        QCOMPARE(m_dialogs->messageTexts().size(), answer ? 1 : 0);
        QCOMPARE(fieldText(cp, QStringLiteral("Text2")), field);
        QCOMPARE(db.rows(kCodeNow), QStringList{colleague ? "16011" : "16099"});
        QCOMPARE(QFile::exists(keptTypingFile()), kept);
    }

    // clang-format off
    void keptTypingOffered_data()
    {
        // Typing kept from the postal-code window at an earlier end; the
        // clerk's answer, the password given, a colleague's change since.
        QTest::addColumn<QString>("file"); // empty: as the program keeps it
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("colleague");
        QTest::addColumn<QString>("field"); // afterwards: typing given up shows the row as it is now, not written yet
        QTest::addColumn<QString>("kept"); // what the file keeps: the typing, "" or the file set aside
        QTest::newRow("put back") << "" << int(Yes) << "QXV" << false << "16099" << "";
        QTest::newRow("given up") << "" << int(Discard) << "" << false << "16010" << "";
        QTest::newRow("kept for the next start") << "" << int(Cancel) << "" << false << "16010" << "16099";
        QTest::newRow("kept by default") << "" << 0 << "" << false << "16010" << "16099";
        QTest::newRow("wrong password: kept") << "" << int(Yes) << "qxv" << false << "16010" << "16099";
        QTest::newRow("row changed since: kept") << "" << int(Yes) << "QXV" << true << "16011" << "16099";
        QTest::newRow("damaged file set aside") << "{\"format\": 1, \"kept\": [{\"window\": 3}]}" << 0 << "" << false << "16010" << "aside";
    }
    // clang-format on

    void keptTypingOffered()
    {
        QFETCH(QString, file);
        QFETCH(int, answer);
        QFETCH(QString, password);
        QFETCH(bool, colleague);
        QFETCH(QString, field);
        QFETCH(QString, kept);
        TestDatabase db;
        db.create();
        fillRecordRows(db);
        db.makeCurrent();
        if (file.isEmpty()) {
            RecordWindow *cp = typeIntoPostalCode(*m_main, *m_dialogs);
            QVERIFY(writeKeptTyping({cp->keptTyping()}));
            cp->dataControl()->discardTyping();
            QVERIFY(m_main->closeAllChildren()); // the next start opens it afresh
            flushDeletes();
        } else {
            QVERIFY(QDir().mkpath(QFileInfo(keptTypingFile()).path()));
            QFile damaged(keptTypingFile());
            QVERIFY(damaged.open(QIODevice::WriteOnly) && damaged.write(file.toUtf8()) > 0);
        }
        if (colleague)
            db.exec(kColleague);
        m_main->openWindow(QStringLiteral("cp"));
        m_dialogs->clear();
        if (answer)
            m_dialogs->answerMessage(MsgButton(answer));
        if (!password.isEmpty())
            m_dialogs->answerInput(password);
        SessionEnd::offerKept(*m_main);
        const QStringList told = m_dialogs->messageTexts();
        QVERIFY2(told.value(0).contains(file.isEmpty() ? "fenêtre Code postale, l'enregistrement AGENCE « TAMBRELLE CENTRE », "
                                                         "CPOSTALE « 16010 », PROVINCE « TAMBRELLE RP » : CPOSTALE « 16099 »"
                                                       : "est illisible"),
                 qPrintable(told.value(0)));
        QCOMPARE(m_dialogs->calls().first().spec.defaultButton, file.isEmpty() ? Cancel : NoButton);
        if (answer == Yes && field != "16099")
            QVERIFY(told.last().contains("reste gardée"));
        QWidget *cp = m_main->child(QStringLiteral("cp"));
        QCOMPARE(fieldText(cp, QStringLiteral("Text2")), field);
        QCOMPARE(db.rows(kCodeNow), QStringList{colleague ? "16011" : "16010"});
        QCOMPARE(QFile::exists(keptTypingFile() + ".illisible"), kept == "aside");
        const auto still = readKeptTyping();
        QCOMPARE(still ? QString(still->isEmpty() ? "" : still->first().typed.front().second) : "unreadable",
                 kept == "aside" ? "" : kept);
        if (field == "16099") // back in the unlocked window, written by the next save
            QVERIFY(qobject_cast<RecordWindow *>(cp)->isUnlocked() && sourceOf(cp)->hasTypedChanges());
    }

    void passwordsNeverShown_data() { addSecretAddressRows(); }

    void passwordsNeverShown()
    {
        // The help names the database; the start-up window's box says it
        // could not be opened, and the engine's words go to stderr.
        QFETCH(QString, address);
        QFETCH(QStringList, secrets);
        QFETCH(QString, shown);
        QFETCH(bool, warned);
        for (const QString &mode : {QStringLiteral("--help"), QStringLiteral("--check-start")}) {
            QProcess program;
            program.setWorkingDirectory(at(QStringLiteral("cwd")));
            program.start(at(QStringLiteral("bin/tavro")), {QStringLiteral("--database"), address, mode});
            QVERIFY(program.waitForFinished(60000));
            const QString out = QString::fromUtf8(program.readAllStandardOutput());
            const QString all = out + QString::fromUtf8(program.readAllStandardError());
            QCOMPARE(program.exitCode(), 0);
            QVERIFY2(shownSecret(all, secrets).isEmpty(), qPrintable(all));
            QCOMPARE(all.contains(QStringLiteral("est visible de tous les utilisateurs de cette machine")), warned);
            QVERIFY2(out.contains(mode == QLatin1String("--help") ? QStringLiteral("Base retenue : ") + shown
                                                                  : shown.section(QStringLiteral(", utilisateur"), 0, 0)),
                     qPrintable(out));
        }
    }

    void aboutWindow()
    {
        QWidget *about = openAbout();
        QVERIFY(about);
        // One widget answers to "aprop": the frame that is the whole client area.
        QCOMPARE(m_main->findChildren<QWidget *>(QStringLiteral("aprop")), QList<QWidget *>{about});
        QVERIFY(qobject_cast<QFrame *>(about));
        QCOMPARE(about->size(), QSize(782, 450));
        // Designed for one size: it can be closed or set aside, not enlarged.
        QMdiSubWindow *frame = frameOf(about);
        QVERIFY(frame->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(frame->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!frame->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

        auto *logo = child<QLabel>(about, "picLogo");
        QCOMPARE(logo->geometry(), twipsRect(510, 855, 1215, 1425));
        QCOMPARE(logo->pixmap().size(), QSize(80, 89));
        auto *button = child<QPushButton>(about, "Command1");
        QCOMPARE(button->text(), QStringLiteral("PERSONNELS KIRB TALMIRT"));
        QCOMPARE(button->geometry(), twipsRect(8520, 5880, 2775, 615));
        QCOMPARE(button->font().pointSizeF(), 12.0);
        QCOMPARE(about->childAt(button->geometry().center()), button); // on top of the frame

        // Black wherever nothing is drawn, every label's text white.
        const QImage image = about->grab().toImage();
        for (const QPoint p : {QPoint(2, 2), QPoint(about->width() - 3, 2), QPoint(2, about->height() - 3)})
            QCOMPARE(QColor(image.pixel(p)), QColor(Qt::black));
        for (const QLabel *label : about->findChildren<QLabel *>()) {
            if (label == logo)
                continue;
            int white = 0;
            const QRect r = label->geometry();
            for (int y = r.top(); y <= r.bottom(); ++y) {
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QColor c(image.pixel(x, y));
                    QVERIFY2(c.red() == c.green() && c.green() == c.blue(), qPrintable(label->objectName()));
                    white += c.lightness() > 240;
                }
            }
            QVERIFY2(white > 10, qPrintable(label->objectName()));
        }
    }

    void aboutLabels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("points");
        QTest::addColumn<int>("hAlign");
        QTest::addColumn<bool>("sizedToText");
        QTest::addColumn<QRect>("designed");
        const int left = Qt::AlignLeft;
        const int right = Qt::AlignRight;
        auto row = [&](const char *name, const char *text, qreal points, int align, bool sized, QRect r) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(text) << points << align << sized << r;
        };
        row("lblProductName", "ZOLT", 29.25, left, true, twipsRect(480, 2400, 1515, 720));
        row("lblCompanyProduct", "TAVRO APPLICATION", 18, left, true, twipsRect(3360, 1680, 3915, 435));
        row("lblPlatform", "CODE POSTALE", 13.5, right, true, twipsRect(8880, 1080, 2385, 360));
        row("Label6", "TEL AGENCES", 13.5, right, true, twipsRect(9000, 1560, 2160, 360));
        row("Label7", "ADRESSES", 13.5, right, true, twipsRect(9240, 2040, 1650, 360));
        row("Label8", "SIMULATEUR", 13.5, right, true, twipsRect(9120, 2520, 1950, 360));
        row("Label1", "SALAM JE VOUS PRESENTE UN PETIT PROGRAMME QUI PERMET  UNE RECHERCHE AVANCEE ET RAPIDE, A SAVOIR :", 9.75,
            left, false, twipsRect(120, 3480, 11295, 255));
        row("Label2", "1) LE CODE POSTALE DES AGENCES ZOLT, OU KIRB, LES  AGENCES RATTACHEES OU BIEN LES DIRECTIONS ZOLT.", 9.75,
            left, false, twipsRect(120, 3960, 11295, 255));
        row("Label3", "2) LA RECHERCHE DU TELEPHONE DES AGENCES AINSI  LEURS ADRESSES.", 9.75, left, false,
            twipsRect(120, 4440, 9135, 255));
        row("Label4", "3) LA RECHERCHE DES ADRESSES AVEC LE CODE POSTALE DES 24 GRANDES VILLES DU ROYAUME.", 9.75, left, false,
            twipsRect(120, 4920, 10095, 255));
        row("Label5", "4) ENFIN LE SIMULATEUUR DE CREDIT POUR CALCULER LA MENSUALITE AVEC UN TABLEAU D'AMORTISSEMENT.", 9.75,
            left, false, twipsRect(120, 5400, 11175, 255));
        row("lblWarning", "Cette application est dédie à tous les Postiers ZOLT et KIRB", 9, left, false,
            twipsRect(2280, 6120, 5055, 255));
    }

    void aboutLabels()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(qreal, points);
        QFETCH(int, hAlign);
        QFETCH(bool, sizedToText);
        QFETCH(QRect, designed);
        QWidget *about = openAbout();
        auto *label = child<QLabel>(about, name);
        QCOMPARE(label->parentWidget(), about);
        QCOMPARE(label->text(), text);
        // Arial (the old dialog font is replaced by it), bold, at the designed size.
        const QFont font = label->font();
        QCOMPARE(font.pointSizeF(), points);
        QVERIFY(font.bold());
        QCOMPARE(QFontInfo(font).family(), QFontInfo(QFont(QStringLiteral("Arial"))).family());
        QCOMPARE(int(label->alignment() & Qt::AlignHorizontal_Mask), hAlign);
        // At its designed place, inside the frame, the whole text readable.
        QCOMPARE(label->pos(), designed.topLeft());
        QVERIFY(about->rect().contains(label->geometry()));
        const int textWidth = QFontMetrics(font).horizontalAdvance(text);
        QVERIFY2(label->width() >= textWidth, qPrintable(QStringLiteral("%1 < %2").arg(label->width()).arg(textWidth)));
        if (sizedToText)
            QVERIFY(label->width() <= textWidth + 2);
        else
            QVERIFY(label->geometry().contains(designed));
    }

    void staffBoxes()
    {
        QWidget *about = openAbout();
        auto *button = child<QPushButton>(about, "Command1");
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        const QStringList endings{": CHEF D'AGENCE ", ": CONTROLE ",   ": GUICHETIER ", ": GUICHETIER",
                                  ": COFI ",          ": MESSAGERIE ", ": COURRIER"};
        const QStringList texts = m_dialogs->messageTexts();
        QCOMPARE(texts.size(), 14); // pressed twice: the same seven boxes twice
        QCOMPARE(texts.mid(7), texts.first(7));
        QCOMPARE(QSet<QString>(texts.cbegin(), texts.cend()).size(), 7);
        for (int i = 0; i < 7; ++i) {
            const auto &call = m_dialogs->calls().at(i);
            QCOMPARE(call.spec.title, QStringLiteral("KIRB TALMIRT"));
            QCOMPARE(call.spec.buttons, MsgButtons(Ok));
            QCOMPARE(call.spec.icon, MsgIcon::None);
            // "MR ", a name in capitals, then the role with its exact ending.
            const QString &text = texts[i];
            QVERIFY2(text.startsWith(QStringLiteral("MR ")) && text.endsWith(endings[i]), qPrintable(text));
            const QString name = text.mid(3, text.size() - 3 - endings[i].size());
            QVERIFY2(name.size() > 3 && name.trimmed() == name && name == name.toUpper(), qPrintable(text));
        }
        // The last is the author of the main window's caption; the window stays.
        QVERIFY(texts[6].startsWith(QStringLiteral("MR ") + m_main->windowTitle().toUpper() + QStringLiteral(":")));
        QCOMPARE(m_main->child(QStringLiteral("aprop")), about);
    }
};

int main(int argc, char *argv[])
{
    if (argc > 1 && QByteArray(argv[1]) == "--typing-program")
        return typingProgram(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestShell test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_shell.moc"

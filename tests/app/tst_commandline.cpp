#include <QDir>
#include <QProcess>
#include <QtTest>

#include "app/commandline.h"
#include "testenv.h"

class TestCommandLine : public QObject {
  Q_OBJECT
private slots:
  void parse_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("connection");
    const int run = int(CommandLine::Action::Run), help = int(CommandLine::Action::Help),
              error = int(CommandLine::Action::Error);
    QTest::newRow("nothing") << QStringList{} << run << "";
    QTest::newRow("connect") << QStringList{"--connect", "Driver={SQLite3};Database={a;b}"} << run
                             << "Driver={SQLite3};Database={a;b}";
    QTest::newRow("connect=") << QStringList{"--connect=DSN=x"} << run << "DSN=x";
    QTest::newRow("help wins") << QStringList{"--connect", "DSN=x", "--help"} << help << "DSN=x";
    QTest::newRow("connect without value") << QStringList{"--connect"} << error << "";
    QTest::newRow("unknown") << QStringList{"--frobnicate"} << error << "";
  }
  void parse() {
    QFETCH(QStringList, args);
    QFETCH(int, action);
    QFETCH(QString, connection);
    const CommandLine cl = ParseCommandLine(QStringList{"tarvenix"} + args);
    QCOMPARE(int(cl.action), action);
    QCOMPARE(cl.connectionString, connection);
  }

  // The real program, without a display: --help and a wrong option never need one.
  void programExitCodes() {
    const QString exe = QStringLiteral(TARVENIX_BINARY_DIR "/tarvenix");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    p.setProcessEnvironment(env);
    p.start(exe, {"--help"});
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(p.readAllStandardOutput().contains("--connect"));

    p.start(exe, {"--no-such-option"});
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 2);
    const QByteArray err = p.readAllStandardError();
    QVERIFY(err.contains("unknown option: --no-such-option"));
    QVERIFY(err.contains("Usage: tarvenix"));
  }

  // Runs with nobody at the screen never wait for a click or a writer: with a pipe where the
  // settings file belongs and a FILE.sql that does not exist (a box), --screenshot still takes
  // its picture and ends; the pipe stays.
  void headlessRunNeverWaits() {
    const QString home = testenv::tempPath("headless");
    QVERIFY(QDir().mkpath(home + "/config/Tarvenix"));
    const QString settings = home + "/config/Tarvenix/settings.json";
    QVERIFY(testenv::makeFifo(settings));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TARVENIX_BINARY_DIR "/tarvenix"),
            {"--screenshot", home + "/shot.png", home + "/missing.sql"});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(QFileInfo(home + "/shot.png").size() > 0);
    QVERIFY(p.readAllStandardError().contains("missing.sql"));
    QVERIFY(testenv::isFifo(settings));
  }

  // --save-catalogue writes no object list over a pipe, nor through a link to one: it fails
  // with the reason and leaves it.
  void saveCatalogueRefusesAPipe() {
    const QString pipe = testenv::tempPath("catalogue.pipe"), link = testenv::tempPath("catalogue-link.dbl");
    QVERIFY(testenv::makeFifo(pipe));
    QVERIFY(QFile::link(pipe, link));
    for (const QString& target : {pipe, link}) {
      QProcess p;
      p.start(QStringLiteral(TARVENIX_BINARY_DIR "/tarvenix"),
              {"--connect", testenv::pgConnectionString(), "--save-catalogue", target});
      QVERIFY(p.waitForFinished(60000));
      QCOMPARE(p.exitCode(), 1);
      QVERIFY(p.readAllStandardError().contains("не обычный файл"));
      QVERIFY(testenv::isFifo(target));
    }
  }
};

TARVENIX_TEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"

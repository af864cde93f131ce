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
};

TARVENIX_TEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"

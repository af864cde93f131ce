#include <QFile>
#include <QtTest>

#include "platform/regularfile.h"
#include "platform/settings.h"
#include "testenv.h"

using platform::Settings;

class TestSettings : public QObject {
  Q_OBJECT
  QString fresh(const QString& name) {
    const QString path = testenv::tempPath(name);
    QFile::remove(path);
    return path;
  }

private slots:
  void namesRoundTrip_data() {
    QTest::addColumn<QString>("keyName");
    QTest::addColumn<QString>("valueName");
    QTest::newRow("server key") << "HOST%/INST"
                                << "master";
    QTest::newRow("separators") << "a\\b/c.d"
                                << "x\\y/z";
    QTest::newRow("quotes and braces") << "k\"'{}[]"
                                       << "v\"'{}=;";
    QTest::newRow("cyrillic and emoji") << "Сервер №1 🚀"
                                        << "База данных";
    QTest::newRow("control characters") << "tab\there"
                                        << "line\nbreak\r\0end";
    QTest::newRow("empty value name") << "plain"
                                      << "";
  }
  void namesRoundTrip() {
    QFETCH(QString, keyName);
    QFETCH(QString, valueName);
    const QString path = fresh("roundtrip.json");
    const Settings::Key key = platform::programKey({"Servers", keyName});
    {
      Settings s(path);
      s.writeString(key, valueName, "data " + valueName);
      s.writeInt(key, valueName + "#", -7);
    }
    Settings s(path);
    QCOMPARE(s.subKeys(platform::programKey({"Servers"})), QStringList{keyName});
    QCOMPARE(s.valueNames(key), (QStringList{valueName, valueName + "#"}));
    QCOMPARE(s.readString(key, valueName).value(), "data " + valueName);
    QCOMPARE(s.readInt(key, valueName + "#").value(), -7);
    QVERIFY(s.setAsidePath().isEmpty());
  }

  void typesAndDeletion() {
    Settings s(fresh("types.json"));
    const auto key = platform::programKey();
    s.writeString(key, "Server", "db1");
    s.writeInt(key, "WinAuth", 1);
    // A value of the other type reads as missing, not as a converted value.
    QVERIFY(!s.readInt(key, "Server"));
    QVERIFY(!s.readString(key, "WinAuth"));
    s.writeString(platform::programKey({"Servers", "a"}), "x", "");
    s.writeString(platform::programKey({"Servers", "b"}), "y", "");
    s.deleteKey(platform::programKey({"Servers"}));
    QVERIFY(!s.hasKey(platform::programKey({"Servers"})));
    QCOMPARE(s.readString(key, "Server").value(), QString("db1"));
    s.deleteValue(key, "Server");
    QVERIFY(!s.hasValue(key, "Server"));
    QVERIFY(s.hasValue(key, "WinAuth"));
  }

  void corruptFileIsKeptAside_data() {
    QTest::addColumn<QByteArray>("content");
    static const char garbage[] = "\x00\xff not json at all";
    QTest::newRow("garbage") << QByteArray(garbage, sizeof garbage - 1);
    QTest::newRow("truncated") << QByteArray("{\"name\":\"\",\"keys\":[{\"name\":\"Software\"");
    QTest::newRow("wrong shape") << QByteArray("[1,2,3]");
    QTest::newRow("wrong value") << QByteArray(R"({"name":"","keys":[],"values":[{"name":"a","float":1.5}]})");
  }
  void corruptFileIsKeptAside() {
    QFETCH(QByteArray, content);
    const QString path = fresh("corrupt.json");
    {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(content);
    }
    Settings s(path);
    QVERIFY(!s.hasKey(platform::programKey()));
    QVERIFY(!s.setAsidePath().isEmpty());
    QFile aside(s.setAsidePath());
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), content);
    aside.remove();
    // The store goes on working with a new file.
    s.writeInt(platform::programKey(), "LoadPrc", 1);
    QCOMPARE(Settings(path).readInt(platform::programKey(), "LoadPrc").value(), 1);
  }

  void batchWritesOnce() {
    const QString path = fresh("batch.json");
    Settings s(path);
    {
      Settings::Batch batch(s);
      s.writeString(platform::programKey(), "Server", "a");
      QVERIFY(!QFile::exists(path));
      s.writeString(platform::programKey(), "Database", "b");
    }
    Settings again(path);
    QCOMPARE(again.valueNames(platform::programKey()), (QStringList{"Server", "Database"}));
  }

  // A pipe in the file's place (or behind a link there) is neither read (start-up would wait
  // for a writer) nor replaced: the store starts empty and writes nowhere.
  void pipeInThePlaceOfTheFile() {
    const QString pipe = fresh("pipe.json"), link = fresh("link.json");
    QVERIFY(testenv::makeFifo(pipe));
    QVERIFY(QFile::link(pipe, link));
    for (const QString& path : {pipe, link}) {
      Settings s(path);
      QVERIFY(!s.hasKey(platform::programKey()));
      s.writeInt(platform::programKey(), "LoadPrc", 1);
      QVERIFY(testenv::isFifo(path));
    }
    // Written meanwhile by someone else: the save refuses it too.
    const QString later = fresh("later.json");
    Settings s(later);
    QVERIFY(testenv::makeFifo(later));
    s.writeInt(platform::programKey(), "LoadPrc", 1);
    QVERIFY(testenv::isFifo(later));
  }

  // Every file read is capped while it is read, whatever size the file claims: a file of the
  // system that says 0 bytes is read up to the limit and refused beyond it; a device or a
  // pipe is refused before a byte is read.
  void readsAreCapped() {
    QString why;
    QVERIFY(platform::readRegularFile("/proc/self/maps", 1 << 20, why));
    QVERIFY(!platform::readRegularFile("/proc/self/maps", 16, why));
    QVERIFY2(why.contains("слишком велик"), qPrintable(why));
    const QString pipe = fresh("read.pipe");
    QVERIFY(testenv::makeFifo(pipe));
    for (const QString& path : {QStringLiteral("/dev/zero"), pipe}) {
      QVERIFY(!platform::readRegularFile(path, 1 << 20, why));
      QVERIFY2(why.contains("не обычный файл"), qPrintable(why));
    }
    QVERIFY(!platform::checkSaveTarget("/dev/null", why));
    QVERIFY(platform::checkSaveTarget(fresh("new.txt"), why));
  }
};

TARVENIX_TEST_MAIN(TestSettings)
#include "tst_settings.moc"

// The object list file without a window: the byte layout, the lenient reader, every error
// text, and saving that never destroys the file it replaces.
#include <QBuffer>
#include <QDir>
#include <QtTest>

#include <sys/resource.h>
#include <csignal>

#include "catalogue/objectlist.h"
#include "dblbytes.h"
#include "testenv.h"

namespace {

TPrcInfo entry(const QString& owner, const QString& name, const QString& definition = {}, double created = 0,
               double modified = 0, bool isFunc = false) {
  TPrcInfo e;
  e.Owner = owner;
  e.Name = name;
  e.Definition = definition;
  e.CreateDate = created;
  e.ModifyDate = modified;
  e.IsFunc = isFunc;
  return e;
}

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

std::vector<const TPrcInfo*> pointers(const std::vector<TPrcInfo>& entries) {
  std::vector<const TPrcInfo*> out;
  for (const TPrcInfo& e : entries) out.push_back(&e);
  return out;
}

// The Part's example: dbo.sp_help, both dates 44959.5, empty source, a procedure.
const QByteArray kExample = QByteArray::fromHex(
    "01 06 03 64 62 6f 06 07 73 70 5f 68 65 6c 70 11 00 00 00 00 f0 f3 e5 40 11 00 00 00 00 f0 f3 e5 40 "
    "12 00 00 00 00 08 00");

} // namespace

class TestObjectList : public QObject {
  Q_OBJECT

private slots:
  void exampleEntry() {
    const TPrcInfo e = entry("dbo", "sp_help", {}, 44959.5, 44959.5);
    QCOMPARE(kExample.size(), 40);
    QCOMPARE(objectlist::EntryBytes(e).toHex(' '), kExample.toHex(' '));
    TPrcList list;
    TPrcDict dict;
    QCOMPARE(readDblBytes(kExample, list, dict), QString());
    QCOMPARE(list.size(), size_t(1));
    QCOMPARE(list[0]->GetKey(), QString("dbo.sp_help"));
    QCOMPARE(list[0]->CreateDate, 44959.5);
    QCOMPARE(list[0]->ModifyDate, 44959.5);
    QVERIFY(list[0]->Definition.isEmpty());
    QVERIFY(!list[0]->IsFunc);
    QCOMPARE(dict.value("dbo.sp_help"), list[0].get());
  }

  // Each text takes the shortest form and comes back unchanged.
  void textForms_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("valueBytes"); // tag and length included
    QTest::newRow("empty") << QString() << 0x12 << 5;
    QTest::newRow("ASCII") << QString("dbo") << 0x06 << 5;
    QTest::newRow("ASCII 255") << QString(255, 'a') << 0x06 << 257;
    QTest::newRow("ASCII 256") << QString(256, 'a') << 0x0C << 261;
    QTest::newRow("Cyrillic only") << QString("Привет") << 0x12 << 5 + 12;
    QTest::newRow("mixed") << QString("select 'Итог'") << 0x14 << 5 + 17;
    QTest::newRow("mixed, line breaks kept") << QString("a\r\nб\nc") << 0x14 << 5 + 7;
    QTest::newRow("outside the BMP") << QString("x😀") << 0x14 << 5 + 5;
    QTest::newRow("lone surrogate") << (QString("ab") + QChar(0xD800)) << 0x12 << 5 + 6;
  }
  void textForms() {
    QFETCH(QString, text);
    QFETCH(int, tag);
    QFETCH(int, valueBytes);
    const TPrcInfo e = entry(text, "n", text, 0, 0, true);
    // The catalogue holds source in the form the file gives it.
    const auto form = tag == 0x14 ? TSourceText::Form::Utf8
                    : tag == 0x12 ? TSourceText::Form::Utf16
                                  : TSourceText::Form::SingleByte;
    QCOMPARE(int(e.Definition.form()), int(form));
    QCOMPARE(e.Definition.toString(), text);
    const QByteArray bytes = objectlist::EntryBytes(e);
    QCOMPARE(int(quint8(bytes[1])), tag);
    QCOMPARE(bytes.size(), 1 + 2 * valueBytes + 3 + 18 + 2);
    TPrcList list;
    TPrcDict dict;
    QCOMPARE(readDblBytes(bytes, list, dict), QString());
    QCOMPARE(list.at(0)->Owner, text);
    QCOMPARE(list.at(0)->Definition.toString(), text);
    QCOMPARE(list.at(0)->Definition.toUtf8(), text.toUtf8());
    QVERIFY(list.at(0)->IsFunc);
    // Source kept in the file's form is saved again byte for byte.
    QCOMPARE(objectlist::EntryBytes(*list.at(0)).toHex(' '), bytes.toHex(' '));
  }

  // Older writers gave whole days as integers and single-byte text in the Windows code page.
  void lenientReader_data() {
    QTest::addColumn<QByteArray>("date");
    QTest::addColumn<double>("days");
    QTest::newRow("int8") << QByteArray::fromHex("02fe") << -2.0;
    QTest::newRow("int16") << QByteArray::fromHex("033412") << 4660.0;
    QTest::newRow("int32") << QByteArray::fromHex("049faf0000") << 44959.0;
    QTest::newRow("int64") << QByteArray::fromHex("13ffffffffffffffff") << -1.0;
    QTest::newRow("double") << QByteArray::fromHex("1100000000f0f3e540") << 44959.5;
  }
  void lenientReader() {
    QFETCH(QByteArray, date);
    // Owner as long text in Windows-1251 ("Отчёт"), name as UTF-8, source as short text.
    const QByteArray bytes = QByteArray::fromHex("010c05000000cef2f7b8f2") + QByteArray::fromHex("1402000000d0af") +
                             date + date + QByteArray::fromHex("0602c9f6") + QByteArray::fromHex("0900");
    TPrcList list;
    TPrcDict dict;
    QCOMPARE(readDblBytes(bytes, list, dict), QString());
    QCOMPARE(list.at(0)->Owner, QString("Отчёт"));
    QCOMPARE(list.at(0)->Name, QString("Я"));
    QCOMPARE(list.at(0)->Definition.toString(), QString("Йц"));
    QCOMPARE(list.at(0)->Definition.toUtf8(), QString("Йц").toUtf8());
    QTEST(list.at(0)->CreateDate, "days");
    QTEST(list.at(0)->ModifyDate, "days");
  }

  void readErrors_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    const QByteArray ok = kExample;
    auto row = [](const char* name, const QByteArray& b, const char* error) { QTest::newRow(name) << b << error; };
    for (int cut : {1, 3, 9, 20, 34, 38, 39}) {
      const QByteArray name = "cut after " + QByteArray::number(cut);
      row(name.constData(), ok.left(cut), objectlist::StreamReadError);
    }
    row("stray list start after the last entry", ok + '\x01', objectlist::StreamReadError);
    row("stray byte after the last entry", ok + '\x05', objectlist::InvalidValue);
    row("entry without list start", QByteArray(ok).replace(0, 1, "\x02"), objectlist::InvalidValue);
    row("number where a text goes", QByteArray(ok).replace(1, 1, "\x04"), objectlist::InvalidValue);
    row("text where a date goes", QByteArray(ok).replace(15, 1, "\x06"), objectlist::InvalidValue);
    row("no Boolean", QByteArray(ok).replace(38, 1, "\x02"), objectlist::InvalidValue);
    row("no list end", QByteArray(ok).replace(39, 1, "\x01"), objectlist::InvalidValue);
    row("huge text length", QByteArray::fromHex("010cffffff7f") + QByteArray(64, 'a'), objectlist::StreamReadError);
    row("huge wide length", QByteArray::fromHex("0112ffffff7f") + QByteArray(64, 'a'), objectlist::StreamReadError);
    row("length one beyond the end", QByteArray::fromHex("011403000000") + "ab", objectlist::StreamReadError);
    row("negative length", QByteArray::fromHex("0112feffffff") + QByteArray(64, 'a'), objectlist::InvalidValue);
    row("same owner and name twice", ok + ok, objectlist::Duplicates);
  }
  void readErrors() {
    QFETCH(QByteArray, bytes);
    TPrcList list;
    TPrcDict dict;
    QTEST(readDblBytes(bytes, list, dict), "error");
    QVERIFY(list.empty());
    QVERIFY(dict.isEmpty());
  }

  void filesAndProgress() {
    std::vector<TPrcInfo> entries;
    for (int i = 0; i < 1000; ++i)
      entries.push_back(
          entry(i % 2 ? "dbo" : "DBO", QString("p%1").arg(i), QString("select %1").arg(i), i, i + 0.25, i % 3 == 0));
    const QString path = testenv::tempPath("thousand.dbl");
    QList<qsizetype> steps;
    objectlist::Save(path, pointers(entries), [&](qsizetype n) { steps << n; });
    QCOMPARE(steps, (QList<qsizetype>{500, 1000}));
    steps.clear();
    TPrcList list;
    TPrcDict dict;
    objectlist::Load(path, list, dict, [&](qsizetype n) { steps << n; });
    QCOMPARE(steps, (QList<qsizetype>{500, 1000}));
    QCOMPARE(list.size(), size_t(1000));
    QCOMPARE(dict.size(), 1000);
    QCOMPARE(list[999]->GetKey(), QString("dbo.p999"));
    QCOMPARE(list[999]->ModifyDate, 999.25);
    QVERIFY(list[999]->IsFunc);
    // Owners that differ only in case are one item; the first spelling met stays.
    QCOMPARE(objectlist::DistinctOwners(list), QStringList{"DBO"});

    // Nothing to write makes an empty file, and an empty file is an empty catalogue.
    objectlist::Save(path, {});
    QCOMPARE(QFileInfo(path).size(), 0);
    objectlist::Load(path, list, dict);
    QVERIFY(list.empty());
  }

  // Values longer than the file's blocks, and many small ones around them, so that reading
  // and writing cross block ends everywhere and both run in their own threads.
  void largeValues() {
    std::vector<TPrcInfo> entries;
    entries.push_back(entry("dbo", "ascii", QString(600000, 'a') + "end"));
    entries.push_back(entry("dbo", "cyrillic", QString(300000, QChar(0x0416))));
    entries.push_back(entry("dbo", "mixed", QString("Итог ").repeated(3) + QString(70000, 'x'), 1.5, 2.5, true));
    for (int i = 0; i < 3000; ++i) entries.push_back(entry("app", QString("p%1").arg(i), QString(i % 97, 'q')));
    entries.push_back(entry("dbo", "last", QString(65530, 'z')));
    const QString path = testenv::tempPath("large.dbl");
    objectlist::Save(path, pointers(entries));
    TPrcList list;
    TPrcDict dict;
    objectlist::Load(path, list, dict);
    QCOMPARE(list.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      QCOMPARE(list[i]->GetKey(), entries[i].GetKey());
      QCOMPARE(list[i]->Definition.toString(), entries[i].Definition.toString());
      QCOMPARE(list[i]->ModifyDate, entries[i].ModifyDate);
      QCOMPARE(list[i]->IsFunc, entries[i].IsFunc);
    }
    // What was read is written again byte for byte.
    std::vector<const TPrcInfo*> loaded;
    for (const auto& e : list) loaded.push_back(e.get());
    const QString again = testenv::tempPath("large-again.dbl");
    objectlist::Save(again, loaded);
    QVERIFY(fileBytes(again) == fileBytes(path));
  }

  void openAndCreateErrors() {
    TPrcList list;
    TPrcDict dict;
    const QString missing = testenv::tempPath("no/such.dbl");
    try {
      objectlist::Load(missing, list, dict);
      QFAIL("no error");
    } catch (const objectlist::Error& e) {
      QCOMPARE(e.text(), QString("Cannot open file \"%1\". No such file or directory").arg(missing));
    }
    try {
      objectlist::Save(missing, {});
      QFAIL("no error");
    } catch (const objectlist::Error& e) {
      QVERIFY2(e.text().startsWith(QString("Cannot create file \"%1\". ").arg(missing)), qPrintable(e.text()));
    }
  }

  // A device or a pipe is no object list: loading one is refused before a byte is read (a
  // device says it holds 0 bytes, a pipe would wait for a writer), and a save, also through a
  // link, refuses to replace it.
  void specialFiles() {
    const QString pipe = testenv::tempPath("list.pipe"), link = testenv::tempPath("list-link.dbl");
    QVERIFY(testenv::makeFifo(pipe));
    QVERIFY(QFile::link(pipe, link));
    TPrcList list;
    TPrcDict dict;
    for (const QString& path : {QStringLiteral("/dev/zero"), pipe}) {
      try {
        objectlist::Load(path, list, dict);
        QFAIL(qPrintable(path + " was loaded"));
      } catch (const objectlist::Error& e) {
        QVERIFY2(e.text().startsWith("Cannot open file") && e.text().contains("не обычный файл"), qPrintable(e.text()));
      }
    }
    for (const QString& path : {pipe, link}) {
      try {
        objectlist::Save(path, {});
        QFAIL(qPrintable(path + " was written"));
      } catch (const objectlist::Error& e) {
        QVERIFY2(e.text().startsWith("Cannot create file") && e.text().contains("не обычный файл"),
                 qPrintable(e.text()));
      }
      QVERIFY(testenv::isFifo(path));
    }
  }

  // A save that fails part-way (here the file size limit of the process) reports the error
  // and leaves the file it was to replace as it was, with nothing else beside it.
  void failedSaveKeepsTheOldFile() {
    QDir dir(testenv::tempPath("keep"));
    dir.mkpath(".");
    const QString path = dir.filePath("old.dbl");
    writeFile(path, kExample);
    std::vector<TPrcInfo> entries;
    // More than one block, so that the error comes from the writing thread.
    for (int i = 0; i < 600; ++i) entries.push_back(entry("dbo", QString("p%1").arg(i), QString(4000, 'x')));

    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 100000;
    setrlimit(RLIMIT_FSIZE, &small);
    QString error;
    try {
      objectlist::Save(path, pointers(entries));
    } catch (const objectlist::Error& e) {
      error = e.text();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(error, QString(objectlist::StreamWriteError));
    QCOMPARE(fileBytes(path), kExample);
    QCOMPARE(dir.entryList(QDir::Files), QStringList{"old.dbl"});
  }

  // Inputs the fuzzer found interesting, replayed: each ends in one of the reader's error
  // texts with nothing loaded, or loads cleanly.
  void fuzzCorpus() {
    const QDir corpus(testenv::sourceDir() + "/tests/fixtures/dbl-corpus");
    const QStringList files = corpus.entryList(QDir::Files);
    QVERIFY(files.size() >= 10);
    const QStringList known{objectlist::StreamReadError, objectlist::InvalidValue, objectlist::Duplicates};
    for (const QString& name : files) {
      TPrcList list;
      TPrcDict dict;
      const QString error = readDblBytes(fileBytes(corpus.filePath(name)), list, dict);
      if (error.isEmpty()) {
        QCOMPARE(size_t(dict.size()), list.size());
      } else {
        QVERIFY2(known.contains(error), qPrintable(name + ": " + error));
        QVERIFY(list.empty() && dict.isEmpty());
      }
    }
  }
};

TARVENIX_TEST_MAIN(TestObjectList)
#include "tst_objectlist.moc"

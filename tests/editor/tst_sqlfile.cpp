/*
 * Tests sqlfile's decode and encode, which turn a file's bytes into UTF-8 text plus a Format of
 * encoding and line break and back again. It also tests read and write, which do the same through
 * a file and refuse what they cannot give back unchanged. Data-driven rows check that known bytes
 * decode to the expected format and text and encode to the same bytes. Other tests cover
 * line-break rewriting, the Windows-1251 fallback to UTF-8, refused input with its Error message,
 * and codepage's UTF-8 and ASCII checks. The rest cover files that are missing, too large, special
 * or unwritable.
 */
#include <QFile>
#include <QtTest>

#include "common/codepage.h"
#include "editor/sqlfile.h"
#include "testenv.h"

using namespace sqlfile;

// Declaring both enums as metatypes lets them be columns of data-driven rows and be fetched with
// QFETCH and QTEST.
Q_DECLARE_METATYPE(sqlfile::Encoding)
Q_DECLARE_METATYPE(sqlfile::LineBreak)

namespace {

// Writes the two-byte mark for the chosen order, then each UTF-16 code unit as two bytes, high
// first for big-endian and low first otherwise; a character beyond the basic plane is two code
// units and so four bytes.
QByteArray utf16(const QString& text, bool bigEndian) {
  QByteArray out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
  for (QChar c : text) {
    const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
    out += bigEndian ? QByteArray{&hi, 1} + QByteArray{&lo, 1} : QByteArray{&lo, 1} + QByteArray{&hi, 1};
  }
  return out;
}

} // namespace

class TestSqlFile : public QObject {
  Q_OBJECT
private slots:
  // What the editor gets from a file, and that the file comes back byte for byte.
  // clang-format off
  void roundTrip_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Encoding>("encoding");
    QTest::addColumn<LineBreak>("lineBreak");
    QTest::addColumn<QString>("text");
    QTest::newRow("utf8, lf") << QByteArray("select 1\nfrom t\n") << Encoding::Utf8 << LineBreak::Lf
                              << "select 1\nfrom t\n";
    QTest::newRow("utf8 mark, crlf") << QByteArray("\xEF\xBB\xBF-- \xD0\x9F\xD1\x80\xD0\xB8\r\nselect 1")
                                     << Encoding::Utf8Bom << LineBreak::CrLf << "-- При\r\nselect 1";
    QTest::newRow("utf16 le") << utf16("-- Привет\r\nselect 1\r\n", false) << Encoding::Utf16LE << LineBreak::CrLf
                              << "-- Привет\r\nselect 1\r\n";
    // Lone CR breaks give LineBreak::Cr.
    QTest::newRow("utf16 be, cr") << utf16("a\rб", true) << Encoding::Utf16BE << LineBreak::Cr << "a\rб";
    QTest::newRow("utf16, beyond the basic plane") << utf16(QString::fromUtf8("-- \xF0\x9F\x98\x80\n"), false)
                                                   << Encoding::Utf16LE << LineBreak::Lf
                                                   << QString::fromUtf8("-- \xF0\x9F\x98\x80\n");
    // Not UTF-8, so the Windows code page of the tool's users.
    QTest::newRow("windows-1251") << QByteArray("-- \xCF\xF0\xE8\xE2\xE5\xF2\n") << Encoding::Windows1251
                                  << LineBreak::Lf << "-- Привет\n";
    // Each non-ASCII byte here must map to a character and back to the same byte for the round
    // trip to hold.
    QTest::newRow("windows-1251, every byte") << QByteArray("\x93x\x94 \x98 \xB9 \xA8\xB8") << Encoding::Windows1251
                                              << LineBreak::CrLf << QString::fromUtf8("“x” \xC2\x98 № Ёё");
    // The decoded text has "\n" for each separator while the format remembers LineSeparator, so
    // encode can write the separators back.
    QTest::newRow("line separators") << QByteArray("a\xE2\x80\xA8" "b\xE2\x80\xA8") << Encoding::Utf8
                                     << LineBreak::LineSeparator << "a\nb\n";
    // With no break to go by, the format falls back to CrLf; the empty row shows the same, with
    // Utf8.
    QTest::newRow("one line") << QByteArray("select 1") << Encoding::Utf8 << LineBreak::CrLf << "select 1";
    QTest::newRow("empty") << QByteArray() << Encoding::Utf8 << LineBreak::CrLf << "";
  }
  // clang-format on
  void roundTrip() {
    QFETCH(QByteArray, bytes);
    const Text t = decode(bytes);
    QTEST(t.format.encoding, "encoding");
    QTEST(t.format.lineBreak, "lineBreak");
    QTEST(QString::fromUtf8(t.utf8), "text");
    // encode takes the format by reference and may change it (see windows1251FallsBackToUtf8), so
    // a copy is passed and checked unchanged afterwards.
    Format format = t.format;
    QCOMPARE(encode(t.utf8, format), bytes);
    QCOMPARE(format, t.format);

    const QString path = testenv::tempPath("roundtrip.sql");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    // The same bytes through read and write must leave the file as it was; f is reopened to read
    // what write produced.
    const Text read = sqlfile::read(path);
    write(path, read.utf8, format);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), bytes);
  }

  // Lines the user broke with the editor's own break are written with the file's.
  // clang-format off
  void writtenBreaks_data() {
    QTest::addColumn<LineBreak>("lineBreak");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("crlf") << LineBreak::CrLf << QByteArray("a\r\nb\r\nc\r\nd\r\n");
    QTest::newRow("lf") << LineBreak::Lf << QByteArray("a\nb\nc\nd\n");
    QTest::newRow("cr") << LineBreak::Cr << QByteArray("a\rb\rc\rd\r");
    QTest::newRow("line separator") << LineBreak::LineSeparator
                                    << QByteArray("a\xE2\x80\xA8" "b\xE2\x80\xA8" "c\xE2\x80\xA8" "d\xE2\x80\xA8");
  }
  // clang-format on
  void writtenBreaks() {
    QFETCH(LineBreak, lineBreak);
    Format format{Encoding::Utf8, lineBreak};
    // The input mixes CRLF, LF and CR; each of the four breaks is rewritten to the format's own.
    QTEST(encode("a\r\nb\nc\rd\n", format), "expected");
  }

  void mixedBreaksBecomeCrLf() {
    // With one CRLF and one LF, CrLf is chosen and the LF is rewritten on encode: three lines, two
    // CRLFs.
    const Text t = decode("a\r\nb\nc");
    QCOMPARE(t.format.lineBreak, LineBreak::CrLf);
    Format format = t.format;
    QCOMPARE(encode(t.utf8, format), QByteArray("a\r\nb\r\nc"));
  }

  // A character Windows-1251 has no byte for is not lost: the file becomes UTF-8 with a mark.
  void windows1251FallsBackToUtf8() {
    Format format{Encoding::Windows1251, LineBreak::Lf};
    // One character outside the code page switches the format in place to UTF-8 with the mark,
    // which is written before the text.
    QCOMPARE(encode("-- \xD0\xAF \xE6\x97\xA5", format), QByteArray("\xEF\xBB\xBF-- \xD0\xAF \xE6\x97\xA5"));
    QCOMPARE(format.encoding, Encoding::Utf8Bom);
    // Back on the code page, text it can hold is written one byte per character and the format
    // stays as set.
    format.encoding = Encoding::Windows1251;
    QCOMPARE(encode("-- \xD0\xAF", format), QByteArray("-- \xDF"));
    QCOMPARE(format.encoding, Encoding::Windows1251);
  }

  // Bytes the editor could not give back unchanged are refused rather than altered.
  // clang-format off
  void refused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // Once a mark claims UTF-8, invalid bytes are refused; the message names the encoding.
    QTest::newRow("utf8 mark, then invalid bytes") << QByteArray("\xEF\xBB\xBFselect '\xC3\x28'") << "UTF-8";
    QTest::newRow("encoded surrogate after a mark") << QByteArray("\xEF\xBB\xBF\xED\xA0\x80") << "UTF-8";
    // The explicit length keeps the NUL in the array; without it the literal would stop there.
    QTest::newRow("nul in a text file") << QByteArray("select 1\0 x", 11) << "нулевые";
    QTest::newRow("nul in utf16") << QByteArray("\xFF\xFE" "a\0\0\0", 6) << "нулевые";
    // Three bytes after the mark cannot make whole code units.
    QTest::newRow("utf16 of odd length") << QByteArray("\xFF\xFE" "a\0b", 5) << "UTF-16";
    QTest::newRow("utf16 lone surrogate") << QByteArray("\xFF\xFE\x00\xD8" "a\0", 6) << "UTF-16";
  }
  // clang-format on
  void refused() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    // Any return from decode fails the row; only an Error whose message contains the row's text
    // passes.
    try {
      decode(bytes);
      QFAIL("decoded");
    } catch (const Error& e) {
      QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
  }

  void validUtf8_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    // Longer than a word, so a check reading several bytes at once goes through both its wide path
    // and its tail.
    QTest::newRow("ascii, longer than a word") << QByteArray("select * from t where x = 1") << true;
    QTest::newRow("two, three and four bytes") << QByteArray("\xD0\xAF \xE2\x82\xAC \xF0\x9F\x98\x80") << true;
    QTest::newRow("overlong") << QByteArray("\xC0\xAF") << false;
    QTest::newRow("cut short at the end") << QByteArray("abcdefgh\xE2\x82") << false;
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
    QTest::newRow("stray continuation") << QByteArray("a\x80") << false;
  }
  void validUtf8() {
    QFETCH(QByteArray, bytes);
    QTEST(codepage::isValidUtf8(bytes.constData(), bytes.size()), "valid");
  }

  // The ASCII checks go several bytes at a time: one character above ASCII is found at any
  // place of a text, whatever the text's length and the place's alignment.
  void asciiCheckSeesEveryPlace() {
    // Sizes 0 through 70 cover several lengths at each alignment; size 0 checks only that empty
    // input counts as ASCII.
    for (int size = 0; size <= 70; ++size) {
      const QByteArray ascii(size, 'a');
      const QString wide(size, QLatin1Char('a'));
      QVERIFY(codepage::isAscii(ascii.constData(), ascii.size()));
      QVERIFY(codepage::isAscii(wide));
      for (int at = 0; at < size; ++at) {
        QByteArray bytes = ascii;
        bytes[at] = '\x80';
        QVERIFY2(!codepage::isAscii(bytes.constData(), bytes.size()),
                 qPrintable(QString("%1 of %2").arg(at).arg(size)));
        // U+0100 has a zero low byte, so a check looking only at low bytes would miss it.
        for (char16_t c : {u'\x80', u'\x100', u'\x416'}) {
          QString text = wide;
          text[at] = QChar(c);
          QVERIFY2(!codepage::isAscii(text),
                   qPrintable(QString("U+%1 at %2 of %3").arg(int(c), 4, 16).arg(at).arg(size)));
        }
      }
    }
  }

  void unreadableFiles() {
    // Returns the Error's message, or an empty string if read succeeds.
    auto message = [](const QString& path) {
      try {
        sqlfile::read(path);
      } catch (const Error& e) {
        return e.message();
      }
      return QString();
    };
    const QString missing = testenv::tempPath("missing.sql");
    // The message names the path and ends its first line with CRLF.
    QVERIFY(message(missing).startsWith("Не удалось открыть файл " + missing + ":\r\n"));
    QVERIFY(message(testenv::tempDir()).contains("папка"));
    // Too large for the editor: refused before a byte is read (the file is sparse).
    const QString huge = testenv::tempPath("huge.sql");
    QFile f(huge);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // resize makes the file one byte over MaxFileSize without writing its bytes, so the refusal
    // must come from the size alone.
    QVERIFY(f.resize(MaxFileSize + 1));
    f.close();
    QVERIFY(message(huge).contains("слишком велик"));
  }

  // A device, a pipe or a link to one is refused at once, neither read without end nor
  // waited on, and a save never replaces it.
  void specialFiles() {
    const QString pipe = testenv::tempPath("pipe.sql"), link = testenv::tempPath("pipe-link.sql");
    QVERIFY(testenv::makeFifo(pipe));
    QVERIFY(QFile::link(pipe, link));
    for (const QString& path : {QStringLiteral("/dev/zero"), pipe, link}) {
      try {
        sqlfile::read(path);
        QFAIL(qPrintable(path + " was read"));
      } catch (const Error& e) {
        QVERIFY2(e.message().contains("не обычный файл"), qPrintable(e.message()));
      }
    }
    Format format;
    for (const QString& path : {pipe, link}) {
      try {
        write(path, "select 1", format);
        QFAIL(qPrintable(path + " was written"));
      } catch (const Error& e) {
        QVERIFY2(e.message().startsWith("Не удалось сохранить файл"), qPrintable(e.message()));
      }
      // The path is still a FIFO after the failed write, so the save did not replace it.
      QVERIFY(testenv::isFifo(path));
    }
  }

  // A save that cannot happen leaves the target as it was.
  void failedWriteKeepsTheFile() {
    const QString path = testenv::tempPath("kept.sql");
    Format format;
    write(path, "select 1", format);
    // A path below a regular file cannot be created, so write throws.
    QVERIFY_THROWS_EXCEPTION(Error, write(path + "/below-a-file.sql", "x", format));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("select 1"));
    // Only kept.sql matches the pattern, so the failed save left no other file with that prefix
    // behind.
    QCOMPARE(QDir(testenv::tempDir()).entryList({"kept.sql*"}, QDir::Files), QStringList{"kept.sql"});
  }
};

TARVENIX_TEST_MAIN(TestSqlFile)
#include "tst_sqlfile.moc"

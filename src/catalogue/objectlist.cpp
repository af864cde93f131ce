// Layout of an object list file. Every value starts with a one-byte tag; numbers are
// little-endian. One entry is
//   0x01, text Owner, text Name, date CreateDate, date ModifyDate, text Definition,
//   0x08 (procedure) or 0x09 (function), 0x00
// and the next entry starts at the very next byte. Texts are written in the shortest of
// these forms:
//   0x06 len:u8  bytes         ASCII up to 255 characters
//   0x0C len:i32 bytes         longer ASCII
//   0x14 len:i32 UTF-8         other text whose UTF-8 form is shorter than its UTF-16 form
//   0x12 n:i32   n UTF-16LE    the rest, the empty text among them
// Dates are 0x11 and an 8-byte double (days since 1899-12-30). The reader also takes whole
// days as integers (0x02 i8, 0x03 i16, 0x04 i32, 0x13 i64) and single-byte texts in the
// Windows Cyrillic code page, which older files may hold.
#include "catalogue/objectlist.h"

#include <QBuffer>
#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStringEncoder>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <optional>

namespace objectlist {
namespace {

enum Tag : quint8 {
  ListEnd = 0x00,
  ListStart = 0x01,
  Int8 = 0x02,
  Int16 = 0x03,
  Int32 = 0x04,
  ShortText = 0x06,
  False = 0x08,
  True = 0x09,
  LongText = 0x0C,
  Date = 0x11,
  WideText = 0x12,
  Int64 = 0x13,
  Utf8Text = 0x14,
};

// A file is mostly long source texts: the buffers take 64 KB steps, and a value is encoded
// into and decoded from the buffer where it lies. The fuzzer builds with a tiny buffer, so
// that small inputs reach every refill.
#ifdef TARVENIX_DBL_BUFFER_SIZE
constexpr qsizetype kBufferSize = TARVENIX_DBL_BUFFER_SIZE;
#else
constexpr qsizetype kBufferSize = 65536;
#endif

// Windows-1251 from 0x80 up: the single-byte code page of Cyrillic Windows systems, where
// files with single-byte texts above ASCII would come from.
constexpr char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

QString fromSingleByte(const char* s, qsizetype n) {
  if (QtPrivate::isAscii(QLatin1StringView(s, n))) return QString::fromLatin1(s, n);
  QString out(n, Qt::Uninitialized);
  char16_t* d = reinterpret_cast<char16_t*>(out.data());
  for (qsizetype i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    d[i] = b < 0x80 ? char16_t(b) : kCp1251High[b - 0x80];
  }
  return out;
}

class Writer {
public:
  explicit Writer(QIODevice& device) : m_device(device) {}

  void WriteEntry(const TPrcInfo& e) {
    PutByte(ListStart);
    WriteText(e.Owner);
    WriteText(e.Name);
    WriteDate(e.CreateDate);
    WriteDate(e.ModifyDate);
    WriteText(e.Definition);
    PutByte(e.IsFunc ? True : False);
    PutByte(ListEnd);
  }

  void Flush() {
    if (m_used > 0 && m_device.write(m_buffer, m_used) != m_used) throw Error(StreamWriteError);
    m_used = 0;
  }

private:
  void WriteText(const QString& text) {
    const qsizetype n = text.size();
    if (n > INT32_MAX) throw Error(StreamWriteError);
    const char16_t* u = reinterpret_cast<const char16_t*>(text.utf16());
    if (n > 0 && PutIfAscii(u, n)) return;
    if (n > 0) {
      // A lone surrogate has no UTF-8 form; only UTF-16 keeps such a text as it is.
      QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
      const QByteArray utf8 = encoder(text);
      if (!encoder.hasError() && utf8.size() < 2 * n && utf8.size() <= INT32_MAX) {
        PutByte(Utf8Text);
        PutInt32(qint32(utf8.size()));
        Put(utf8.constData(), utf8.size());
        return;
      }
    }
    PutByte(WideText);
    PutInt32(qint32(n));
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
      Put(u, 2 * n);
    } else {
      for (qsizetype i = 0; i < n; ++i) {
        const quint16 le = qToLittleEndian(quint16(u[i]));
        Put(&le, 2);
      }
    }
  }

  void WriteDate(double days) {
    PutByte(Date);
    quint64 bits;
    std::memcpy(&bits, &days, 8);
    bits = qToLittleEndian(bits);
    Put(&bits, 8);
  }

  void PutByte(quint8 b) {
    if (m_used == kBufferSize) Flush();
    m_buffer[m_used++] = char(b);
  }

  void PutInt32(qint32 v) {
    const qint32 le = qToLittleEndian(v);
    Put(&le, 4);
  }

  void Put(const void* data, qsizetype n) {
    const char* p = static_cast<const char*>(data);
    if (n <= kBufferSize - m_used) {
      std::memcpy(m_buffer + m_used, p, size_t(n));
      m_used += n;
      return;
    }
    Flush();
    if (n >= kBufferSize) {
      if (m_device.write(p, n) != n) throw Error(StreamWriteError);
      return;
    }
    std::memcpy(m_buffer, p, size_t(n));
    m_used = n;
  }

  // Writes an ASCII text as short or long text and returns true; returns false, having
  // written nothing, for any other text. A text that fits the buffer is checked while it is
  // copied, in one pass.
  bool PutIfAscii(const char16_t* u, qsizetype n) {
    const qsizetype header = n <= 255 ? 2 : 5;
    if (header + n > kBufferSize) {
      if (!QtPrivate::isAscii(QStringView(u, n))) return false;
      PutHeader(n);
      while (n > 0) {
        if (m_used == kBufferSize) Flush();
        const qsizetype chunk = std::min(n, kBufferSize - m_used);
        Narrow(u, m_buffer + m_used, chunk);
        m_used += chunk;
        u += chunk;
        n -= chunk;
      }
      return true;
    }
    if (header + n > kBufferSize - m_used) Flush();
    const qsizetype start = m_used;
    PutHeader(n);
    if (Narrow(u, m_buffer + m_used, n) >= 0x80) {
      m_used = start;
      return false;
    }
    m_used += n;
    return true;
  }

  void PutHeader(qsizetype n) {
    if (n <= 255) {
      PutByte(ShortText);
      PutByte(quint8(n));
    } else {
      PutByte(LongText);
      PutInt32(qint32(n));
    }
  }

  // Copies the low bytes; returns all code units ORed, so that 0x80 and up means not ASCII.
  static char16_t Narrow(const char16_t* __restrict u, char* __restrict d, qsizetype n) {
    char16_t bits = 0;
    for (qsizetype i = 0; i < n; ++i) {
      bits |= u[i];
      d[i] = char(u[i]);
    }
    return bits;
  }

  QIODevice& m_device;
  std::vector<char> m_storage = std::vector<char>(kBufferSize);
  char* m_buffer = m_storage.data();
  qsizetype m_used = 0;
};

// Values are decoded where they lie in the buffer; only one longer than the whole buffer is
// gathered in a scratch block first.
class Reader {
public:
  Reader(QIODevice& device, qint64 size) : m_device(device), m_size(size), m_buffer(kBufferSize) {}

  // The reader's own position, counting only the bytes handed out, against the size.
  bool AtEnd() const { return m_pos >= m_size; }

  void ReadEntry(TPrcInfo& e) {
    if (ReadByte() != ListStart) throw Error(InvalidValue);
    e.Owner = ReadText();
    e.Name = ReadText();
    e.CreateDate = ReadDate();
    e.ModifyDate = ReadDate();
    e.Definition = ReadText();
    switch (ReadByte()) {
    case False: e.IsFunc = false; break;
    case True: e.IsFunc = true; break;
    default: throw Error(InvalidValue);
    }
    if (ReadByte() != ListEnd) throw Error(InvalidValue);
  }

private:
  QString ReadText() {
    switch (ReadByte()) {
    case ShortText: {
      const qsizetype n = ReadByte();
      return fromSingleByte(Take(n), n);
    }
    case LongText: {
      const qsizetype n = CheckedLength(ReadInt<qint32>(), 1);
      return fromSingleByte(Take(n), n);
    }
    case Utf8Text: {
      const qsizetype n = CheckedLength(ReadInt<qint32>(), 1);
      return QString::fromUtf8(Take(n), n);
    }
    case WideText: {
      const qsizetype n = CheckedLength(ReadInt<qint32>(), 2);
      QString s(n, Qt::Uninitialized);
      std::memcpy(s.data(), Take(2 * n), size_t(2 * n));
      if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN) {
        for (QChar& c : s) c = QChar(qFromLittleEndian(c.unicode()));
      }
      return s;
    }
    default: throw Error(InvalidValue);
    }
  }

  double ReadDate() {
    switch (ReadByte()) {
    case Date: {
      const quint64 bits = ReadInt<quint64>();
      double days;
      std::memcpy(&days, &bits, 8);
      return days;
    }
    case Int8: return ReadInt<qint8>();
    case Int16: return ReadInt<qint16>();
    case Int32: return ReadInt<qint32>();
    case Int64: return double(ReadInt<qint64>());
    default: throw Error(InvalidValue);
    }
  }

  // A length from the file, checked before anything is allocated for it: a negative one is
  // a broken value, one beyond the end of the file a cut file.
  qsizetype CheckedLength(qint64 count, int unitBytes) const {
    if (count < 0) throw Error(InvalidValue);
    if (count * unitBytes > m_size - m_pos) throw Error(StreamReadError);
    return qsizetype(count);
  }

  template <typename T>
  T ReadInt() {
    T v;
    std::memcpy(&v, Take(sizeof v), sizeof v);
    return qFromLittleEndian(v);
  }

  quint8 ReadByte() { return quint8(*Take(1)); }

  // The next n bytes of the file; valid until the next call.
  const char* Take(qint64 n) {
    if (n > m_size - m_pos) throw Error(StreamReadError);
    const qint64 have = m_end - m_next;
    const char* p;
    if (n <= have) {
      p = m_buffer.data() + m_next;
      m_next += n;
    } else if (n <= qint64(m_buffer.size())) {
      Refill(n);
      p = m_buffer.data();
      m_next = n;
    } else {
      m_scratch.resize(n);
      std::memcpy(m_scratch.data(), m_buffer.data() + m_next, size_t(have));
      m_next = m_end = 0;
      ReadDevice(m_scratch.data() + have, n - have);
      p = m_scratch.constData();
    }
    m_pos += n;
    return p;
  }

  // Moves what is left to the front and reads until at least need bytes are there, never
  // past the size the file had when it was opened.
  void Refill(qint64 need) {
    const qint64 have = m_end - m_next;
    std::memmove(m_buffer.data(), m_buffer.data() + m_next, size_t(have));
    m_next = 0;
    m_end = have;
    const qint64 limit = have + std::min(qint64(m_buffer.size()) - have, m_size - m_pos - have);
    while (m_end < need) {
      const qint64 got = m_device.read(m_buffer.data() + m_end, limit - m_end);
      if (got <= 0) throw Error(StreamReadError);
      m_end += got;
    }
  }

  void ReadDevice(char* d, qint64 n) {
    while (n > 0) {
      const qint64 got = m_device.read(d, n);
      if (got <= 0) throw Error(StreamReadError);
      d += got;
      n -= got;
    }
  }

  QIODevice& m_device;
  const qint64 m_size;
  qint64 m_pos = 0;
  std::vector<char> m_buffer;
  qint64 m_next = 0;
  qint64 m_end = 0;
  QByteArray m_scratch;
};

QString absoluteName(const QString& fileName) { return QFileInfo(fileName).absoluteFilePath(); }

} // namespace

void Save(const QString& fileName, const std::vector<const TPrcInfo*>& entries, const Progress& every500) {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(absoluteName(fileName), file.errorString()));
  Writer writer(file);
  qsizetype count = 0;
  for (const TPrcInfo* e : entries) {
    writer.WriteEntry(*e);
    if (++count % 500 == 0 && every500) every500(count);
  }
  writer.Flush();
  if (!file.commit()) throw Error(StreamWriteError);
}

void Load(const QString& fileName, TPrcList& list, TPrcDict& dict, const Progress& every500) {
  list.clear();
  dict.clear();
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
    throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(absoluteName(fileName), file.errorString()));
  Read(file, file.size(), list, dict, every500);
}

void Read(QIODevice& device, qint64 size, TPrcList& list, TPrcDict& dict, const Progress& every500) {
  list.clear();
  dict.clear();
  try {
    // The keys go into the dictionary once the count is known, which spares it growing step
    // by step. A duplicate still wins over a later broken byte: its entry came first.
    std::optional<Error> readError;
    try {
      Reader reader(device, size);
      while (!reader.AtEnd()) {
        list.push_back(std::make_unique<TPrcInfo>());
        reader.ReadEntry(*list.back());
        if (list.size() % 500 == 0 && every500) every500(qsizetype(list.size()));
      }
    } catch (const Error& e) {
      readError = e;
      list.pop_back();  // the entry the error cut short
    }
    dict.reserve(qsizetype(list.size()));
    for (const auto& e : list) {
      const QString key = e->GetKey();
      if (dict.contains(key)) throw Error(Duplicates);
      dict.insert(key, e.get());
    }
    if (readError) throw *readError;
  } catch (...) {
    dict.clear();
    list.clear();
    throw;
  }
}

QByteArray EntryBytes(const TPrcInfo& entry) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  Writer writer(buffer);
  writer.WriteEntry(entry);
  writer.Flush();
  return bytes;
}

QStringList DistinctOwners(const TPrcList& list) {
  QStringList owners;
  QSet<QString> seen;
  for (const auto& e : list) {
    const QString folded = e->Owner.toCaseFolded();
    if (seen.contains(folded)) continue;
    seen.insert(folded);
    owners.append(e->Owner);
  }
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(owners.begin(), owners.end(),
                   [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
  return owners;
}

} // namespace objectlist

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
#include <memory>

#include "common/codepage.h"
#include "common/readahead.h"
#include "common/writebehind.h"
#include "platform/regularfile.h"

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

// A file is mostly long source texts: values are encoded into and decoded from the blocks
// where they lie, and another thread reads or writes the blocks meanwhile. Blocks read stay
// with the source texts in them; each costs an allocation and a hand-over between the
// threads, which 256 KB makes small next to the work on its bytes. Blocks written are only
// two, reused. The fuzzer builds with tiny blocks, so that small inputs cross every block end.
#ifdef TARVENIX_DBL_BUFFER_SIZE
constexpr qsizetype kReadBlock = TARVENIX_DBL_BUFFER_SIZE;
constexpr qsizetype kWriteBlock = TARVENIX_DBL_BUFFER_SIZE;
#else
constexpr qsizetype kReadBlock = 256 * 1024;
constexpr qsizetype kWriteBlock = 1024 * 1024;
#endif

class Writer {
public:
  explicit Writer(QIODevice& device) : m_out(device, kWriteBlock) {}

  void WriteEntry(const TPrcInfo& e) {
    PutByte(ListStart);
    WriteText(e.Owner);
    WriteText(e.Name);
    WriteDate(e.CreateDate);
    WriteDate(e.ModifyDate);
    WriteSource(e.Definition);
    PutByte(e.IsFunc ? True : False);
    PutByte(ListEnd);
  }

  // Writes what is left; the device is the caller's again afterwards.
  void Finish() {
    if (!m_out.finish(m_used)) throw Error(StreamWriteError);
    m_used = 0;
  }

private:
  // Source held in the form this file format gives it is written as it is; a form the
  // format would not choose (single bytes above ASCII, UTF-8 from another writer) is
  // written the way of any text.
  void WriteSource(const TSourceText& source) {
    const QByteArrayView bytes = source.canonicalBytes();
    if (bytes.isEmpty()) return WriteText(source.toString());
    if (source.form() == TSourceText::Form::Utf8) {
      PutByte(Utf8Text);
      PutInt32(qint32(bytes.size()));
    } else {
      PutHeader(bytes.size());
    }
    Put(bytes.data(), bytes.size());
  }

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

  void Flush() {
    if (!m_out.submit(m_used)) throw Error(StreamWriteError);
    m_buffer = m_out.block();
    m_used = 0;
  }

  void PutByte(quint8 b) {
    if (m_used == kWriteBlock) Flush();
    m_buffer[m_used++] = char(b);
  }

  void PutInt32(qint32 v) {
    const qint32 le = qToLittleEndian(v);
    Put(&le, 4);
  }

  void Put(const void* data, qsizetype n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
      if (m_used == kWriteBlock) Flush();
      const qsizetype part = std::min(n, kWriteBlock - m_used);
      std::memcpy(m_buffer + m_used, p, size_t(part));
      m_used += part;
      p += part;
      n -= part;
    }
  }

  // Writes an ASCII text as short or long text and returns true; returns false, having
  // written nothing, for any other text. A text that fits the buffer is checked while it is
  // copied, in one pass.
  bool PutIfAscii(const char16_t* u, qsizetype n) {
    const qsizetype header = n <= 255 ? 2 : 5;
    if (header + n > kWriteBlock) {
      if (!codepage::isAscii(QStringView(u, n))) return false;
      PutHeader(n);
      while (n > 0) {
        if (m_used == kWriteBlock) Flush();
        const qsizetype chunk = std::min(n, kWriteBlock - m_used);
        TSourceText::narrowAscii(u, m_buffer + m_used, chunk);
        m_used += chunk;
        u += chunk;
        n -= chunk;
      }
      return true;
    }
    if (header + n > kWriteBlock - m_used) Flush();
    const qsizetype start = m_used;
    PutHeader(n);
    if (!TSourceText::narrowAscii(u, m_buffer + m_used, n)) {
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

  WriteBehind m_out;
  char* m_buffer = m_out.block();
  qsizetype m_used = 0;
};

// Entries read before the dictionary is sized from their average length.
constexpr size_t kEntriesForEstimate = 64;

// The file comes in blocks read ahead in another thread. Values are decoded where they lie
// in a block; only one that crosses a block's end is gathered in a block of its own first.
// Source texts are not copied at all: they keep the block they lie in.
class Reader {
public:
  Reader(QIODevice& device, qint64 size) : m_size(size), m_ahead(device, size, kReadBlock) {}

  // The reader's own position, counting only the bytes handed out, against the size.
  bool AtEnd() const { return m_pos >= m_size; }
  qint64 Position() const { return m_pos; }

  // An entry is read in two steps. The source text is not touched, so the bytes after it are
  // not in the processor's cache: the first step asks for them, and the caller can do other
  // work of the entry before the second step reads them.
  void ReadEntryStart(TPrcInfo& e) {
    if (ReadByte() != ListStart) throw Error(InvalidValue);
    e.Owner = ReadOwner();
    e.Name = ReadText();
    e.CreateDate = ReadDate();
    e.ModifyDate = ReadDate();
    e.Definition = ReadSource();
  }

  void ReadEntryEnd(TPrcInfo& e) {
    switch (ReadByte()) {
    case False: e.IsFunc = false; break;
    case True: e.IsFunc = true; break;
    default: throw Error(InvalidValue);
    }
    if (ReadByte() != ListEnd) throw Error(InvalidValue);
  }

private:
  QString ReadText() {
    const auto [tag, n] = ReadTextHeader();
    return Decode(tag, Take(tag == WideText ? 2 * n : n), n);
  }

  // The text of n characters (n bytes, or UTF-16 code units for wide text) at bytes.
  static QString Decode(Tag tag, const char* bytes, qsizetype n) {
    switch (tag) {
    case ShortText:
    case LongText: return codepage::decode1251(bytes, n);
    case Utf8Text: return QString::fromUtf8(bytes, n);
    default: return DecodeWide(bytes, n);
    }
  }

  // Entries of one owner usually follow each other: the last owners read are kept, and an
  // owner met again shares their string instead of taking a new one.
  QString ReadOwner() {
    const auto [tag, n] = ReadTextHeader();
    const QByteArrayView bytes(Take(tag == WideText ? 2 * n : n), tag == WideText ? 2 * n : n);
    for (const auto& known : m_owners)
      if (known.tag == tag && known.bytes == bytes) return known.text;
    QString text = Decode(tag, bytes.data(), n);
    if (m_owners.size() == kKeptOwners) m_owners.pop_back();
    m_owners.insert(m_owners.begin(), {tag, bytes.toByteArray(), text});
    return text;
  }

  // Source texts keep the file's single-byte and UTF-8 forms; see TSourceText.
  TSourceText ReadSource() {
    const auto [tag, n] = ReadTextHeader();
    switch (tag) {
    case ShortText:
    case LongText: return Slice(TSourceText::Form::SingleByte, n);
    case Utf8Text: return Slice(TSourceText::Form::Utf8, n);
    default: return DecodeWide(Take(2 * n), n);
    }
  }

  TSourceText Slice(TSourceText::Form form, qsizetype n) {
    if (n == 0) return TSourceText(form, {}, nullptr, 0);
    const char* p = Take(n);
#ifdef __GNUC__
    __builtin_prefetch(p + n);
#endif
    const bool inBlock = p >= m_block.get() && p < m_block.get() + m_end;
    return TSourceText(form, inBlock ? m_block : std::move(m_joint), p, n);
  }

  // The tag of a text and its length: bytes, or UTF-16 code units for wide text.
  std::pair<Tag, qsizetype> ReadTextHeader() {
    const auto tag = Tag(ReadByte());
    switch (tag) {
    case ShortText: return {tag, ReadByte()};
    case LongText:
    case Utf8Text: return {tag, CheckedLength(ReadInt<qint32>(), 1)};
    case WideText: return {tag, CheckedLength(ReadInt<qint32>(), 2)};
    default: throw Error(InvalidValue);
    }
  }

  static QString DecodeWide(const char* bytes, qsizetype n) {
    QString s(n, Qt::Uninitialized);
    std::memcpy(s.data(), bytes, size_t(2 * n));
    if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN) {
      for (QChar& c : s) c = QChar(qFromLittleEndian(c.unicode()));
    }
    return s;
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
    if (m_next == m_end && n > 0) NextBlock();
    const char* p;
    if (n <= m_end - m_next) {
      p = m_block.get() + m_next;
      m_next += n;
    } else {
      p = Join(n);
    }
    m_pos += n;
    return p;
  }

  // Gathers a value that crosses block ends.
  const char* Join(qint64 n) {
    m_joint = std::make_shared_for_overwrite<char[]>(size_t(n));
    for (qint64 got = 0; got < n;) {
      if (m_next == m_end) NextBlock();
      const qint64 part = std::min(n - got, m_end - m_next);
      std::memcpy(m_joint.get() + got, m_block.get() + m_next, size_t(part));
      m_next += part;
      got += part;
    }
    return m_joint.get();
  }

  void NextBlock() {
    ReadAhead::Filled next = m_ahead.Next();
    if (next.size == 0) throw Error(StreamReadError);
    m_block = std::move(next.block);
    m_next = 0;
    m_end = next.size;
  }

  const qint64 m_size;
  qint64 m_pos = 0;
  ReadAhead m_ahead;
  ReadAhead::Block m_block;
  qint64 m_next = 0;
  qint64 m_end = 0;
  ReadAhead::Block m_joint; // the last value that crossed a block's end
  struct KnownOwner {
    Tag tag;
    QByteArray bytes;
    QString text;
  };
  static constexpr size_t kKeptOwners = 8;
  std::vector<KnownOwner> m_owners; // the last met first
};

QString absoluteName(const QString& fileName) { return QFileInfo(fileName).absoluteFilePath(); }

} // namespace

void Save(const QString& fileName, const std::vector<const TPrcInfo*>& entries, const Progress& every500) {
  auto fail = [&](const QString& why) {
    return Error(QStringLiteral("Cannot create file \"%1\". %2").arg(absoluteName(fileName), why));
  };
  QString why;
  if (!platform::checkSaveTarget(fileName, why)) throw fail(why);
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) throw fail(file.errorString());
  Writer writer(file);
  qsizetype count = 0;
  for (const TPrcInfo* e : entries) {
    writer.WriteEntry(*e);
    if (++count % 500 == 0 && every500) every500(count);
  }
  writer.Finish();
  if (!file.commit()) throw Error(StreamWriteError);
}

void Load(const QString& fileName, TPrcList& list, TPrcDict& dict, const Progress& every500) {
  list.clear();
  dict.clear();
  QFile file(fileName);
  QString why;
  // The size read is the size the opened file has: only a regular file has one.
  if (!platform::openRegularFile(file, why, QIODevice::Unbuffered))
    throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(absoluteName(fileName), why));
  Read(file, file.size(), list, dict, every500);
}

void Read(QIODevice& device, qint64 size, TPrcList& list, TPrcDict& dict, const Progress& every500) {
  list.clear();
  dict.clear();
  try {
    Reader reader(device, size);
    while (!reader.AtEnd()) {
      // Appended before it is read, so that a failure releases it with the list.
      TPrcInfo& e = *list.emplace_back(std::make_unique<TPrcInfo>());
      reader.ReadEntryStart(e);
      // A dictionary that grows step by step moves every key each time; once the first
      // entries tell how long an entry is, it is made as large as the file needs at once
      // (within reason: a file of short entries and one huge one is guessed wrong).
      if (list.size() == kEntriesForEstimate) {
        const double guess = double(size) / double(reader.Position()) * kEntriesForEstimate * 1.2;
        dict.reserve(qsizetype(std::min(guess, 1e6)));
      }
      // The key goes in while the end of the entry comes from memory. A broken end still
      // wins over a duplicate key: the entry is read before it would be added.
      const qsizetype known = dict.size();
      TPrcInfo*& slot = dict[e.GetKey()];
      const bool duplicate = dict.size() == known;
      reader.ReadEntryEnd(e);
      if (duplicate) throw Error(Duplicates);
      slot = &e;
      if (list.size() % 500 == 0 && every500) every500(qsizetype(list.size()));
    }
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
  writer.Finish();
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

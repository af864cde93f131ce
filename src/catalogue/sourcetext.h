#pragma once
// The source text of a catalogue entry, held in the smallest of three forms: ASCII one byte a
// character, UTF-8 where that is shorter than UTF-16, UTF-16 otherwise (the same choice the
// object list file makes). Source is mostly ASCII, so a catalogue takes about half the memory
// of UTF-16 strings, and it goes to the editor and into a file without conversion. It is
// decoded where a text is needed.
//
// A text read from an object list file stays in the block the reader put it in, in the form
// the file holds, which may also be single bytes of the Windows Cyrillic code page.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

class TSourceText {
public:
  enum class Form : quint8 { Utf16, SingleByte, Utf8 };
  // A block of bytes shared by the texts that lie in it; it lives as long as any of them.
  using Block = std::shared_ptr<const char[]>;

  TSourceText() = default;
  TSourceText(const QString& text);
  // The bytes [data, data + size) of block, in the single-byte form or in UTF-8, as they
  // were read; canonical when they are the form that the text itself would be given.
  TSourceText(Form form, Block block, const char* data, qsizetype size, bool canonical = false)
      : m_block(std::move(block)), m_data(data), m_size(size), m_form(form), m_canonical(canonical) {}

  QString toString() const;
  QByteArray toUtf8() const;
  bool isEmpty() const { return m_form == Form::Utf16 ? m_text.isEmpty() : m_size == 0; }
  Form form() const { return m_form; }
  // The bytes held when they are ASCII or canonical UTF-8, which a file takes as they are;
  // empty otherwise.
  QByteArrayView canonicalBytes() const;
  // Whether both hold the same form and the same bytes (or UTF-16 text): then they are the
  // same text, found without decoding or checking either. False says nothing.
  bool sameBytes(const TSourceText& other) const {
    if (m_form != other.m_form) return false;
    if (m_form == Form::Utf16) return m_text == other.m_text;
    return bytes() == other.bytes();
  }

  // Copies the low byte of each code unit, in one pass that also tells whether the text was
  // ASCII (when it was not, what was copied is of no use).
  static bool narrowAscii(const char16_t* __restrict from, char* __restrict to, qsizetype n);

private:
  void Hold(Form form, Block block, qsizetype size);
  QByteArrayView bytes() const { return QByteArrayView(m_data, m_size); }

  QString m_text;
  Block m_block;
  const char* m_data = nullptr;
  qsizetype m_size = 0;
  Form m_form = Form::Utf16;
  bool m_canonical = false;
};

// Whether the source of an entry read from an object list file, with no server to ask, is to
// become an "alter" statement: its first line that starts with "create" outside comments
// begins a procedure or function (create proc, create procedure, create function). That
// is the SQL Server form; a PostgreSQL source (create or replace) and SQLite's views and
// triggers already run as they are.
bool FileDefinitionNeedsAlter(const QString& definition);

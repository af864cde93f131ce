#pragma once
// A source text cut into lines, each with the key it is compared by under the options. A
// line ends at a line feed; a carriage return before it belongs to the line end, any other
// is part of the line (as patch tools read text).
#include <QByteArray>
#include <QByteArrayView>

#include <vector>

#include "compare/compareoptions.h"

class TSourceText;

class TSourceLines {
public:
  enum class Eol : quint8 { None, Lf, CrLf };
  struct Line {
    qsizetype Start = 0;
    qsizetype Length = 0; // without the line end
    Eol End = Eol::None;
  };

  TSourceLines() = default;
  // utf8 must stay alive and unchanged as long as this does (it may point into an entry).
  TSourceLines(const QByteArray& utf8, const TCompareOptions& options);

  QByteArray Text;
  std::vector<Line> Lines;
  // One a line, what the line is compared by; never holds a line feed.
  std::vector<QByteArrayView> Keys;

  int Count() const { return int(Lines.size()); }
  QByteArrayView LineText(int i) const {
    return QByteArrayView(Text.constData() + Lines[size_t(i)].Start, Lines[size_t(i)].Length);
  }
  // A NUL among the first 8000 bytes, as version control tools tell binary files.
  bool LooksBinary() const;

  // The text's UTF-8 bytes: the entry's own where it holds them in that form, else converted.
  static QByteArray Utf8Of(const TSourceText& source);
  // Whether the two sources are alike under the options, without cutting them into lines
  // when their bytes are the same.
  static bool Same(const TSourceText& a, const TSourceText& b, const TCompareOptions& options);

private:
  void Cut();
  void MakeKeys(const TCompareOptions& options);
  int HeaderLine() const;

  QByteArray m_keys; // keys that are not a plain part of Text
};

// Letters, digits and what SQL names start with; a blank between two of these counts.
inline bool IsWordByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '@' ||
         u == '#' || u == '$' || u >= 0x80;
}

inline bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

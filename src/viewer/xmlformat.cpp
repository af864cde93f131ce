#include "viewer/xmlformat.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr QStringView kIndentUnit = u"    ";
// Indentation grows with the square of the depth, so a deeply nested document of a few
// hundred kilobytes would format into gigabytes. Past this size the text is refused.
constexpr qsizetype kMinResultLimit = 16 * 1024 * 1024;
const std::string kDoctype = QStringLiteral("объявление типа документа (DOCTYPE) не форматируется").toStdString();

[[noreturn]] void fail(const QXmlStreamReader& reader) {
  throw XmlFormatError(QStringLiteral("%1 (строка %2, столбец %3)")
                           .arg(reader.errorString())
                           .arg(reader.lineNumber())
                           .arg(reader.columnNumber())
                           .toStdString());
}

// The first pass checks what the second, which keeps the attributes in their source order
// (namespace declarations among them), cannot: that every prefix is declared. It also refuses a
// document type declaration before anything of the document is expanded.
void check(const QString& text) {
  QXmlStreamReader reader(text);
  reader.setNamespaceProcessing(true);
  while (!reader.atEnd()) {
    if (reader.readNext() == QXmlStreamReader::DTD) throw XmlFormatError(kDoctype);
  }
  if (reader.hasError()) fail(reader);
}

// The reader gives no way to tell standalone="no" from no standalone value; the declaration
// has been checked by then, so its text is read here.
QString standaloneValue(const QString& text) {
  QStringView s(text);
  if (s.startsWith(QChar(0xFEFF))) s = s.mid(1);
  if (!s.startsWith(u"<?xml")) return {};
  const qsizetype end = s.indexOf(u"?>");
  if (end < 0) return {};
  static const QRegularExpression standalone(QStringLiteral(R"(\sstandalone\s*=\s*(["'])(yes|no)\1)"));
  const auto match = standalone.match(s.left(end).toString());
  return match.hasMatch() ? match.captured(2) : QString();
}

bool isBlank(QStringView s) {
  return std::all_of(s.begin(), s.end(), [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; });
}

class Writer {
public:
  explicit Writer(qsizetype limit) : m_limit(limit) {}

  void declaration(QStringView version, QStringView encoding, const QString& standalone) {
    m_out += u"<?xml version=\"";
    m_out += version.isEmpty() ? QStringView(u"1.0") : version;
    if (!encoding.isEmpty()) {
      m_out += u"\" encoding=\"";
      m_out += encoding;
    }
    if (!standalone.isEmpty()) {
      m_out += u"\" standalone=\"";
      m_out += standalone;
    }
    m_out += u"\"?>";
  }

  void startElement(const QXmlStreamReader& reader) {
    beginNode();
    m_out += u'<';
    m_out += reader.qualifiedName();
    for (const QXmlStreamAttribute& a : reader.attributes()) {
      m_out += u' ';
      m_out += a.qualifiedName();
      m_out += u"=\"";
      escape(a.value(), true);
      m_out += u'"';
    }
    m_open.push_back(false);
    m_tagOpen = true;
  }

  void endElement(const QXmlStreamReader& reader) {
    flushText();
    if (m_tagOpen) m_out += u"/>";
    else {
      m_out += u"</";
      m_out += reader.qualifiedName();
      m_out += u'>';
    }
    m_tagOpen = false;
    m_open.pop_back();
    endNode();
  }

  // A node without children: comment, CDATA section, processing instruction, entity reference.
  void leaf(QStringView before, QStringView content, QStringView after) {
    beginNode();
    m_out += before;
    m_out += content;
    m_out += after;
    endNode();
  }

  // Adjacent pieces of character data are one text node; only the whole of it tells whether it
  // is whitespace between markup.
  void text(QStringView s) { m_text += s; }

  QString result() {
    check();
    return std::move(m_out);
  }

private:
  qsizetype depth() const { return qsizetype(m_open.size()) - 1; }

  void closeTag() {
    if (m_tagOpen) m_out += u'>';
    m_tagOpen = false;
  }

  void indent(qsizetype depth) {
    for (qsizetype i = 0; i < depth; ++i) m_out += kIndentUnit;
  }

  void flushText() {
    if (m_text.isEmpty()) return;
    if (!m_open.empty() && !isBlank(m_text)) {
      closeTag();
      escape(m_text, false);
      m_open.back() = true;
    }
    m_text.resize(0);
  }

  // Inside an element a child that is not text gets a line break and the element's own
  // indentation before its first such child, one unit before itself, and a line break with the
  // element's indentation after it. Top-level nodes stand on lines of their own.
  void beginNode() {
    flushText();
    check();
    if (m_open.empty()) {
      if (!m_out.isEmpty()) m_out += u'\n';
      return;
    }
    closeTag();
    if (!m_open.back()) {
      m_out += u'\n';
      indent(depth());
    }
    m_out += kIndentUnit;
  }

  void endNode() {
    if (m_open.empty()) return;
    m_out += u'\n';
    indent(depth());
    m_open.back() = true;
  }

  void escape(QStringView s, bool attribute) {
    for (QChar c : s) {
      switch (c.unicode()) {
      case u'&': m_out += u"&amp;"; break;
      case u'<': m_out += u"&lt;"; break;
      case u'>': m_out += attribute ? u">" : u"&gt;"; break;
      case u'"': m_out += attribute ? u"&quot;" : u"\""; break;
      // Read back, a literal line break or tab in an attribute would turn into a blank, and a
      // carriage return anywhere into a line feed.
      case u'\t': m_out += attribute ? u"&#9;" : u"\t"; break;
      case u'\n': m_out += attribute ? u"&#10;" : u"\n"; break;
      case u'\r': m_out += u"&#13;"; break;
      default: m_out += c;
      }
    }
  }

  void check() const {
    if (m_out.size() > m_limit)
      throw XmlFormatError(QStringLiteral("отформатированный документ был бы слишком велик").toStdString());
  }

  qsizetype m_limit;
  QString m_out;
  QString m_text;
  // Per open element: whether it has children yet.
  std::vector<bool> m_open;
  bool m_tagOpen = false;
};

} // namespace

QString FormatXML(const QString& text) {
  // Without a colon there is no prefix to check, and the pass costs as much as the formatting.
  if (text.contains(u':')) check(text);

  Writer out(std::max(kMinResultLimit, 4 * text.size()));
  QXmlStreamReader reader(text);
  reader.setNamespaceProcessing(false);
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
    case QXmlStreamReader::StartDocument:
      if (!reader.documentVersion().isEmpty())
        out.declaration(reader.documentVersion(), reader.documentEncoding(), standaloneValue(text));
      break;
    case QXmlStreamReader::StartElement: out.startElement(reader); break;
    case QXmlStreamReader::EndElement: out.endElement(reader); break;
    case QXmlStreamReader::Characters:
      if (reader.isCDATA()) out.leaf(u"<![CDATA[", reader.text(), u"]]>");
      else
        out.text(reader.text());
      break;
    case QXmlStreamReader::Comment: out.leaf(u"<!--", reader.text(), u"-->"); break;
    case QXmlStreamReader::ProcessingInstruction: {
      const QStringView data = reader.processingInstructionData();
      QString before = QStringLiteral("<?") + reader.processingInstructionTarget().toString();
      if (!data.isEmpty()) before += u' ';
      out.leaf(before, data, u"?>");
      break;
    }
    case QXmlStreamReader::EntityReference: out.leaf(u"&", reader.name(), u";"); break;
    case QXmlStreamReader::DTD: throw XmlFormatError(kDoctype);
    default: break;
    }
  }
  if (reader.hasError()) fail(reader);
  return out.result();
}

// Any text given to the XML formatter is refused with its error, or formats into a document
// that reads back with the same elements, attributes, comments, instructions and CDATA
// sections, and the same text apart from whitespace.
#include <QStringList>
#include <QXmlStreamReader>

#include <cstdlib>

#include "viewer/xmlformat.h"

namespace {

// Aborts so the fuzzer records the input as a failure; a plain return would let a broken case
// pass.
void check(bool ok) {
  if (!ok) std::abort();
}

// Strips spaces, tabs, CR and LF anywhere in the string, not only at its ends, so "a b" and "ab"
// compare equal.
QString withoutBlanks(QString s) {
  s.removeIf([](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; });
  return s;
}

// Reduces a document to tagged items for the declaration, each element start and end, comment,
// instruction and CDATA section, plus merged text, so two documents with equal lists differ only
// in whitespace outside CDATA.
QStringList skeleton(const QString& xml) {
  QStringList items;
  QString text;
  // Adjacent text tokens are joined into one "T" item, and a run that was only whitespace yields
  // none, so added or split indentation leaves the list unchanged.
  auto flush = [&] {
    if (!text.isEmpty()) items << QStringLiteral("T") + text;
    text.clear();
  };
  QXmlStreamReader reader(xml);
  // Names are compared as written, prefixes included, not resolved to namespace URIs.
  reader.setNamespaceProcessing(false);
  while (!reader.atEnd()) {
    const auto token = reader.readNext();
    if (token == QXmlStreamReader::Characters && !reader.isCDATA()) {
      text += withoutBlanks(reader.text().toString());
      continue;
    }
    flush();
    switch (token) {
    case QXmlStreamReader::StartDocument:
      items << QStringLiteral("D") + reader.documentVersion().toString() + u'|' + reader.documentEncoding().toString();
      break;
    case QXmlStreamReader::StartElement: {
      QString item = QStringLiteral("<") + reader.qualifiedName().toString();
      for (const auto& a : reader.attributes())
        item += u' ' + a.qualifiedName().toString() + u'=' + a.value().toString();
      items << item;
      break;
    }
    case QXmlStreamReader::EndElement: items << QStringLiteral("</") + reader.qualifiedName().toString(); break;
    // Only CDATA reaches here, since plain text was taken above; its content is kept whitespace
    // and all.
    case QXmlStreamReader::Characters: items << QStringLiteral("C") + reader.text().toString(); break;
    case QXmlStreamReader::Comment: items << QStringLiteral("!") + reader.text().toString(); break;
    case QXmlStreamReader::ProcessingInstruction:
      items << QStringLiteral("?") + reader.processingInstructionTarget().toString() + u'|' +
                   reader.processingInstructionData().toString();
      break;
    default: break;
    }
  }
  // A reader error on the input or the formatted text aborts, so the formatter must refuse
  // anything this reader rejects.
  check(!reader.hasError());
  return items;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  QString formatted;
  try {
    formatted = FormatXML(text);
  } catch (const XmlFormatError&) {
    // A refusal is an allowed outcome and ends the case.
    return 0;
  }
  check(skeleton(formatted) == skeleton(text));
  // What the formatter wrote, it reads again.
  try {
    FormatXML(formatted);
  } catch (const XmlFormatError&) {
    check(false);
  }
  return 0;
}

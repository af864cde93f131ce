#pragma once
// The object list file (*.dbl): the catalogue's entries one after another, with no header
// and no count, each a tagged list of owner, name, two dates, source text and the function
// flag. Written and read here without any widget, so tests and the fuzzer reach it directly.
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <vector>

#include "catalogue/prcinfo.h"

class QIODevice;

namespace objectlist {

// A failure, with the text the user is shown ("Stream read error", ...), in UTF-8.
class Error : public std::runtime_error {
public:
  explicit Error(const QString& text) : std::runtime_error(text.toStdString()) {}
  QString text() const { return QString::fromUtf8(what()); }
};

// The texts of the failures.
inline const char* const StreamReadError = "Stream read error";
inline const char* const StreamWriteError = "Stream write error";
inline const char* const InvalidValue = "Invalid property value";
inline const char* const Duplicates = "Duplicates not allowed";

// Called with the number of entries done after every 500th.
using Progress = std::function<void(qsizetype count)>;

// Writes the entries, in order. The file is written beside its final name and put in its
// place only when complete, so a failed save leaves an existing file as it was.
void Save(const QString& fileName, const std::vector<const TPrcInfo*>& entries, const Progress& every500 = {});

// Replaces the contents of list and dict with the file's entries, in file order. On
// failure both are left empty.
void Load(const QString& fileName, TPrcList& list, TPrcDict& dict, const Progress& every500 = {});
// The same from an open device holding size bytes from its current position.
void Read(QIODevice& device, qint64 size, TPrcList& list, TPrcDict& dict, const Progress& every500 = {});
// The bytes of one entry, as Save writes them.
QByteArray EntryBytes(const TPrcInfo& entry);

// The owners of the entries, one item for owners that differ only in letter case (the
// first spelling met), sorted without regard to case.
QStringList DistinctOwners(const TPrcList& list);

} // namespace objectlist

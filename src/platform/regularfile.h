#pragma once
// Reading and writing the user's files only where a file is a plain file. A path may name a
// device, a pipe or a socket: opening a pipe for reading waits for a writer, a device may never
// end (its size says 0), and replacing one of them with a written file destroys what the
// system had there. So every file the program reads or saves goes through here; links are
// followed, as opening them would.
#include <QByteArray>
#include <QString>

#include <optional>

class QFile;

namespace platform {

// Opens file (its name set) for reading when it is a regular file, without waiting on a pipe
// on the way; extra adds open flags (QIODevice::Unbuffered). False with the reason in why,
// a sentence of the program's language, when it is not one or cannot be opened.
bool openRegularFile(QFile& file, QString& why, int extra = 0);

// The whole content of a regular file of at most limit bytes. The limit holds while the file
// is read, whatever its size said: a file that grows meanwhile stops the read too.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 limit, QString& why);

// Whether path may be written: false, with the reason, when something other than a regular
// file already lies there. A missing file is fine.
bool checkSaveTarget(const QString& path, QString& why);

} // namespace platform

#pragma once

#include <optional>
#include <string>

#include <QString>
#include <QStringList>

class QUrl;

namespace velinta {

// A file name as the system knows it: bytes, which need not be UTF-8. Names travel as bytes from
// the command line, drops and the settings to open(); Qt's text would turn a byte that starts no
// character into U+FFFD and name another file.
using TFileName = std::string;

// A name typed or picked in a dialog (text).
TFileName FileNameOf(const QString &text);
// A name for the user to read (a byte that starts no character shows as U+FFFD).
QString DisplayName(const TFileName &name);
// The local file a URL names, every byte of it (the URL's percent-encoding carries them all);
// nothing for a URL of no local file.
std::optional<TFileName> LocalFileOf(const QUrl &url);
// The command-line argument whose text is `text`, as the bytes that were given (the last such
// argument; `text` itself encoded when none matches). For a "--name=value" argument, its value.
TFileName RawArgument(int argc, char *argv[], const QString &text);

}  // namespace velinta

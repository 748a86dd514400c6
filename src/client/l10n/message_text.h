#pragma once

// The texts of message keys for the modules of texts beside AppLocalizations
// (file_texts, count_texts, reason_texts): the current language's, else the
// English, else the key. Used on the user-interface thread only.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace message_text {

// The sentence of `key` with "{0}", "{1}" ... filled from `arguments`.
[[nodiscard]] QString sentence(const QString& key, const QStringList& arguments);
// The plural form of `key` for `value`, with the count in its place.
[[nodiscard]] QString count(const QString& key, qint64 value);
// A reason clause shown as a sentence by itself: its first letter upper-case
// ("the server refused the connection" → "The server …") and the language's
// full stop at its end (ended). A text that opens with something other than a
// plain word (an address, a path, a file name, a figure) keeps its opening.
[[nodiscard]] QString alone(const QString& clause);
// A sentence shown by itself, ended with the language's full stop unless it
// ends with a closing mark already (a quoted reason's own full stop is not
// doubled).
[[nodiscard]] QString ended(const QString& sentence);
// A reason the client wrote as a sentence, set inside another sentence as a
// clause: its first word lower-case when it is a plain capitalised word ("The
// script …" → "the script …") and its closing full stop dropped. A first word
// that is a name ("TypeError:", "DNS") is left as it is. Safe on any thread.
[[nodiscard]] QString clause(const QString& sentence);

}  // namespace message_text

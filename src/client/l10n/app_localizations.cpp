/*
 * Turns message keys into texts in the current language. A getter passes its key to one of the
 * file-local helpers, which asks the catalogue's current table, then the English one, and in the
 * end gives the key itself. What the current language is lives in the shared catalogue, not in an
 * AppLocalizations instance, so load() changes the texts of every instance at once and has to run
 * before current(). The message_text functions then fit finished texts together, adjusting the
 * first letter and the closing mark.
 */
#include "l10n/app_localizations.h"
#include "l10n/count_texts.h"
#include "l10n/file_texts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QtGlobal>

#include "base/outside_text.h"
#include "l10n/locale_names.h"
#include "l10n/message_catalog.h"
#include "l10n/message_lookup.h"
#include "l10n/message_text.h"

namespace {

// Set by the first load() and not cleared here. It lets current() detect a missing load(), and
// makes the first load() count as a change even if the catalogue already carries that name.
bool gLoaded = false;

const QString kEnglish = QStringLiteral("en");

// Null also when the current locale has no table at all, so the helpers treat an unknown language
// and a missing key alike.
const Message* currentMessage(const QString& key) {
  const MessageLookup* table = MessageCatalog::instance().currentTable();
  return table ? table->message(key) : nullptr;
}

// The table is used without a null check: one must be registered under exactly this name, since
// every fallback here ends in it.
const Message* englishMessage(const QString& key) {
  return MessageLookup::findExact(kEnglish)->message(key);
}

// A plain text: the current table's, else the English one, else the key.
QString plainText(const QString& key) {
  // An entry of another kind counts as missing, so a pattern awaiting an argument or a count is
  // not shown as a finished text.
  for (const Message* message : {currentMessage(key), englishMessage(key)})
    if (message && message->kind == Message::Kind::Plain) return message->text;
  return key;
}

// A sentence with a text argument, falling back to the English sentence.
QString textWithArgument(const QString& key, const QString& argument) {
  const Message* message = currentMessage(key);
  // Only the current table's entry has its kind checked; the English one is taken as it is. The
  // key is returned only when English lacks it too.
  if (!message || message->kind != Message::Kind::Argument) message = englishMessage(key);
  return message ? message->format(argument) : key;
}

// A text of a count: the current table's forms, else the English forms, chosen by the current
// locale's plural rules either way.
QString textWithCount(const QString& key, qint64 count) {
  const Message* message = currentMessage(key);
  // Any kind except Plain is accepted here, unlike the exact kind asked for in textWithArgument.
  if (!message || message->kind == Message::Kind::Plain) message = englishMessage(key);
  return message ? message->formatCount(count, MessageCatalog::instance().currentLocale()) : key;
}

// A text with text arguments (or none), falling back to the English one when the current
// table lacks it or holds it in another kind.
QString textWithArguments(const QString& key, const QStringList& arguments) {
  const Message* message = currentMessage(key);
  const Message* english = englishMessage(key);
  // English decides which kind is right. When English lacks the key there is nothing to compare
  // with, and the current entry is used whatever its kind.
  if (!message || (english && message->kind != english->kind)) message = english;
  return message ? message->format(arguments) : key;
}

// sendEvent delivers before it returns, which is why the event may live on the stack and why
// handlers run inside load(). Without an application object nothing is sent.
void announceLanguageChange() {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    QEvent event(QEvent::LanguageChange);
    QCoreApplication::sendEvent(app, &event);
  }
}

}  // namespace

AppLocalizations AppLocalizations::load(const AppLocale& locale) {
  const QString name = canonicalizedLocaleName(localeNameOf(locale));
  MessageCatalog& catalog = MessageCatalog::instance();
  catalog.initializeMessages(name);
  // Must be worked out before setCurrentLocale, after which the names would always be equal.
  // Loading "en" twice therefore announces only the first time.
  const bool changed = !gLoaded || catalog.currentLocale() != name;
  catalog.setCurrentLocale(name);
  gLoaded = true;
  // Comes last because handlers read texts again at once: the new name and gLoaded must already be
  // in place.
  if (changed) announceLanguageChange();
  return {};
}

AppLocalizations AppLocalizations::current() {
  if (!gLoaded)
    qFatal("AppLocalizations::current() read before the first AppLocalizations::load()");
  return {};
}

// Unlike plainText this does not try English, so a caller can get the key back although the
// English table has a text for it.
QString AppLocalizations::messageForKey(const QString& key) {
  const Message* message = currentMessage(key);
  return message && message->kind == Message::Kind::Plain ? message->text : key;
}

QString AppLocalizations::localeName() {
  return MessageCatalog::instance().currentLocale();
}

// The header expands the same NORVALE_L10N_GETTERS list into declarations, so a getter added to
// the list is declared and defined together. The key must be a string literal, as QStringLiteral
// requires.
#define NORVALE_L10N_DEFINE_GETTER(getter, key) \
  QString AppLocalizations::getter() const {    \
    return plainText(QStringLiteral(key));      \
  }
NORVALE_L10N_GETTERS(NORVALE_L10N_DEFINE_GETTER)
#undef NORVALE_L10N_DEFINE_GETTER

QString AppLocalizations::deleteMultipTip(const QString& label) const {
  return textWithArgument(QStringLiteral("deleteMultipTip"), label);
}
QString AppLocalizations::deleteTip(const QString& label) const {
  return textWithArgument(QStringLiteral("deleteTip"), label);
}
QString AppLocalizations::details(const QString& label) const {
  return textWithArgument(QStringLiteral("details"), label);
}
QString AppLocalizations::emptyTip(const QString& label) const {
  return textWithArgument(QStringLiteral("emptyTip"), label);
}
QString AppLocalizations::existsTip(const QString& label) const {
  return textWithArgument(QStringLiteral("existsTip"), label);
}
QString AppLocalizations::nullTip(const QString& label) const {
  return textWithArgument(QStringLiteral("nullTip"), label);
}
QString AppLocalizations::numberTip(const QString& label) const {
  return textWithArgument(QStringLiteral("numberTip"), label);
}

QString AppLocalizations::oneLineTip(const QString& label) const {
  return textWithArgument(QStringLiteral("oneLineTip"), label);
}

QString AppLocalizations::portTip(const QString& label) const {
  return textWithArgument(QStringLiteral("portTip"), label);
}

QString AppLocalizations::portInUseTip(const QString& port) const {
  return textWithArgument(QStringLiteral("portInUseTip"), port);
}
QString AppLocalizations::settingsRecovered(const QString& paths) const {
  return textWithArgument(QStringLiteral("settingsRecovered"), paths);
}
QString AppLocalizations::settingsNotSaved(const QString& reason) const {
  return textWithArgument(QStringLiteral("settingsNotSaved"), reason);
}
QString AppLocalizations::storeNotCleared(const QString& reason) const {
  return textWithArgument(QStringLiteral("storeNotCleared"), reason);
}
QString AppLocalizations::filesNotClearedDenied(const QString& paths) const {
  return textWithArgument(QStringLiteral("filesNotClearedDenied"), paths);
}
QString AppLocalizations::filesNotClearedFailed(const QString& paths) const {
  return textWithArgument(QStringLiteral("filesNotClearedFailed"), paths);
}
QString AppLocalizations::lockUnavailable(const QString& reason) const {
  return textWithArgument(QStringLiteral("lockUnavailable"), reason);
}
QString AppLocalizations::cannotRun(const QString& reason) const {
  return textWithArgument(QStringLiteral("cannotRun"), reason);
}
QString AppLocalizations::proxyStartNoKernel(const QString& detail) const {
  return textWithArgument(QStringLiteral("proxyStartNoKernel"), detail);
}
QString AppLocalizations::proxyStartNotApplied(const QString& detail) const {
  return textWithArgument(QStringLiteral("proxyStartNotApplied"), detail);
}
QString AppLocalizations::proxyStartNotInitialised(const QString& detail) const {
  return textWithArgument(QStringLiteral("proxyStartNotInitialised"), detail);
}
QString AppLocalizations::proxyStateNoKernel(const QString& detail) const {
  return textWithArgument(QStringLiteral("proxyStateNoKernel"), detail);
}
// `words` may bring its own closing mark into the sentence, so ended() adds one only where it is
// missing. The same holds for the other getters below that use it.
QString AppLocalizations::setupNotAppliedPutBack(const QString& words) const {
  return message_text::ended(textWithArgument(QStringLiteral("setupNotAppliedPutBack"), words));
}
QString AppLocalizations::setupNotAppliedKept(const QString& words) const {
  return message_text::ended(textWithArgument(QStringLiteral("setupNotAppliedKept"), words));
}
QString AppLocalizations::setupNotAppliedYet(const QString& words) const {
  return message_text::ended(textWithArgument(QStringLiteral("setupNotAppliedYet"), words));
}
QString AppLocalizations::liveSettingPutBack(const QString& words) const {
  return message_text::ended(textWithArgument(QStringLiteral("liveSettingPutBack"), words));
}
QString AppLocalizations::liveSettingKept(const QString& words) const {
  return message_text::ended(textWithArgument(QStringLiteral("liveSettingKept"), words));
}
QString AppLocalizations::profileImportRefused(const QString& words) const {
  return message_text::ended(textWithArgument(QStringLiteral("profileImportRefused"), words));
}
QString AppLocalizations::profilePreviewNotMade(const QString& words) const {
  return message_text::ended(textWithArgument(QStringLiteral("profilePreviewNotMade"), words));
}
QString AppLocalizations::urlTip(const QString& label) const {
  return textWithArgument(QStringLiteral("urlTip"), label);
}
QString AppLocalizations::linkProfileQuestion(const QString& url) const {
  // An address of any length from the link: its readable opening.
  return textWithArgument(QStringLiteral("linkProfileQuestion"), outside_text::cut(url));
}

QString AppLocalizations::daysAgo(qint64 count) const {
  return textWithCount(QStringLiteral("daysAgo"), count);
}
QString AppLocalizations::hoursAgo(qint64 count) const {
  return textWithCount(QStringLiteral("hoursAgo"), count);
}
QString AppLocalizations::minutesAgo(qint64 count) const {
  return textWithCount(QStringLiteral("minutesAgo"), count);
}
QString AppLocalizations::monthsAgo(qint64 count) const {
  return textWithCount(QStringLiteral("monthsAgo"), count);
}
QString AppLocalizations::yearsAgo(qint64 count) const {
  return textWithCount(QStringLiteral("yearsAgo"), count);
}

namespace count_texts {

QString wholeNumberTip(const QString& label) { return textWithArgument(QStringLiteral("wholeNumberTip"), label); }

QString entriesCount(qint64 count) { return textWithCount(QStringLiteral("entriesCount"), count); }

// Without a count no plural form can be chosen, so the `other` form is given as stored. Because
// `forms` is read directly, the entry must be of the Plural kind, a stricter test than in
// textWithCount.
QString secondsUnit(std::optional<qint64> count) {
  const QString key = QStringLiteral("secondsUnit");
  if (count) return textWithCount(key, *count);
  const Message* message = currentMessage(key);
  if (!message || message->kind != Message::Kind::Plural) message = englishMessage(key);
  return message ? message->forms.other : key;
}

}  // namespace count_texts

namespace file_texts {

// The file name is cut like the address in linkProfileQuestion, while importFailed passes its
// reason on whole.
QString importFileNotText(const QString& file) {
  return textWithArgument(QStringLiteral("importFileNotText"), outside_text::cut(file));
}

QString importFailed(const QString& reason) { return textWithArgument(QStringLiteral("importFailed"), reason); }

}  // namespace file_texts

namespace message_text {

QString sentence(const QString& key, const QStringList& arguments) { return textWithArguments(key, arguments); }

QString count(const QString& key, qint64 value) { return textWithCount(key, value); }

// Makes a clause stand as a sentence of its own. The first letter is raised only when the first
// word consists of letters alone: "timeout while reading" becomes "Timeout while reading", but
// "config.yaml is missing" keeps its small letter, as the dot marks a name. Either way ended()
// closes the result; an empty clause stays empty.
QString alone(const QString& clause) {
  if (clause.isEmpty() || !clause.front().isLower()) return ended(clause);
  // Without a space the result is -1, and the whole clause counts as the first word.
  const qsizetype end = clause.indexOf(QLatin1Char(' '));
  for (const QChar c : QStringView(clause).left(end < 0 ? clause.size() : end))
    if (!c.isLetter()) return ended(clause);
  QString text = clause;
  text[0] = text.front().toUpper();
  return ended(text);
}

// A sentence that already ends in one of these marks is returned unchanged. A language's
// sentenceEnd should be among them, or a second call would add it again.
QString ended(const QString& sentence) {
  static const QString closing = QStringLiteral(".!?\u2026\u3002\uff01\uff1f");
  if (sentence.isEmpty() || closing.contains(sentence.back())) return sentence;
  return sentence + AppLocalizations::messageForKey(QStringLiteral("sentenceEnd"));
}

// Prepares a sentence for use inside another one: "Connection refused." becomes "connection
// refused". Text ending in ".." or more keeps its dots, as do question and exclamation marks.
QString clause(const QString& sentence) {
  QString text = sentence;
  // One closing full stop, not an ellipsis.
  if (text.endsWith(QChar(0x3002)) || (text.endsWith(QLatin1Char('.')) && !text.endsWith(QStringLiteral(".."))))
    text.chop(1);
  // Tested after the chop, since a text of a single full stop is empty by now and front() needs a
  // character.
  if (text.isEmpty() || !text.front().isUpper()) return text;
  const qsizetype end = text.indexOf(QLatin1Char(' '));
  const QStringView word = QStringView(text).left(end < 0 ? text.size() : end);
  // A capital or a non-letter later in the first word suggests a name or abbreviation, whose
  // capital must stay: "DNS failed." gives "DNS failed".
  for (const QChar c : word.mid(1))
    if (!c.isLetter() || !c.isLower()) return text;
  text[0] = text.front().toLower();
  return text;
}

}  // namespace message_text

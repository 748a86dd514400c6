/*
 * Runs the client's reason texts in each window language and checks that they are translated,
 * quote what they were given, and read well alone, inside another sentence, cut short or wrapped.
 * The words come from the language AppLocalizations::load set last, so most cases hold a function
 * and not a finished text: a test loads a language, then calls the function. The loaded language
 * is shared by all tests and stays in force until the next load. The languages and the search for
 * leftover English words come from language_sight.
 */
#include "l10n/reason_texts.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QTextLayout>
#include <functional>

#include "base/outside_text.h"
#include "l10n/app_localizations.h"
#include "l10n/file_texts.h"
#include "l10n/message_lookup.h"
#include "l10n/message_text.h"
#include "language_sight.h"

namespace {

using language_sight::englishWords;

// Several arguments go in by their numbers, each once and as it is.
TEST(MessageArguments, EachPlaceTakesItsArgumentAsItIs) {
  // The argument for {0} itself contains "{1}", which must come out untouched: "a{1}", not "ab".
  // {0} is filled at both its places, {2} has no argument and {x} is no number, so these two stay
  // as written.
  const Message message{Message::Kind::Argument, QStringLiteral("{1} before {0}, {0} again, {2} and {x}"), {}};
  EXPECT_EQ(message.format(QStringList{QStringLiteral("a{1}"), QStringLiteral("b")}),
            QStringLiteral("b before a{1}, a{1} again, {2} and {x}"));
  // The kind decides, not the text: a Plain message gives back its "{0}" even when an argument is
  // passed.
  const Message plain{Message::Kind::Plain, QStringLiteral("no {0} here"), {}};
  EXPECT_EQ(plain.format(QStringList{QStringLiteral("x")}), QStringLiteral("no {0} here"));
}

// Every table holds each English text's places, each once: no argument is lost
// or doubled in another language.
TEST(MessageArguments, EveryTableKeepsTheEnglishPlaces) {
  const MessageLookup* english = MessageLookup::findExact(u"en");
  static const QRegularExpression place(QStringLiteral("\\{[0-9]+\\}"));
  // Sorted, because another language may put {1} before {0}. A list and not a set, so a place
  // written twice differs from one written once.
  const auto places = [](const QString& text) {
    QStringList found;
    for (auto it = place.globalMatch(text); it.hasNext();) found << it.next().captured();
    found.sort();
    return found;
  };
  for (const QString& locale : MessageLookup::availableLocales()) {
    const MessageLookup* table = MessageLookup::findExact(locale);
    for (const QString& key : english->keys()) {
      const Message& en = *english->message(key);
      // An English Argument entry has to be an Argument in the other tables too: a Plural one
      // keeps its words in its forms, and its empty text would show no places.
      if (en.kind != Message::Kind::Argument) continue;
      EXPECT_EQ(places(table->message(key)->text), places(en.text)) << (locale + "." + key).toStdString();
    }
  }
}

// One reason with fixed arguments. The text is a function so that the same case can be asked again
// after each change of language.
struct ReasonCase {
  const char* name;
  std::function<QString()> text;
  // What the text quotes as it was given.
  QStringList quoted;
};

// Both constants hold English words, such as "example" and "Downloads". A case that uses one must
// list it in its quoted texts, or the search for English words would report it.
const QString kUrl = QStringLiteral("http://example.test/profile.yaml");
const QString kPath = QStringLiteral("/home/user/Downloads/profile.yaml");

// The list is kept by hand: a new reason is checked only once it has a line here. Where one reason
// contains another, both are made inside the same lambda, so both are read in the language loaded
// at the call.
std::vector<ReasonCase> reasonCases() {
  using namespace reason_texts;
  // Sizes are in bytes: 64LL << 20 is 67108864, or 64 MiB. Some quoted words, such as "main" and
  // "fetch", are not arguments but names from the script that stay in Latin letters in each
  // language.
  return {
      {"size in MiB", [] { return sizeLimit(64LL << 20); }, {}},
      {"size in bytes", [] { return sizeLimit(3); }, {}},
      {"not http", [] { return downloadNotHttp(); }, {}},
      {"given up", [] { return downloadGivenUp(kUrl); }, {kUrl}},
      {"too large", [] { return downloadTooLarge(kUrl, 64LL << 20); }, {kUrl}},
      {"timed out", [] { return downloadTimedOut(kUrl); }, {kUrl}},
      {"damaged", [] { return downloadDamaged(kUrl); }, {kUrl}},
      {"packed unasked", [] { return downloadPackedUnasked(kUrl); }, {kUrl}},
      {"script engine", [] { return scriptEngineDown(); }, {}},
      {"script line", [] { return scriptThrewAtLine(QStringLiteral("Error: boom"), 3); }, {"Error: boom"}},
      {"script result", [] { return scriptNotObject(scriptReturnedObject()); }, {"main"}},
      {"script fetch", [] { return scriptFetchFailed(downloadFailed(kUrl, connectionRefused())); }, {"fetch", kUrl}},
      {"script fetch timed out", [] { return scriptFetchTimedOut(); }, {"fetch"}},
      {"script fetch no answer", [] { return scriptFetchNoAnswer(); }, {"fetch"}},
      {"script stopped", [] { return scriptStopped(); }, {}},
      {"script out of memory", [] { return scriptEngineOutOfMemory(); }, {}},
      {"script failed", [] { return scriptFailed(); }, {}},
      {"script other value", [] { return scriptNotObject(scriptReturnedOther()); }, {"main"}},
      {"broke off after", [] { return downloadBrokeOffAfter(kUrl, 17, 1000, connectionClosed()); }, {kUrl}},
      {"broke off", [] { return downloadBrokeOff(kUrl, connectionClosed()); }, {kUrl}},
      {"refused", [] { return downloadFailed(kUrl, connectionRefused()); }, {kUrl}},
      {"host not found", [] { return downloadFailed(kUrl, hostNotFound()); }, {kUrl}},
      {"secure connection", [] { return downloadFailed(kUrl, secureConnectionFailed()); }, {kUrl}},
      {"proxy", [] { return downloadFailed(kUrl, proxyFailed()); }, {kUrl}},
      {"offline", [] { return downloadFailed(kUrl, networkUnavailable()); }, {kUrl}},
      {"network error", [] { return downloadFailed(kUrl, networkError(99)); }, {kUrl}},
      {"status", [] { return serverAnswered(QStringLiteral("404 Not Found"), kUrl); }, {kUrl, "404 Not Found"}},
      {"file too large", [] { return fileTooLarge(kPath, 64LL << 20); }, {kPath}},
      {"file missing", [] { return fileMissing(kPath); }, {kPath}},
      {"file not allowed", [] { return fileNotAllowed(kPath); }, {kPath}},
      {"file not read", [] { return fileNotRead(kPath, QStringLiteral("Input/output error")); },
       {kPath, "Input/output error"}},
      {"disk full", [] { return fileNotWritten(kPath, noSpaceLeft()); }, {kPath}},
      {"write denied", [] { return fileNotWritten(kPath, writeDenied()); }, {kPath}},
      {"write stopped", [] { return fileNotWritten(kPath, writeNotCompleted()); }, {kPath}},
      {"folder", [] { return folderNotCreated(kPath); }, {kPath}},
      {"QR reader", [] { return qrReaderMissing(); }, {}},
      {"configuration not checked", [] { return configNotChecked(noSpaceLeft()); }, {}},
      {"profile not checked", [] { return profileNotChecked(QStringLiteral("Office"), noSpaceLeft()); }, {"Office"}},
      {"profile not saved", [] { return profileNotSaved(QStringLiteral("Office"), writeDenied()); }, {"Office"}},
      {"check file", [] { return checkFileNotRemoved(kPath); }, {kPath}},
      {"profile file", [] { return profileFileNotCreated(kPath, folderNotCreated(kPath)); }, {kPath}},
      {"geo data", [] { return geoDataNotCopied(kPath, geoAssetMissing(QStringLiteral("GeoIP.dat"))); },
       {kPath, "GeoIP.dat"}},
      {"socket in use", [] { return kernelSocketNotBound(addressInUse()); }, {}},
      {"socket not allowed", [] { return kernelSocketNotBound(notAllowedBySystem()); }, {}},
      {"socket without reason", [] { return kernelSocketNotBound(noReasonGiven()); }, {}},
      {"socket error", [] { return kernelSocketNotBound(socketError(7)); }, {}},
      {"no answer", [] { return kernelNoAnswer(QStringLiteral("validateConfig")); }, {"validateConfig"}},
      {"no kernel", [] { return kernelNotRunning(QStringLiteral("asyncTestDelay")); }, {"asyncTestDelay"}},
      {"not connected", [] { return kernelDidNotConnect(QStringLiteral("10")); }, {}},
      {"crashed", [] { return kernelCrashedEarly(); }, {}},
      {"exited", [] { return kernelExitedEarly(3); }, {}},
      {"not started", [] { return kernelNotStarted(kPath, programMissing()); }, {kPath}},
      {"cancelled", [] { return kernelStartCancelled(); }, {}},
      {"outside home", [] { return notInsideHome(kPath); }, {kPath}},
      {"not a map", [] { return configNotMap(); }, {}},
      {"no secret", [] { return controlApiWithoutSecret(); }, {}},
      {"not a list", [] { return configNeedsList(QStringLiteral("dns.nameserver")); }, {"dns.nameserver"}},
      {"provider folder", [] { return providerOutsideFolder(kPath); }, {kPath}},
      {"provider text", [] { return providerNotText(); }, {}},
  };
}

// Every reason the client gives is read from the tables: in Japanese, Russian
// and Chinese it holds no English word beyond what it quotes, and it quotes
// every argument it was given.
TEST(ReasonTexts, EveryReasonIsInTheWindowsLanguage) {
  for (const auto& c : reasonCases()) {
    SCOPED_TRACE(c.name);
    // English has to be loaded again for each case, since the loop below leaves the last language
    // in force.
    AppLocalizations::load(language_sight::languages().front().locale);
    const QString english = c.text();
    EXPECT_FALSE(english.isEmpty());
    // A text that starts with "reason_" is a message key shown in place of its words.
    EXPECT_FALSE(english.startsWith(QStringLiteral("reason_"))) << "no table holds it: " << english.toStdString();
    for (const auto& language : language_sight::otherLanguages()) {
      SCOPED_TRACE(language.name);
      AppLocalizations::load(language.locale);
      const QString text = c.text();
      // A unit every language writes so ("64 MiB") may stay as it is.
      if (!englishWords(english, c.quoted).isEmpty()) {
        EXPECT_NE(text, english) << text.toStdString();
      }
      EXPECT_EQ(englishWords(text, c.quoted), QStringList()) << text.toStdString();
      // The word search takes the quoted parts out first, so it would not notice a lost argument;
      // this check does.
      for (const QString& part : c.quoted) EXPECT_TRUE(text.contains(part)) << text.toStdString();
    }
  }
}

// A reason shown by itself reads as a sentence: it opens with a capital and
// ends with the language's full stop, never two; what it quotes first (an
// address, a path, a file name, a figure) is never changed.
TEST(ReasonTexts, AReasonShownAloneReadsAsASentence) {
  // The language matters because the full stop does: "." in English and Russian, "。" in Chinese
  // and Japanese. A text that already ends with its stop gets no second one, and an empty text
  // stays empty.
  const struct {
    const char* language;
    const char* clause;
    const char* shown;
  } cases[] = {
      {"en", "the server refused the connection", "The server refused the connection."},
      {"ru", "не удалось применить профиль (x)", "Не удалось применить профиль (x)."},
      {"en", "http://example.test/p.yaml is not inside the folder",
       "http://example.test/p.yaml is not inside the folder."},
      {"en", "/home/user/p.yaml could not be read", "/home/user/p.yaml could not be read."},
      {"en", "profile.yaml could not be read", "profile.yaml could not be read."},
      {"en", "0.3 s passed", "0.3 s passed."},
      {"zh_CN", "服务器拒绝了连接", "服务器拒绝了连接。"},
      {"ja", "カーネルが応答しませんでした", "カーネルが応答しませんでした。"},
      {"en", "Already a sentence.", "Already a sentence."},
      {"ja", "スクリプトは停止されました。", "スクリプトは停止されました。"},
      {"en", "", ""},
  };
  for (const auto& c : cases) {
    // Finds the locale by its name. A name that languages() does not hold would load nothing and
    // leave the previous case's language in force.
    for (const auto& language : language_sight::languages())
      if (QLatin1String(language.name) == QLatin1String(c.language)) AppLocalizations::load(language.locale);
    EXPECT_EQ(message_text::alone(QString::fromUtf8(c.clause)), QString::fromUtf8(c.shown)) << c.clause;
  }
  // The loaded language outlives the test, so English is put back whatever language the last case
  // used.
  AppLocalizations::load(language_sight::languages().front().locale);
}

// A reason the client wrote as a sentence reads as a clause inside another:
// its first plain word lower-case and no full stop of its own; a name it opens
// with stays as it is.
TEST(ReasonTexts, ASentenceSetInAnotherReadsAsAClause) {
  // The capital and the stop are treated apart: "DNS did not answer." keeps its capitals but loses
  // its stop. "A" is lowered although it is a single capital letter, while "TypeError" stays.
  // "Wait..." comes back whole, as its dots are not a full stop.
  const struct {
    const char* sentence;
    const char* clause;
  } cases[] = {
      {"The script ran longer than its time limit of 30 s and was stopped.",
       "the script ran longer than its time limit of 30 s and was stopped"},
      {"Скрипт был остановлен.", "скрипт был остановлен"},
      {"スクリプトは制限時間を超えたため停止されました。", "スクリプトは制限時間を超えたため停止されました"},
      {"TypeError: no nodes (line 2)", "TypeError: no nodes (line 2)"},
      {"DNS did not answer.", "DNS did not answer"},
      {"A value of another kind.", "a value of another kind"},
      {"the kernel did not answer", "the kernel did not answer"},
      {"Wait...", "Wait..."},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(message_text::clause(QString::fromUtf8(c.sentence)), QString::fromUtf8(c.clause)) << c.sentence;
}

// What a peer or the system gave, of any length (10^3, 10^5 and 10^7
// characters), quoted in a reason or a question: cut to a readable length
// with "…", the sentence around it whole (its own words before and after).
// Fault: a reason that quotes an error page or what a script threw whole,
// which no notice can show.
TEST(ReasonTexts, AnOutsideTextOfAnyLengthIsQuotedCut) {
  using namespace reason_texts;
  const struct {
    const char* what;
    std::function<QString(const QString& words)> told;
    // The sentence's own words after the quoted ones ("" when it ends with them).
    QString after;
  } cases[] = {
      {"what a script threw", [](const QString& w) { return scriptThrewAtLine(w, 3); }, QStringLiteral(" at line 3")},
      {"a server's status line", [](const QString& w) { return serverAnswered(w, QStringLiteral("https://a.test/s")); },
       QString()},
      {"an address", [](const QString& w) { return downloadTimedOut(w); }, QString()},
      {"a file and the system's words", [](const QString& w) { return fileNotRead(w, w); }, QString()},
      {"a profile's name", [](const QString& w) { return profileNotSaved(w, noSpaceLeft()); }, QString()},
      {"a picked file's name", [](const QString& w) { return file_texts::importFileNotText(w); }, QString()},
      {"a linked address", [](const QString& w) { return AppLocalizations::current().linkProfileQuestion(w); },
       QString()},
  };
  for (const qsizetype length : {qsizetype{1000}, qsizetype{100000}, qsizetype{10000000}}) {
    const QString words(length, QLatin1Char('y'));
    // The expected quotation: exactly kReadableLength characters, then the ellipsis U+2026.
    const QString quoted = QString(outside_text::kReadableLength, QLatin1Char('y')) + QChar(0x2026);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(length) + " characters");
      const QString told = c.told(words);
      EXPECT_TRUE(told.contains(quoted)) << told.left(300).toStdString();
      // The check above would also pass for a longer cut, since a longer run of "y" contains the
      // expected one. One character over the limit must therefore not occur.
      EXPECT_FALSE(told.contains(QString(outside_text::kReadableLength + 1, QLatin1Char('y'))));
      // Twice the quotation, because fileNotRead is given the long text as both path and system
      // message; 200 characters are left for the sentence's own words.
      EXPECT_LT(told.size(), 2 * quoted.size() + 200);
      // "zz" is short enough to stay uncut, so splitting at it leaves just the words around the
      // quotation. This needs a filler that the sentences themselves do not contain.
      const QString withShort = c.told(QStringLiteral("zz"));
      // The sentence's own words are all there.
      for (const QString& own : withShort.split(QStringLiteral("zz"), Qt::SkipEmptyParts))
        EXPECT_TRUE(told.contains(own)) << own.toStdString();
      if (!c.after.isEmpty()) {
        EXPECT_TRUE(told.endsWith(c.after)) << told.right(40).toStdString();
      }
    }
  }
}

// Why the kernel did not start nests in the start's sentence as a clause: no
// capital of its own and no brackets inside the brackets around it.
TEST(ReasonTexts, AKernelStartReasonNestsAsAClause) {
  using namespace reason_texts;
  // Kept as functions because each is called again in every language.
  const std::vector<std::function<QString()>> reasons{
      [] { return kernelCrashedEarly(); }, [] { return kernelDidNotConnect(QStringLiteral("10")); },
      [] { return kernelExitedEarly(1); }, [] { return kernelNotStarted(kPath, programMissing()); },
      [] { return kernelStartCancelled(); }};
  // Matches an opening bracket followed by another before any closing one, in ASCII or full-width
  // form: "(a (b" matches, "(a) (b)" does not.
  static const QRegularExpression nested(QStringLiteral("[(（][^)）]*[(（]"));
  for (const auto& language : language_sight::languages()) {
    SCOPED_TRACE(language.name);
    AppLocalizations::load(language.locale);
    for (const auto& reason : reasons) {
      const QString clause = reason();
      // Chinese and Japanese characters have no case, so this bears on texts that open with Latin
      // or Cyrillic letters. front() needs a text that is not empty.
      EXPECT_FALSE(clause.front().isUpper()) << clause.toStdString();
      const QString told = AppLocalizations::current().proxyStartNoKernel(clause);
      EXPECT_FALSE(told.contains(nested)) << told.toStdString();
    }
  }
}

// A figure and its unit stay on one line however the sentence wraps.
TEST(ReasonTexts, AFigureAndItsUnitStayOnOneLine) {
  // Fonts and their metrics need a running QGuiApplication. The widths depend on the default font,
  // so they are measured below and not fixed.
  const QFont font;
  const QFontMetrics metrics(font);
  for (const auto& language : language_sight::languages()) {
    SCOPED_TRACE(language.name);
    AppLocalizations::load(language.locale);
    // Each of these texts carries a figure: 64 MiB, 30 seconds, 256 MiB and the "10" passed as
    // text.
    for (const QString& text : {reason_texts::downloadTooLarge(kUrl, 64LL << 20),
                                reason_texts::scriptTimeLimit(30), reason_texts::scriptMemoryLimit(256LL << 20),
                                reason_texts::kernelDidNotConnect(QStringLiteral("10"))}) {
      // Tries widths from four capital Ms up to the whole text in steps of two, so the line break
      // falls at many different places. At full width the text needs no wrapping, so the loop
      // stops short of it.
      for (int width = metrics.horizontalAdvance(QStringLiteral("MMMM")); width < metrics.horizontalAdvance(text);
           width += 2) {
        QTextLayout layout(text, font);
        QTextOption option;
        // Breaks between words where it can, and inside a word only when the word is wider than
        // the line.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList lines;
        // createLine gives an invalid line once the text is used up. The width must be set before
        // the start and length are read, because it decides how much text the line takes and where
        // the next one begins.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
          line.setLineWidth(width);
          // Trimmed so that a space left at the break does not hide a digit at the end of the
          // line.
          lines << text.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
          // True for "64" | "MiB". A next line that opens with a digit is a number split in
          // itself, and one that opens with punctuation has no unit there, so neither counts.
          const bool figureAlone = !lines[i].isEmpty() && lines[i].back().isDigit() && !lines[i + 1].isEmpty() &&
                                   !lines[i + 1].front().isDigit() && !lines[i + 1].front().isPunct();
          EXPECT_FALSE(figureAlone) << width << ": \"" << lines[i].toStdString() << "\" | \""
                                    << lines[i + 1].toStdString() << "\"";
        }
      }
    }
  }
}

// A size is written in the unit and the plural form of the language.
TEST(ReasonTexts, SizesTakeTheLanguagesUnitAndForm) {
  const struct {
    const char* language;
    qint64 bytes;
    const char* says;
  } cases[] = {
      {"en", 64LL << 20, "64\u00a0MiB"},  {"en", 256 << 10, "256\u00a0KiB"}, {"en", 1, "1\u00a0byte"},
      {"en", 3, "3\u00a0bytes"},         {"ru", 64LL << 20, "64\u00a0МиБ"},  {"ru", 3, "3\u00a0байта"},
      {"ru", 5, "5\u00a0байт"},          {"ja", 3, "3\u00a0バイト"},         {"zh_CN", 64LL << 20, "64\u00a0MiB"},
      {"zh_CN", 3, "3\u00a0字节"},
  };
  for (const auto& c : cases) {
    // The language must be loaded before sizeLimit is called, as both the unit and the plural form
    // are chosen at that call.
    for (const auto& language : language_sight::languages())
      if (QString::fromLatin1(language.name) == QLatin1String(c.language)) AppLocalizations::load(language.locale);
    EXPECT_EQ(reason_texts::sizeLimit(c.bytes), QString::fromUtf8(c.says)) << c.language << " " << c.bytes;
  }
}

}  // namespace

// The editor page with a long profile: opening it and typing one character,
// each against a plain QScintilla editor with the same text and colouring,
// measured in the same iterations. Figures are ratios.

#include <QEventLoop>
#include <QTest>
#include <chrono>
#include <memory>

// QScintilla's headers use Qt's plain keywords, which the client turns off.
#define slots Q_SLOTS
#define signals Q_SIGNALS
#include <Qsci/qscilexeryaml.h>
#include <Qsci/qsciscintilla.h>
#undef slots
#undef signals

#include "bench_app.h"
#include "l10n/app_localizations.h"
#include "pages/editor/editor_page.h"
#include "widgets/theme/code_palette.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A profile of about `megabytes` MB: many proxies, each a few lines.
QString longProfile(int megabytes) {
  QString text = QStringLiteral("mixed-port: 7890\nproxies:\n");
  const qsizetype target = qsizetype{megabytes} * 1024 * 1024;
  for (int i = 0; text.size() < target; ++i) {
    text += QStringLiteral("  - name: \"proxy %1\"\n    type: ss\n    server: host%1.example.com\n"
                           "    port: %2\n    cipher: aes-128-gcm\n    password: \"secret-%1\"\n")
                .arg(i)
                .arg(1000 + i % 60000);
  }
  return text;
}

struct PlainEditor {
  std::unique_ptr<QsciScintilla> editor;
  void open(const QString& text) {
    editor = std::make_unique<QsciScintilla>();
    editor->setUtf8(true);
    editor->setMarginLineNumbers(0, true);
    editor->setFolding(QsciScintilla::BoxedTreeFoldStyle, 2);
    editor->setLexer(new QsciLexerYAML(editor.get()));
    editor->setText(text);
    editor->resize(900, 640);
    editor->show();
    QCoreApplication::processEvents();
    editor->grab();
  }
  QWidget* typingTarget() const { return editor.get(); }
};

struct PageEditor {
  std::unique_ptr<EditorPage> page;
  void open(const QString& text) {
    page = std::make_unique<EditorPage>(EditorPage::Options{
        .title = QStringLiteral("profile"),
        .content = text,
        .languages = {Language::yaml},
        .onSave = [](QWidget*, const QString&, const QString&) {},
    });
    page->resize(900, 640);
    page->show();
    // The text is laid out away from the window and shown when it is ready.
    while (!page->opened().isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    page->grab();
  }
  QWidget* typingTarget() const { return page->editor() ? page->editor()->widget() : page.get(); }
};

void ensurePageApplication() {
  bench::ensureApplication();
  AppLocalizations::load(AppLocale{QStringLiteral("en")});
}

void typeOne(QWidget* target) {
  QTest::keyClick(target, Qt::Key_A);
  QCoreApplication::processEvents();
}

// Opening: building, showing and painting the editor with the text (from the
// page's start until its text is shown and painted).
void BM_EditorOpenLongProfile(benchmark::State& state) {
  ensurePageApplication();
  const QString text = longProfile(static_cast<int>(state.range(0)));
  double subject = 0;
  double baseline = 0;
  for (auto _ : state) {
    {
      const auto start = Clock::now();
      PlainEditor plain;
      plain.open(text);
      baseline += since(start);
    }
    const auto start = Clock::now();
    {
      PageEditor page;
      page.open(text);
    }
    const double took = since(start);
    subject += took;
    state.SetIterationTime(took);
  }
  state.counters["vsQsciScintilla"] = subject / baseline;
}

// One keystroke in the open editor.
void BM_EditorKeystrokeLongProfile(benchmark::State& state) {
  ensurePageApplication();
  const QString text = longProfile(static_cast<int>(state.range(0)));
  PlainEditor plain;
  plain.open(text);
  PageEditor page;
  page.open(text);
  typeOne(plain.typingTarget());
  typeOne(page.typingTarget());
  double subject = 0;
  double baseline = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    typeOne(plain.typingTarget());
    baseline += since(start);
    start = Clock::now();
    typeOne(page.typingTarget());
    const double took = since(start);
    subject += took;
    state.SetIterationTime(took);
  }
  state.counters["vsQsciScintilla"] = subject / baseline;
}

}  // namespace

BENCHMARK(BM_EditorOpenLongProfile)->Arg(8)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorKeystrokeLongProfile)->Arg(8)->Arg(50)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

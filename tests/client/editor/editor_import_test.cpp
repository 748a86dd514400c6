// "Import from URL" in the editor: a text answer replaces the text; an answer
// that is not text, one past the download limit, an error status or a host that
// cannot be reached leaves the text as it was and the page says why. "Import
// from file" says why as well, for a file past the limit, a binary file or a
// file that is gone.

#include <QFile>
#include <QLabel>
#include <QTcpServer>
#include <QTemporaryDir>

#include "editor/editor_fixture.h"
#include "common/detached.h"
#include "common/download_size.h"
#include "common/picker.h"
#include "common/request.h"
#include "fake_http_server.h"
#include "l10n/app_localizations.h"
#include "language_sight.h"
#include "pages/editor/editor_page.h"
#include "widget_parts/fixture.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/input/input_dialogs.h"
#include "widgets/popup/common_popup.h"

namespace {

// The open dialog answers with one path.
class PickedPath final : public PickerDialogs {
 public:
  explicit PickedPath(QString path) : path_(std::move(path)) {}
  std::optional<QString> openFile(const QString&) override { return path_; }
  std::optional<QString> saveFile(const QString&, const QString&) override { return std::nullopt; }
  std::optional<QImage> pickImage(const QString&) override { return std::nullopt; }

 private:
  QString path_;
};

class EditorImportTest : public EditorPartsTest {
 protected:
  void TearDown() override {
    request().setLimits(savedLimits_);
    picker().setDialogs(nullptr);
    EditorPartsTest::TearDown();
  }

  EditorPage* open() {
    return EditorPartsTest::open({.title = QStringLiteral("t"),
                                  .content = QStringLiteral("a: 1\n"),
                                  .languages = {Language::yaml},
                                  .supportRemoteDownload = true,
                                  .onSave = [](QWidget*, const QString&, const QString&) {}});
  }

  // Runs "Import from URL" with `url` typed into its dialog, until the import has ended.
  void importFrom(EditorPage* page, const QUrl& url) {
    auto done = std::make_shared<bool>(false);
    runDetached(
        [](QPointer<EditorPage> page, std::shared_ptr<bool> done) -> QCoro::Task<> {
          auto running = page->importFromUrl();
          co_await std::move(running);
          *done = true;
        }(page, done),
        QStringLiteral("import"));
    settle();
    auto* dialog = top<InputDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->field()->setText(url.toString());
    dialog->submit();
    // The import ends, or stops at its message.
    ASSERT_TRUE(QTest::qWaitFor(
        [this, done] {
          settle(50);
          return *done || top<CommonDialog>() != nullptr;
        },
        20000));
    settle();
  }

  // Runs "Import from file" with `path` picked, until the import has ended.
  void importFile(EditorPage* page, const QString& path) {
    picker().setDialogs(std::make_unique<PickedPath>(path));
    auto done = std::make_shared<bool>(false);
    runDetached(
        [](QPointer<EditorPage> page, std::shared_ptr<bool> done) -> QCoro::Task<> {
          auto running = page->importFromFile();
          co_await std::move(running);
          *done = true;
        }(page, done),
        QStringLiteral("import"));
    // The import ends, or stops at its message.
    ASSERT_TRUE(QTest::qWaitFor(
        [this, done] {
          settle(50);
          return *done || top<CommonDialog>() != nullptr;
        },
        20000));
    settle();
  }

  // The message of the dialog on top, as it is shown.
  QString toldMessage() const {
    auto* dialog = top<CommonDialog>();
    if (!dialog || !dialog->content()) return {};
    if (auto* label = qobject_cast<QLabel*>(dialog->content())) return label->text();
    auto* label = dialog->content()->findChild<QLabel*>();
    return label ? label->text() : QString();
  }

  // Every text shown in the top route.
  QString shownText() const {
    QString all;
    Route* route = navigator->topRoute();
    if (!route || !route->frame()) return all;
    for (auto* label : route->frame()->findChildren<QLabel*>()) all += label->text() + QLatin1Char('\n');
    return all;
  }

  Request::Limits savedLimits_ = request().limits();
};

TEST_F(EditorImportTest, ATextAnswerReplacesTheTextAsOneUndoStep) {
  fake::HttpServer host([](const fake::Request&) { return fake::text("b: 2\n# 注释\n"); });
  EditorPage* page = open();
  if (!page->editor()) return;
  importFrom(page, host.url(QStringLiteral("/p.yaml")));
  EXPECT_EQ(page->text(), QStringLiteral("b: 2\n# 注释\n"));
  page->editor()->undo();
  EXPECT_EQ(page->text(), QStringLiteral("a: 1\n"));
}

TEST_F(EditorImportTest, AnAnswerThatIsNotTextIsRefusedAndTheTextStays) {
  struct Case {
    const char* name;
    QByteArray body;
  };
  const std::vector<Case> cases = {
      {"NUL characters", QByteArray("proxies:\0\0\x01\x02", 12)},
      {"not UTF-8", QByteArray("\x89PNG\r\n\x1a\n\xff\xfe\xfd", 11)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::HttpServer host([body = c.body](const fake::Request&) { return fake::Response{200, {}, body}; });
    EditorPage* page = open();
    if (!page->editor()) return;
    importFrom(page, host.url(QStringLiteral("/image")));
    EXPECT_EQ(page->text(), QStringLiteral("a: 1\n")) << "the editor keeps its text";
    EXPECT_FALSE(page->editor()->canUndo());
    EXPECT_TRUE(shownText().contains(QStringLiteral("did not answer with text"))) << shownText().toStdString();
  }
}

TEST_F(EditorImportTest, AnAnswerPastTheDownloadLimitIsRefusedWithItsReason) {
  auto limits = savedLimits_;
  limits.downloadSize = 64 * 1024;
  request().setLimits(limits);
  fake::HttpServer host([](const fake::Request&) { return fake::Response{200, {}, QByteArray(64 * 1024 + 1, 'a')}; });
  EditorPage* page = open();
  if (!page->editor()) return;
  importFrom(page, host.url(QStringLiteral("/big")));
  EXPECT_EQ(page->text(), QStringLiteral("a: 1\n"));
  EXPECT_TRUE(shownText().contains(QStringLiteral("larger than 64\u00a0KiB"))) << shownText().toStdString();
}

TEST_F(EditorImportTest, ADownloadThatFailsIsToldAndTheTextStays) {
  fake::HttpServer host([](const fake::Request&) { return fake::text("no such file", 404); });
  // A port that nobody listens on: taken, then given back.
  quint16 closedPort = 0;
  {
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    closedPort = taken.serverPort();
  }
  struct Case {
    const char* name;
    QUrl url;
    // What the message says, in part.
    QString says;
  };
  const Case cases[] = {
      {"an error status", host.url(QStringLiteral("/missing.yaml")), QStringLiteral("404")},
      {"a refused connection", QUrl(QStringLiteral("http://127.0.0.1:%1/p.yaml").arg(closedPort)),
       QStringLiteral("refused")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorPage* page = open();
    if (!page->editor()) return;
    importFrom(page, c.url);
    EXPECT_EQ(page->text(), QStringLiteral("a: 1\n")) << "the editor keeps its text";
    auto* told = top<CommonDialog>();
    ASSERT_NE(told, nullptr) << "nothing was said";
    EXPECT_TRUE(told->isVisible());
    EXPECT_TRUE(shownText().contains(c.says, Qt::CaseInsensitive)) << shownText().toStdString();
  }
}

TEST_F(EditorImportTest, AFileThatCannotBeImportedIsToldAndTheTextStays) {
  QTemporaryDir dir;
  const QString large = dir.filePath(QStringLiteral("large.yaml"));
  {
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Sparse: no bytes are written.
    ASSERT_TRUE(file.resize(kDownloadSizeLimit + 1));
  }
  const QString binary = dir.filePath(QStringLiteral("picture.png"));
  {
    QFile file(binary);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\xff\xfe", 18));
  }
  struct Case {
    const char* name;
    QString path;
    // What the message says, in part.
    QString says;
  };
  const Case cases[] = {
      {"a file past the size limit", large, QStringLiteral("larger than 64\u00a0MiB")},
      {"a binary file", binary, QStringLiteral("picture.png is not text")},
      {"a file that is gone", dir.filePath(QStringLiteral("gone.yaml")), QStringLiteral("does not exist")},
      {"a folder", dir.path(), QStringLiteral("is a folder")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorPage* page = open();
    if (!page->editor()) return;
    importFile(page, c.path);
    EXPECT_EQ(page->text(), QStringLiteral("a: 1\n")) << "the editor keeps its text";
    auto* told = top<CommonDialog>();
    ASSERT_NE(told, nullptr) << "nothing was said";
    EXPECT_TRUE(told->isVisible());
    EXPECT_TRUE(shownText().contains(c.says, Qt::CaseInsensitive)) << shownText().toStdString();
  }
}

}  // namespace

namespace {

// In every window the message says why in a sentence of its language (opening
// as a sentence does, ending with its stop): what it quotes (the address, the
// file, the server's status line) is all that stays as it came.
TEST_F(EditorImportTest, WhyNothingWasImportedIsInTheWindowsLanguage) {
  fake::HttpServer host([](const fake::Request&) { return fake::text("no such file", 404); });
  quint16 closedPort = 0;
  {
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    closedPort = taken.serverPort();
  }
  QTemporaryDir dir;
  const QString gone = dir.filePath(QStringLiteral("gone.yaml"));
  const QUrl missing = host.url(QStringLiteral("/missing.yaml"));
  const QUrl refused(QStringLiteral("http://127.0.0.1:%1/p.yaml").arg(closedPort));
  const QString folder = dir.path();
  for (const auto& language : language_sight::languages()) {
    SCOPED_TRACE(language.name);
    AppLocalizations::load(language.locale);
    const struct {
      const char* name;
      std::function<void(EditorPage*)> run;
      QStringList quoted;
    } cases[] = {
        {"an error status", [&](EditorPage* page) { importFrom(page, missing); }, {missing.toString(), "404 Status"}},
        {"a refused connection", [&](EditorPage* page) { importFrom(page, refused); }, {refused.toString()}},
        {"a file that is gone", [&](EditorPage* page) { importFile(page, gone); }, {gone}},
        {"a folder", [&](EditorPage* page) { importFile(page, folder); }, {folder}},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      EditorPage* page = open();
      if (!page->editor()) return;
      c.run(page);
      ASSERT_NE(top<CommonDialog>(), nullptr) << "nothing was said";
      const QString told = toldMessage();
      for (const QString& part : c.quoted) EXPECT_TRUE(told.contains(part)) << told.toStdString();
      ASSERT_FALSE(told.isEmpty());
      EXPECT_FALSE(told.front().isLower()) << "opens as no sentence does: " << told.toStdString();
      EXPECT_TRUE(told.endsWith(QLatin1Char('.')) || told.endsWith(QChar(u'。'))) << "no full stop: " << told.toStdString();
      EXPECT_EQ(language_sight::wordsNotIn(language, told, c.quoted).join(u' ').toStdString(), "") << told.toStdString();
      if (QLatin1String(language.name) != QLatin1String("en")) {
        EXPECT_EQ(language_sight::englishWords(told, c.quoted), QStringList()) << told.toStdString();
      }
    }
  }
}

}  // namespace

namespace {

// The editor's menu at the common text scale, in every language: each entry's
// label is drawn whole (its row is as wide as it asks), "Внешняя загрузка"
// included, and the menu stays inside the window.
TEST_F(EditorImportTest, TheMenuShowsEveryEntryWhole) {
  navigator->resize(380, 600);
  for (const auto& language : language_sight::languages()) {
    SCOPED_TRACE(language.name);
    AppLocalizations::load(language.locale);
    EditorPage* page = open();
    if (!page->editor()) return;
    auto* menu = openMenu(page);
    ASSERT_NE(menu, nullptr);
    QWidget* host = menu->parentWidget();
    EXPECT_TRUE(navigator->rect().contains(QRect(host->mapTo(navigator.get(), QPoint()), host->size())));
    const QStringList labels{AppLocalizations::current().search(), AppLocalizations::current().undo(),
                             AppLocalizations::current().redo(), AppLocalizations::current().externalFetch()};
    ASSERT_EQ(menu->items()->rows().size(), 4U);
    for (std::size_t i = 0; i < 4; ++i) {
      QWidget* row = menu->items()->rows()[i];
      EXPECT_EQ(menu->items()->shownLabel(i), labels[static_cast<qsizetype>(i)]) << "a label is cut";
      EXPECT_TRUE(host->rect().contains(QRect(row->mapTo(host, QPoint()), row->size())));
    }
    // Its sub-menu: the title that names it and its own entries, whole too.
    click(menu->items()->rows().back());
    settle();
    ASSERT_TRUE(menu->items()->isSubMenuShown());
    const QString title = AppLocalizations::current().externalFetch();
    QLabel* heading = nullptr;
    for (auto* label : menu->findChildren<QLabel*>())
      if (label->text() == title) heading = label;
    ASSERT_NE(heading, nullptr);
    EXPECT_GE(heading->width(), heading->sizeHint().width()) << "the sub-menu's title is cut";
    EXPECT_TRUE(host->rect().contains(QRect(heading->mapTo(host, QPoint()), heading->size())));
    const QStringList subLabels{AppLocalizations::current().importUrl(), AppLocalizations::current().importFile()};
    PopupMenuItems* sub = menu->items()->subMenu();
    ASSERT_EQ(sub->rows().size(), 2U);
    for (std::size_t i = 0; i < 2; ++i) {
      QWidget* row = sub->rows()[i];
      EXPECT_EQ(sub->shownLabel(i), subLabels[static_cast<qsizetype>(i)]) << "a label is cut";
      EXPECT_TRUE(host->rect().contains(QRect(row->mapTo(host, QPoint()), row->size())));
    }
    QTest::mouseClick(navigator->topRoute()->frame(), Qt::LeftButton, {}, QPoint(5, 500));
    settle();
  }
}

}  // namespace

/*
 * Checks how the picker turns a chosen path or picture into bytes, a saved file or an address, and
 * how it words its failures. The fixture replaces the dialogs with scripted ones, and a test sets
 * their answers before it calls the picker. Files are real ones in temporary directories, a named
 * pipe acts as a slow file, and the QR pictures are drawn in memory. The picker is shared by the
 * process, so its dialogs are set before each test and taken out after it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#define ZX_USE_UTF8
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include "await_task.h"
#include "common/download_size.h"
#include "common/picker.h"
#include "l10n/app_localizations.h"
#include "language_sight.h"
#include "system/temp_home.h"

namespace {

// Answers the dialogs as a test says; records the directories they opened in.
struct ScriptedDialogs final : PickerDialogs {
  // An unset answer is a cancelled dialog, which is how each test starts. A set answer is given
  // again on later calls until the test changes it.
  std::optional<QString> open;
  std::optional<QString> save;
  std::optional<QImage> image;
  QStringList directories;
  QString suggested;

  std::optional<QString> openFile(const QString& directory) override {
    directories << directory;
    return open;
  }
  std::optional<QString> saveFile(const QString& directory, const QString& suggestedName) override {
    directories << directory;
    suggested = suggestedName;
    return save;
  }
  std::optional<QImage> pickImage(const QString& directory) override {
    directories << directory;
    return image;
  }
};

// Draws the text as black modules on white with a margin of 4 modules around the code. The picture
// takes its size from the matrix, not from the requested 240, so the loops stay inside both.
QImage qrImage(const std::string& text) {
  const auto matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(4).encode(text, 240, 240);
  QImage image(matrix.width(), matrix.height(), QImage::Format_RGB32);
  for (int y = 0; y < matrix.height(); ++y)
    for (int x = 0; x < matrix.width(); ++x) image.setPixel(x, y, matrix.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
  return image;
}

class PickerTest : public ::testing::Test {
 protected:
  // The picker takes ownership of the dialogs, so the plain pointer is fetched before the move. It
  // may be used only until TearDown replaces them.
  void SetUp() override {
    auto dialogs = std::make_unique<ScriptedDialogs>();
    dialogs_ = dialogs.get();
    picker().setDialogs(std::move(dialogs));
  }
  void TearDown() override { picker().setDialogs(nullptr); }

  // Gives the error's text so that a table can compare it. An unexpected success yields "no error"
  // and fails the comparison, and an exception of another type is not caught here.
  std::string failureOfQr() {
    try {
      (void)awaitTask(picker().pickerConfigQRCode());
    } catch (const PickerError& e) {
      return e.what();
    }
    return "no error";
  }

  ScriptedDialogs* dialogs_ = nullptr;
  QTemporaryDir dir_;
};

TEST_F(PickerTest, PickedFileIsReadWholeAndCancelGivesNone) {
  const auto path = dir_.filePath(QStringLiteral("profile.yaml"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The length is given because the content holds a zero byte: 17 bytes up to the line break, then
  // the zero and the x make 19. Without it the array would end after 17, and a read that stops at
  // the zero would go unnoticed.
  file.write(QByteArray("mixed-port: 7890\n\0x", 19));
  file.close();

  // No answer is set yet, so this call is the cancelled one. It still records the directory that
  // is checked at the end.
  EXPECT_FALSE(awaitTask(picker().pickerFile()).has_value());
  dialogs_->open = path;
  const auto picked = awaitTask(picker().pickerFile());
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(*picked, (PickedFile{QStringLiteral("profile.yaml"), path, QByteArray("mixed-port: 7890\n\0x", 19)}));
  EXPECT_EQ(dialogs_->directories.value(0), appPath().downloadDirPath());
}

TEST_F(PickerTest, SaveCreatesFoldersReplacesContentAndCancelWritesNothing) {
  // The dialog is cancelled here, yet it must have been offered the suggested name.
  EXPECT_FALSE(
      awaitTask(picker().saveFile(QStringLiteral("lumvik_2024-05-01.log"), "x")).has_value());
  EXPECT_EQ(dialogs_->suggested, QStringLiteral("lumvik_2024-05-01.log"));

  // Neither a nor b exists yet, so the first save has to create both.
  const auto path = dir_.filePath(QStringLiteral("a/b/lumvik.log"));
  dialogs_->save = path;
  EXPECT_EQ(awaitTask(picker().saveFile(QStringLiteral("lumvik.log"), "first, longer text")), path);
  // The second text is shorter than the first on purpose: if the old content were only overwritten
  // from the start, its tail would follow "second".
  EXPECT_EQ(awaitTask(picker().saveFile(QStringLiteral("lumvik.log"), "second")), path);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "second");
  // The saved file must be the only one in the folder, so nothing temporary may stay beside it.
  EXPECT_EQ(QDir(dir_.filePath(QStringLiteral("a/b"))).entryList(QDir::Files), QStringList{QStringLiteral("lumvik.log")});
}

TEST_F(PickerTest, QrCodeGivesItsAddressOrTheLocalisedFailure) {
  // A cancelled dialog gives no value and no error, unlike the null picture further down, which
  // counts as a picked one.
  EXPECT_FALSE(awaitTask(picker().pickerConfigQRCode()).has_value());

  dialogs_->image = qrImage("https://sub.example.com/s?token=1");
  EXPECT_EQ(awaitTask(picker().pickerConfigQRCode()), QStringLiteral("https://sub.example.com/s?token=1"));

  QImage blank(200, 200, QImage::Format_RGB32);
  // A new QImage of a given size has undefined pixels, so it must be filled to be truly blank.
  blank.fill(Qt::white);
  // Three different causes end in the same message: a code whose text is no address, a picture
  // without a code, and a null picture.
  const std::pair<const char*, QImage> failures[] = {
      {"plain text", qrImage("hello, not an address")},
      {"no code", blank},
      {"a picture that cannot be read", QImage()},
  };
  for (const auto& [name, image] : failures) {
    dialogs_->image = image;
    EXPECT_EQ(failureOfQr(), "Please upload a valid QR code") << name;
  }
}

// A picked file is read no further than a download may go: a larger file is
// refused with its reason, one at the limit is read whole.
TEST_F(PickerTest, APickedFilePastTheDownloadLimitIsRefused) {
  QTemporaryDir dir;
  const QString over = dir.filePath(QStringLiteral("huge.yaml"));
  const QString at = dir.filePath(QStringLiteral("limit.yaml"));
  // Resizing sets the length without writing the content. The two sizes lie one byte apart, so
  // they pin the comparison: the limit itself passes and one byte more does not.
  for (const auto& [path, size] : {std::pair{over, kDownloadSizeLimit + 1}, std::pair{at, kDownloadSizeLimit}}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(size));
  }
  dialogs_->open = over;
  std::string error = "no error";
  try {
    (void)awaitTask(picker().pickerFile());
  } catch (const PickerError& e) {
    error = e.what();
  }
  // The number and its unit are joined by a non-breaking space, so a message with an ordinary
  // space would not match.
  EXPECT_NE(error.find("larger than 64\u00a0MiB"), std::string::npos) << error;

  dialogs_->open = at;
  const auto picked = awaitTask(picker().pickerFile());
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(picked->bytes.size(), kDownloadSizeLimit);
}

// Why a picked file was not read, and why a file was not saved, in the
// window's language, naming the file.
TEST_F(PickerTest, WhyAFileWasNotReadOrSavedIsInTheWindowsLanguage) {
  QTemporaryDir dir;
  const QString over = dir.filePath(QStringLiteral("huge.yaml"));
  {
    QFile file(over);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(kDownloadSizeLimit + 1));
  }
  // A folder stands where the saved file goes, so its write fails.
  const QString blocked = dir.filePath(QStringLiteral("blocked.yaml"));
  ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
  const struct {
    const char* name;
    // Each act sets the dialog's answer itself, because the same dialogs serve all the cases and
    // each case runs once per language.
    std::function<void()> act;
    QString file;
    QString englishSays;
  } cases[] = {
      {"a file past the limit", [&] { dialogs_->open = over; (void)awaitTask(picker().pickerFile()); }, over,
       QStringLiteral("is larger than 64\u00a0MiB and was not read")},
      {"a file that is gone", [&] { dialogs_->open = dir.filePath(QStringLiteral("gone.yaml")); (void)awaitTask(picker().pickerFile()); },
       dir.filePath(QStringLiteral("gone.yaml")), QStringLiteral("does not exist")},
      {"a file that cannot be saved", [&] { dialogs_->save = blocked; (void)awaitTask(picker().saveFile(QStringLiteral("p.yaml"), "a: 1\n")); },
       blocked, QStringLiteral("could not be written")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& language : language_sight::languages()) {
      SCOPED_TRACE(language.name);
      // The language is loaded before the act so that it is in place when the error's text is
      // made.
      AppLocalizations::load(language.locale);
      QString error = QStringLiteral("no error");
      try {
        c.act();
      } catch (const PickerError& e) {
        error = QString::fromUtf8(e.what());
      }
      EXPECT_TRUE(error.contains(c.file)) << error.toStdString();
      // The exact wording is checked in English only. For the other languages it is enough that no
      // English words are left once the path and the system's own text are set aside.
      if (QLatin1String(language.name) == QLatin1String("en")) {
        EXPECT_TRUE(error.contains(c.englishSays)) << error.toStdString();
      } else {
        // The system's own words for the failed save (a folder in the way) are its own.
        EXPECT_EQ(language_sight::englishWords(error, {c.file, QStringLiteral("Is a directory")}), QStringList())
            << error.toStdString();
      }
    }
  }
}

// The file is read on a worker: while it is read (here a pipe whose writer
// waits), the interface thread goes on handling its events.
TEST_F(PickerTest, APickedFileIsReadOffTheInterfaceThread) {
  QTemporaryDir dir;
  const QString pipe = dir.filePath(QStringLiteral("slow.yaml"));
  // Opening a pipe waits until its other end is opened, and reading then waits for bytes, so the
  // writer decides how long the read takes.
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  // The interface thread sets this while the writer polls it, so it has to be atomic.
  std::atomic<bool> eventsRan{false};
  // The writer sends the bytes once the interface thread has handled an event
  // while the read waits; a read that blocks that thread gets them only after
  // a generous bound, and the test fails.
  std::thread writer([&pipe, &eventsRan] {
    QFile file(pipe);
    // Opening waits for the picker to open its end. Unbuffered, the bytes go into the pipe at the
    // write itself.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
    // The bound is 600 rounds of 50 ms, about 30 seconds, so a blocked read ends in a failed test
    // and not in a hang.
    for (int i = 0; i < 600 && !eventsRan; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    file.write("proxies: []\n");
  });
  dialogs_->open = pipe;
  // The task is kept and not awaited yet. The writer is still holding the bytes back, so a call
  // that returns with the task unfinished has left the read to another thread.
  auto reading = picker().pickerFile();
  EXPECT_FALSE(reading.isReady()) << "the file was read on the interface thread";
  // A timer of 0 fires only when this thread gets back to its events, so the flag shows that it
  // was not stuck in the read.
  QTimer::singleShot(0, [&eventsRan] { eventsRan = true; });
  const auto picked = awaitTask(std::move(reading));
  const bool ranWhileReading = eventsRan;
  // The join comes before the ASSERT below: a failed ASSERT returns at once, and destroying a
  // thread that is not joined ends the program.
  writer.join();
  EXPECT_TRUE(ranWhileReading) << "the interface thread waited for the file";
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(picked->bytes, QByteArray("proxies: []\n"));
}

}  // namespace

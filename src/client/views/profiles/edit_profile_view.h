#pragma once

// Edits one profile: its name, and for a subscription its URL and automatic
// update; replaces its file by editing the text (checked by the kernel) or by
// uploading another file. Nothing is stored before Save.

#include <QPointer>
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/file_info.h"
#include "models/profile.h"
#include "views/profiles/edit_profile_form.h"

class CommonSwitch;
class ListItem;
class OutlinedTextField;
class QLabel;

class EditProfileView final : public QWidget {
  Q_OBJECT
 public:
  explicit EditProfileView(Profile profile, QWidget* parent = nullptr);

  void setAutoUpdate(bool value);
  QCoro::Task<> editProfileFile();
  QCoro::Task<> uploadProfileFile();
  // The editor's save: the kernel checks the text; the editor closes with it
  // only when the kernel accepted it.
  QCoro::Task<> handleSaveEdit(QPointer<QWidget> editor, QString text);
  // The editor's leave check.
  QCoro::Task<bool> checkEditorClose(QPointer<QWidget> editor, QString text);
  // Back with a changed file: asks whether to save first. True when the page may close.
  QCoro::Task<bool> handleBack();
  QCoro::Task<> handleConfirm();

  [[nodiscard]] EditProfileForm form() const;
  [[nodiscard]] const std::optional<FileInfo>& fileInfo() const { return fileInfo_; }
  [[nodiscard]] const std::optional<QByteArray>& pendingBytes() const { return pending_; }
  [[nodiscard]] const std::optional<QString>& cachedText() const { return cachedText_; }

  [[nodiscard]] OutlinedTextField* nameField() const { return name_; }
  [[nodiscard]] OutlinedTextField* urlField() const { return url_; }
  [[nodiscard]] ListItem* autoUpdateRow() const { return autoUpdateRow_; }
  [[nodiscard]] OutlinedTextField* intervalField() const { return interval_; }
  [[nodiscard]] QWidget* fileRow() const { return fileRow_; }
  [[nodiscard]] QWidget* saveButton() const { return save_; }

 Q_SIGNALS:
  // The file information arrived (or changed after an edit or upload).
  void fileInfoChanged();

 private:
  QCoro::Task<> readFileInfo();
  // Whether the profile is still in the stored list.
  [[nodiscard]] bool profileExists() const;
  // Says that the profile was deleted meanwhile, then closes the page.
  QCoro::Task<> tellProfileGone();
  void setPending(QByteArray bytes);
  void showFileInfo();
  [[nodiscard]] bool isUrlProfile() const { return !profile_.url.isEmpty(); }
  [[nodiscard]] QString filePath() const;

  Profile profile_;
  bool autoUpdate_;
  std::optional<FileInfo> fileInfo_;
  std::optional<QString> cachedText_;
  std::optional<QByteArray> pending_;
  std::shared_ptr<bool> checked_ = std::make_shared<bool>(false);
  OutlinedTextField* name_;
  OutlinedTextField* url_ = nullptr;
  ListItem* autoUpdateRow_ = nullptr;
  OutlinedTextField* interval_ = nullptr;
  QWidget* intervalBox_ = nullptr;
  QWidget* fileRow_;
  QLabel* fileDesc_;
  QWidget* save_;
};

#pragma once

// The rows of every settings page: one configurable row whose behaviour comes
// from a delegate, the section header, the selectable rows of the list pages,
// and the builders that put rows into sections and lists.
//
//   auto rows = generateSection({
//       new ListItem({.title = ListItem::text(l10n.allowLan()),
//                     .delegate = SwitchDelegate{allowLan, [this](bool v) { setAllowLan(v); }}}),
//       new ListItem({.title = ListItem::text(l10n.port()),
//                     .delegate = InputDelegate{.title = l10n.port(), .value = port,
//                                               .onChanged = [this](auto text) { if (text) setPort(*text); }}}),
//       new ListItem({.title = ListItem::text(l10n.logLevel()),
//                     .delegate = OptionsDelegate<LogLevel>{...}.erase()}),
//   }, l10n.options(), /*isFirst=*/true);
//
// Rows keep no state of their own: when a row's value changes, the page gives
// it its new options (ListItem::setOptions), and the row shows them in place.

#include <QMargins>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <any>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/field.h"
#include "widgets/theme/theme.h"

class CommonSwitch;
class CommonRadio;
class OpenContainer;
class QHBoxLayout;
class QPainter;
class QVBoxLayout;

struct SwitchDelegate {
  bool value = false;
  std::function<void(bool)> onChanged;
};

struct InputDelegate {
  QString title;
  QString value;
  std::optional<QString> suffixText;
  // The suffix for the text typed, in place of a fixed one.
  std::function<QString(const QString& text)> suffixFor;
  // The submitted text, the reset value, or none when the dialog was dismissed.
  std::function<void(std::optional<QString>)> onChanged;
  Field::Validator validator;
  std::optional<QString> resetValue;
};

// OptionsDelegate with the options as display texts and the value as an index.
struct OptionsDelegateErased {
  QString title;
  QStringList texts;
  int current = -1;
  std::function<void(std::optional<int>)> onChanged;
};

template <class T>
struct OptionsDelegate {
  QString title;
  std::vector<T> options;
  T value;
  std::function<QString(const T&)> textBuilder;
  std::function<void(std::optional<T>)> onChanged;

  [[nodiscard]] OptionsDelegateErased erase() const {
    OptionsDelegateErased erased{.title = title};
    for (std::size_t i = 0; i < options.size(); ++i) {
      erased.texts.push_back(textBuilder(options[i]));
      if (erased.current < 0 && options[i] == value) erased.current = static_cast<int>(i);
    }
    erased.onChanged = [options = options, onChanged = onChanged](std::optional<int> index) {
      if (!onChanged) return;
      if (index && *index >= 0 && *index < static_cast<int>(options.size())) {
        onChanged(options[static_cast<std::size_t>(*index)]);
      } else {
        onChanged(std::nullopt);
      }
    };
    return erased;
  }
};

struct OpenDelegate {
  // Makes the page to open; it is given the function that closes it with a result.
  std::function<QWidget*(std::function<void(std::any)> close)> page;
  std::optional<int> maxWidth;
  bool blur = true;
  std::function<void(const std::any& result)> onChanged;
};

struct RadioDelegate {
  QVariant value;
  std::function<void()> onTap;
};

using Delegate = std::variant<std::monostate, SwitchDelegate, InputDelegate, OptionsDelegateErased, OpenDelegate,
                              RadioDelegate>;

class ListItem : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QWidget* leading = nullptr;
    QWidget* title = nullptr;
    QWidget* subtitle = nullptr;
    QWidget* trailing = nullptr;
    // Settings pages: 16 left and right.
    QMargins padding{16, 0, 16, 0};
    bool dense = false;
    std::optional<int> horizontalTitleGap;
    Delegate delegate;
    // Used only without a delegate; without one the row is not tappable.
    std::function<void()> onTap;
  };

  explicit ListItem(Options options, QWidget* parent = nullptr);
  ~ListItem() override;

  // A title or subtitle label in the row's text styles.
  [[nodiscard]] static QWidget* text(const QString& text);
  [[nodiscard]] static QWidget* subtitleText(const QString& text);

  [[nodiscard]] bool isTappable() const;
  // Runs the row's tap action (what a click on the row does).
  void tap();
  // Shows `next` in place: its texts, its leading and trailing parts, its value
  // and its actions. The row itself stays, and with it the keyboard focus, its
  // place in the page and a press under way; a label given again only takes
  // the new text. The delegate keeps its kind (a switch row stays a switch row).
  void setOptions(Options next);
  [[nodiscard]] const Delegate& delegate() const { return options_.delegate; }
  [[nodiscard]] CommonSwitch* switchControl() const { return switch_; }
  [[nodiscard]] CommonRadio* radio() const { return radio_; }
  [[nodiscard]] OpenContainer* openContainer() const { return container_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QCoro::Task<> openInput(InputDelegate delegate);
  QCoro::Task<> openOptions(OptionsDelegateErased delegate);
  QCoro::Task<> openPage(OpenDelegate delegate);
  // Lays the leading part, the texts and the trailing part out in the row
  // (the options' leading and trailing parts are those the row shows: the
  // delegate's switch or radio where it has one).
  void arrange();
  // Whether Tab reaches the row and the pointer shows that it can be pressed.
  void applyTappable();

  Options options_;
  QHBoxLayout* row_;
  QVBoxLayout* texts_;
  CommonSwitch* switch_ = nullptr;
  CommonRadio* radio_ = nullptr;
  OpenContainer* container_ = nullptr;
  class StateLayer* layer_ = nullptr;
};

// A section header: the title in the large label style, softened. Without a
// padding of its own it keeps the theme's scaled header insets.
class ListHeader final : public QWidget {
  Q_OBJECT
 public:
  explicit ListHeader(const QString& title, std::optional<QMargins> padding = {}, QWidget* parent = nullptr);
  // The header of a page's first section: the smaller top inset.
  [[nodiscard]] static ListHeader* first(const QString& title);
  [[nodiscard]] QMargins padding() const;
  [[nodiscard]] const QString& title() const { return title_; }

  // The header drawn by painted lists: its title style, its height with
  // `padding`, and the header itself in `rect`.
  [[nodiscard]] static TextStyle titleStyle();
  [[nodiscard]] static int heightFor(const QMargins& padding);
  static void paintAt(QPainter& painter, const QRectF& rect, const QString& title, const QMargins& padding);

 private:
  void applyPadding();

  QString title_;
  std::optional<QMargins> padding_;
  bool first_ = false;
};

// One entry of the script and rule lists: a filled card with a check box.
class CommonSelectedListItem final : public QWidget {
  Q_OBJECT
 public:
  CommonSelectedListItem(bool selected, QWidget* title, std::function<void()> onSelected,
                         std::function<void()> onPressed, QWidget* parent = nullptr);
  [[nodiscard]] class CommonCard* card() const { return card_; }
  [[nodiscard]] class CommonCheckBox* checkBox() const { return checkBox_; }
  // Marks the row (its card and its check box) in place.
  void setSelected(bool selected);

 private:
  class CommonCard* card_;
  class CommonCheckBox* checkBox_;
};

// One entry of a list-editing page; consecutive entries form one rounded block.
class CommonInputListItem : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    bool decorator = false;
    bool isFirst = false;
    bool isLast = false;
    QWidget* title = nullptr;
    QWidget* subtitle = nullptr;
    QWidget* trailing = nullptr;
    bool selected = false;
    std::function<void()> onPressed;
  };
  explicit CommonInputListItem(Options options, QWidget* parent = nullptr);

  // The corner radii (top-left, top-right, bottom-right, bottom-left).
  [[nodiscard]] std::array<double, 4> corners() const;
  [[nodiscard]] bool hasDivider() const { return !options_.decorator && !options_.isLast; }
  [[nodiscard]] class CommonCard* card() const { return card_; }

 private:
  Options options_;
  class CommonCard* card_;
};

// An entry of a list-editing page with its selection check box: once anything
// is selected, pressing an entry toggles its selection instead of opening it.
class CommonSelectedInputListItem final : public CommonInputListItem {
  Q_OBJECT
 public:
  struct Options {
    bool selected = false;
    bool selecting = false;
    QWidget* title = nullptr;
    QWidget* subtitle = nullptr;
    std::function<void()> onSelected;
    std::function<void()> onPressed;
    bool isFirst = false;
    bool isLast = false;
    bool decorator = false;
  };
  explicit CommonSelectedInputListItem(Options options, QWidget* parent = nullptr);

  // What pressing the entry does: none for the decorator copy, else select while selecting, else press.
  [[nodiscard]] static std::function<void()> pressAction(const Options& options);
};

// A header (when there are items and a title) and the items with dividers between.
[[nodiscard]] std::vector<QWidget*> generateSection(const std::vector<QWidget*>& items,
                                                    const std::optional<QString>& title = {}, bool isFirst = false);
// A header (when there are items) above a rounded group of filled cards.
[[nodiscard]] QWidget* generateSectionV2(const std::vector<QWidget*>& items, const QString& title);
// A vertically scrolling list of the items with 16 of space below the last.
[[nodiscard]] QWidget* generateListView(const std::vector<QWidget*>& items);

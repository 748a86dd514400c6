// Every page the window shows, in the narrowest window with the longest texts
// (Russian) at the largest text scale: its title is whole or cut at its end
// with "…" (the whole title in its tooltip), never at a letter, and nothing on
// the page reaches past the window's right edge.

#include <QCoreApplication>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

#include "l10n/app_localizations.h"
#include "providers/state_fixture.h"
#include "views/config/config_routes.h"
#include "views/dashboard/operation_pages.h"
#include "views/profiles/profiles_view.h"
#include "views/proxies/proxies_view.h"
#include "views/resources/resources_view.h"
#include "views/tools/tool_pages.h"
#include "views/tools/tools_view.h"
#include "widgets/dialog/common_scroll_view.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"
#include "widgets/navigation/page_table.h"
#include "widgets/scaffold/scaffold_title.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/theme.h"

namespace {

constexpr QSize kNarrowest{380, 700};

struct NarrowPage {
  const char* name;
  std::function<QWidget*()> build;
};

void PrintTo(const NarrowPage& page, std::ostream* out) { *out << page.name; }

// A page of the window's page table, by its label.
std::function<QWidget*()> tablePage(PageLabel label) {
  return [label]() -> QWidget* {
    for (const auto& item : Navigation::getOriginalItems()) {
      if (item.label == label) return item.builder(nullptr);
    }
    return nullptr;
  };
}

std::function<QWidget*()> routePage(const char* route) {
  return [route] { return tool_pages::route(QString::fromLatin1(route), QString::fromLatin1(route)); };
}

bool insideSidewaysStrip(QWidget* widget, QWidget* frame) {
  for (QWidget* w = widget->parentWidget(); w && w != frame; w = w->parentWidget()) {
    auto* strip = qobject_cast<CommonScrollView*>(w);
    if (strip && strip->orientation() == Qt::Horizontal) return true;
  }
  return false;
}

// The visible widgets of `frame` that reach past its right edge, by object or class name.
QStringList pastRightEdge(QWidget* frame) {
  QStringList names;
  for (auto* widget : frame->findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(frame) || widget->width() == 0) continue;
    // A floating button's shadow reaches past its button on purpose; a strip
    // that scrolls sideways holds more than it shows.
    if (widget->inherits("ShadowUnderlay") || insideSidewaysStrip(widget, frame)) continue;
    const QPoint topLeft = widget->mapTo(frame, QPoint());
    // Out of sight on purpose (a separator left out of a wrapped line, a page slid away).
    if (topLeft.x() < 0 || topLeft.y() < 0) continue;
    if (topLeft.x() + widget->width() > frame->width()) {
      names << (widget->objectName().isEmpty() ? QString::fromUtf8(widget->metaObject()->className()) : widget->objectName());
    }
  }
  return names;
}

class NarrowPages : public StateTest, public ::testing::WithParamInterface<NarrowPage> {
 protected:
  static void SetUpTestSuite() {
    registerProxiesPage();
    registerProfilesPage();
    registerConfigRoutes();
    registerOperationPages();
    tool_pages::registerPages();
  }
  void SetUp() override {
    StateTest::SetUp();
    Theme::registerFonts();
    frameClock().setManual(true);
    theme().setTextScale(metrics::kMaxTextScale);
    AppLocalizations::load(AppLocale{QStringLiteral("ru")});
  }
  void TearDown() override {
    navigator_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppLocalizations::load(AppLocale{QStringLiteral("en")});
    theme().setTextScale(1.0);
    frameClock().setManual(false);
    StateTest::TearDown();
  }

  std::unique_ptr<Navigator> navigator_;
};

// Pushed above the tools page, as the window opens them: the back arrow takes its room too.
TEST_P(NarrowPages, TheTitleIsWholeOrEndsWithAnEllipsisAndNothingPassesTheRightEdge) {
  navigator_ = std::make_unique<Navigator>();
  navigator_->resize(kNarrowest);
  navigator_->setRoot(new ToolsView());
  navigator_->show();
  QWidget* page = GetParam().build();
  ASSERT_NE(page, nullptr);
  navigator_->pushRoute(page, PageTransition::none);
  for (int i = 0; i < 24; ++i) {
    frameClock().pump(50);
    QCoreApplication::processEvents();
  }
  QWidget* frame = navigator_->topRoute()->frame();
  int titles = 0;
  for (ScaffoldTitle* title : frame->findChildren<ScaffoldTitle*>()) {
    if (!title->isVisibleTo(frame)) continue;
    ++titles;
    const QString whole = title->text();
    const QString shown = title->shownText();
    SCOPED_TRACE(whole.toStdString());
    const QRect placed(title->mapTo(frame, QPoint()), title->size());
    EXPECT_LE(placed.right(), frame->rect().right()) << "the title's label lies inside the window";
    EXPECT_LE(title->fontMetrics().horizontalAdvance(shown), title->contentsRect().width()) << "the shown text fits its label";
    if (shown != whole) {
      ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
      EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << "cut at its end: " << shown.toStdString();
      EXPECT_EQ(title->toolTip(), whole) << "the whole title is its tooltip";
    } else {
      EXPECT_TRUE(title->toolTip().isEmpty());
    }
  }
  EXPECT_GE(titles, 1) << "the page shows a title";
  EXPECT_EQ(pastRightEdge(frame).join(QStringLiteral(", ")).toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Russian, NarrowPages,
    ::testing::Values(NarrowPage{"dashboard", tablePage(PageLabel::dashboard)},
                      NarrowPage{"proxies", tablePage(PageLabel::proxies)},
                      NarrowPage{"profiles", tablePage(PageLabel::profiles)},
                      NarrowPage{"requests", tablePage(PageLabel::requests)},
                      NarrowPage{"connections", tablePage(PageLabel::connections)},
                      NarrowPage{"resources", tablePage(PageLabel::resources)},
                      NarrowPage{"logs", tablePage(PageLabel::logs)},
                      NarrowPage{"tools", tablePage(PageLabel::tools)},
                      NarrowPage{"theme", tool_pages::theme},
                      NarrowPage{"hotKeys", tool_pages::hotKeys},
                      NarrowPage{"basicConfig", tool_pages::basicConfig},
                      NarrowPage{"network", tool_pages::network},
                      NarrowPage{"dns", tool_pages::dns},
                      NarrowPage{"application", tool_pages::application},
                      NarrowPage{"addedRules", routePage("addedRules")},
                      NarrowPage{"scripts", routePage("scripts")},
                      NarrowPage{"developer", routePage("developer")}),
    [](const ::testing::TestParamInfo<NarrowPage>& info) { return std::string(info.param.name); });

// The title that the narrowest window cuts: its start and "…", and the whole title on a wide one.
TEST_F(NarrowPages, ALongTitleIsCutAtItsEndAndWholeWhereItFits) {
  for (const int width : {kNarrowest.width(), 1000}) {
    SCOPED_TRACE(width);
    navigator_ = std::make_unique<Navigator>();
    navigator_->resize(width, kNarrowest.height());
    navigator_->setRoot(new ToolsView());
    navigator_->show();
    navigator_->pushRoute(tool_pages::basicConfig(), PageTransition::none);
    for (int i = 0; i < 24; ++i) {
      frameClock().pump(50);
      QCoreApplication::processEvents();
    }
    auto* title = navigator_->topRoute()->frame()->findChild<ScaffoldTitle*>();
    ASSERT_NE(title, nullptr);
    const QString whole = AppLocalizations::current().basicConfig();
    ASSERT_EQ(title->text(), whole);
    if (width == kNarrowest.width()) {
      EXPECT_NE(title->shownText(), whole);
      EXPECT_TRUE(title->shownText().endsWith(QChar(0x2026)));
    } else {
      EXPECT_EQ(title->shownText(), whole);
    }
    navigator_.reset();
  }
}

}  // namespace

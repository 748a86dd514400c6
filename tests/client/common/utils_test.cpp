/*
 * Checks the form and uniqueness of generated ids and UUIDs. The values cannot be predicted, so
 * the tests match a pattern and collect results in a set, where a duplicate shows as a smaller
 * size.
 */
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include "base/date_time.h"
#include "common/utils.h"

namespace {

TEST(UtilsIdTest, MicrosecondsThenEightLetters) {
  // Readings before and after bracket the time embedded in the id, so no tolerance is needed.
  const auto before = DateTime::now().microsecondsSinceEpoch();
  const auto id = utils().id();
  const auto after = DateTime::now().microsecondsSinceEpoch();
  static const QRegularExpression form(QStringLiteral("\\A([0-9]{16})([a-z]{8})\\z"));
  const auto match = form.match(id);
  ASSERT_TRUE(match.hasMatch()) << id.toStdString();
  const auto micros = match.captured(1).toLongLong();
  EXPECT_GE(micros, before);
  EXPECT_LE(micros, after);
}

TEST(UtilsIdTest, IdsMadeTogetherDiffer) {
  QSet<QString> ids;
  for (int i = 0; i < 1000; ++i) ids.insert(Utils::id());
  EXPECT_EQ(ids.size(), 1000);
}

TEST(UtilsUuidTest, VersionAndVariantBits) {
  // The fixed 4 is the version digit; 8, 9, a or b are the digits whose top two bits are 10, the
  // variant.
  static const QRegularExpression form(
      QStringLiteral("\\A[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\z"));
  QSet<QString> seen;
  for (int i = 0; i < 200; ++i) {
    const auto uuid = Utils::uuidV4();
    EXPECT_TRUE(form.match(uuid).hasMatch()) << uuid.toStdString();
    seen.insert(uuid);
  }
  EXPECT_EQ(seen.size(), 200);
}

}  // namespace

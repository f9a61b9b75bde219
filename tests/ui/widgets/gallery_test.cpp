/*
 * Writes every widget state of the gallery into a temporary directory and checks the result. For
 * each name from gallery_state_names() it expects an image file that loads and a JSON file that
 * parses and holds a non-empty "items" entry.
 */
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include "src/records/json.h"
#include "tools/snapshot/gallery.h"

namespace mirevox::ui {
namespace {

TEST(Gallery, EveryWidgetStateIsDrawnWithItsAccessibleItems) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(write_gallery(dir.path().toStdString()));
    const std::vector<std::string> names = gallery_state_names();
    // The count is written as a sum of four terms, so adding or removing a gallery state means
    // changing one of them.
    EXPECT_EQ(names.size(), 16u + 7u + 8u + 3u);
    for (const std::string& name : names) {
        const QString base = dir.filePath(QString::fromStdString(name));
        EXPECT_FALSE(QImage(base + ".png").isNull()) << name;
        QFile json(base + ".json");
        ASSERT_TRUE(json.open(QIODevice::ReadOnly)) << name;
        auto doc = json::parse(json.readAll().toStdString());
        ASSERT_TRUE(doc) << name;
        EXPECT_FALSE((*doc)["items"].empty()) << name;
    }
}

}  // namespace
}  // namespace mirevox::ui

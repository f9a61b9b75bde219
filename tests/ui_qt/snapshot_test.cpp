/*
 * Checks take_snapshot from outside. Each named state set renders into a temporary directory, and
 * the test checks that it writes a PNG at width × scale pixels and a JSON accessible tree whose
 * first item has a role. The "notice" set is checked for where its notice is placed. Unknown set
 * names and negative sizes are checked to fail.
 */
#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <fstream>
#include <sstream>

#include "src/records/json.h"
#include "tools/snapshot/snapshot.h"

namespace mirevox::ui {
namespace {

// Reads a whole file into a string.
std::string read(const QString& path) {
    std::ifstream in(path.toStdString());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Snapshot, EveryStateSetRendersAPngAndTheAccessibleTree) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const std::string& name : snapshot_state_names()) {
        SnapshotOptions o;
        o.state = name;
        o.width = 1000;
        o.height = 700;
        // At scale 2, a 1000 x 700 state renders to a 2000 x 1400 image.
        o.scale = 2;
        o.png_path = dir.filePath(QString::fromStdString(name + ".png")).toStdString();
        o.json_path = dir.filePath(QString::fromStdString(name + ".json")).toStdString();
        ASSERT_TRUE(take_snapshot(o)) << name;
        EXPECT_EQ(QImage(QString::fromStdString(o.png_path)).size(), QSize(2000, 1400)) << name;
        auto doc = json::parse(read(QString::fromStdString(o.json_path)));
        ASSERT_TRUE(doc) << name;
        // The JSON records the logical width, not the scaled pixel width.
        EXPECT_EQ((*doc)["width"], 1000);
        ASSERT_FALSE((*doc)["items"].empty()) << name;
        EXPECT_NE((*doc)["items"][0]["role"], "none") << name;
    }
}

TEST(Snapshot, NoticeSetListsTheNoticeLastAndUnknownSetsFail) {
    QTemporaryDir dir;
    SnapshotOptions o;
    // Width and height keep SnapshotOptions' defaults; the expected centre x of 600 and bottom of
    // 800 imply a 1200 x 800 window.
    o.state = "notice";
    o.png_path = dir.filePath("n.png").toStdString();
    o.json_path = dir.filePath("n.json").toStdString();
    ASSERT_TRUE(take_snapshot(o));
    auto doc = json::parse(read(QString::fromStdString(o.json_path)));
    ASSERT_TRUE(doc);
    const auto& items = (*doc)["items"];
    EXPECT_EQ(items.back()["label"], "노트 폴더를 연결했어요.");
    // Centred on the window, 70 above its bottom in a 44-high pill.
    const auto& rect = items.back()["rect"];
    EXPECT_DOUBLE_EQ(rect[0].get<double>() + rect[2].get<double>() / 2, 600.0);
    // Centre y = 800 - 70 + 22 = 752, so the pill spans 730 to 774.
    EXPECT_DOUBLE_EQ(rect[1].get<double>() + rect[3].get<double>() / 2, 800.0 - 70 + 22);

    o.state = "no-such-set";
    EXPECT_FALSE(take_snapshot(o));
    o.state = "login";
    // Even a known set fails when the width is negative.
    o.width = -5;
    EXPECT_FALSE(take_snapshot(o));
}

}  // namespace
}  // namespace mirevox::ui

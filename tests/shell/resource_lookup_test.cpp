/*
 * Checks which paths load_file tries, and in what order, by reading its log. Tests put files into
 * W, E or D, call load_file, and checked() turns the captured debug lines back into a list of
 * paths. The order is W, W's img folder, the bare name, E and D, then the folder that goes with
 * the file's ending, then the given subdirectory, each of these two in W, E and D. The log keeps
 * growing within a test, so tests that call load_file repeatedly clear it before each call.
 */
#include "shell/data_directory.h"
#include "shell/resource_lookup.h"

#include "support/log_capture.h"
#include "test_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kiosk {
namespace {

// W is a temporary working directory, D a temporary data directory, E this test's own output
// folder; whatever a test puts in E is removed afterwards.
class ResourceLookupTest : public ::testing::Test {
 protected:
  // The paths are later compared as plain strings with logged ones, hence the native separators. E
  // is the real program folder, not a temporary one, which is why files placed there are tracked.
  void SetUp() override {
    ASSERT_TRUE(folders_.ok());
    W = QDir::toNativeSeparators(QDir::currentPath());
    E = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    D = data_directory();
  }
  void TearDown() override {
    for (const QString& path : placed_in_exe_dir_) QFile::remove(path);
  }

  static QString p(const QString& a, const QString& b) { return a + QDir::separator() + b; }
  static QString p(const QString& a, const QString& b, const QString& c) { return p(p(a, b), c); }

  // Creates an empty file and any parent folders. A failed assertion returns from this helper
  // only; the calling test goes on.
  void place(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    if (path.startsWith(E)) placed_in_exe_dir_ << path;
  }

  QStringList checked() const {
    QStringList paths;
    // 27 is the length of the prefix "DEBUG - Checking for file: ", so what remains is the path.
    // Repeated candidates are kept.
    for (const QString& line : log_.with_prefix("DEBUG - Checking for file: ")) paths << line.mid(27);
    return paths;
  }

  testing::TemporaryWorkingFolders folders_;
  QStringList placed_in_exe_dir_;
  QString W, E, D;
  testing::LogCapture log_;
};

TEST_F(ResourceLookupTest, ImageFoundLastInTheDataDirectoryAfterEightCandidates) {
  place(p(D, "img", "bg.jpg"));
  EXPECT_EQ(load_file("bg.jpg"), p(D, "img", "bg.jpg"));
  // W's img folder appears twice, second as a general candidate and sixth as the image folder:
  // candidates are not reduced to distinct paths.
  EXPECT_EQ(checked(), QStringList({p(W, "bg.jpg"), p(W, "img", "bg.jpg"), "bg.jpg", p(E, "bg.jpg"), p(D, "bg.jpg"),
                                    p(W, "img", "bg.jpg"), p(E, "img", "bg.jpg"), p(D, "img", "bg.jpg")}));
  EXPECT_EQ(log_.lines().last(), "INFO - File found: " + p(D, "img", "bg.jpg"));
}

TEST_F(ResourceLookupTest, FontFoundNowhereLogsElevenCandidatesAndBothErrors) {
  // Five general candidates, three for the .ttf ending and three for the subdirectory make eleven.
  // Both groups of three name fonts, so the last three repeat the ones before.
  const QStringList want = {p(W, "arial.ttf"),          p(W, "img", "arial.ttf"),   "arial.ttf",
                            p(E, "arial.ttf"),          p(D, "arial.ttf"),          p(W, "fonts", "arial.ttf"),
                            p(E, "fonts", "arial.ttf"), p(D, "fonts", "arial.ttf"), p(W, "fonts", "arial.ttf"),
                            p(E, "fonts", "arial.ttf"), p(D, "fonts", "arial.ttf")};
  try {
    load_file("arial.ttf", "fonts");
    FAIL() << "found a font that is nowhere";
  } catch (const ResourceNotFoundError& e) {
    EXPECT_STREQ(e.what(), "File not found: arial.ttf");
  }
  EXPECT_EQ(checked(), want);
  QStringList quoted;
  // The log shows each path in single quotes with backslashes doubled. The loop takes a copy
  // because replace() changes the string itself.
  for (QString path : want) quoted << "'" + path.replace("\\", "\\\\") + "'";
  EXPECT_EQ(log_.with_prefix("ERROR - "), QStringList({"ERROR - File not found: arial.ttf",
                                                       "ERROR - Searched paths: [" + quoted.join(", ") + "]"}));
}

TEST_F(ResourceLookupTest, EarlierCandidateWins) {
  struct Case {
    const char* name;
    QString file;
    QString subdirectory;
    QStringList present;  // built from W, E, D below
    QString want;
    int candidates_tried;
  };
  // The count is the position of the winner, as the search stops there: E's fonts folder comes
  // after five general candidates and W's fonts folder, so 7. A trailing separator marks a path to
  // create as a directory.
  const Case cases[] = {
      {"img folder of W over beside E", "bg.jpg", "", {p(W, "img", "bg.jpg"), p(E, "bg.jpg")}, p(W, "img", "bg.jpg"), 2},
      {"beside E over D", "style.qss", "", {p(E, "style.qss"), p(D, "style.qss")}, p(E, "style.qss"), 4},
      {"W over everything", "DTLang.json", "", {p(W, "DTLang.json"), p(E, "DTLang.json")}, p(W, "DTLang.json"), 1},
      {"font subdirectory of E", "arial.ttf", "fonts", {p(E, "fonts", "arial.ttf")}, p(E, "fonts", "arial.ttf"), 7},
      {"a directory counts", "style.qss", "", {p(W, "style.qss") + QDir::separator()}, p(W, "style.qss"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const QString& path : c.present) {
      if (path.endsWith(QDir::separator())) {
        QDir().mkpath(path);
      } else {
        place(path);
      }
    }
    log_.clear();
    EXPECT_EQ(load_file(c.file, c.subdirectory), c.want);
    EXPECT_EQ(checked().size(), c.candidates_tried);
    // Rows share the same folders, so a leftover file could win in a later row.
    for (const QString& path : c.present) {
      QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
    }
  }
}

TEST_F(ResourceLookupTest, CandidateCountsFollowNameAndSubdirectory) {
  struct Case {
    QString file;
    QString subdirectory;
    int candidates;
  };
  // Endings are compared with case: logo.png gets the three image folders and 8 candidates,
  // logo.PNG only the general 5.
  const Case cases[] = {
      {"style.qss", "", 5},  {"logo.png", "", 8},        {"photo.jpeg", "", 8},
      {"logo.PNG", "", 5},   {"notes.txt", "", 5},       {"notes.txt", "docs", 8},
      {"arial.TTF", "", 5},  {"arial.ttf", "", 8},       {"arial.ttf", "fonts", 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.file + " / " + c.subdirectory).toStdString());
    log_.clear();
    EXPECT_THROW(load_file(c.file, c.subdirectory), ResourceNotFoundError);
    EXPECT_EQ(checked().size(), c.candidates);
  }
}

}  // namespace
}  // namespace kiosk

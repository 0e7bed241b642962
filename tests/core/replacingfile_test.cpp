/*
 * Checks OmbReplacingFile, a writer that writes to a temporary path in its own folder and then
 * commits over the target. Creating a writer removes the folders that killed writers of the same
 * target left behind, and touches nothing else. Helpers list the folder's entries, write text to
 * the writer's temporary path before committing, and read a file back.
 */
#include <oecore/core/replacingfile.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "tempdir.h"

namespace {

std::set<std::string> entries(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    return names;
}

// The ofstream is a temporary, so the text is flushed and the file closed before commit runs.
bool write(OmbReplacingFile& file, const std::string& text) {
    std::ofstream(file.path()) << text;
    return file.commit();
}

std::string contentOf(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(ReplacingFile, TheNextWriterRemovesWhatKilledWritersLeftAndNothingElse) {
    const TempDir dir;
    const std::string target = (dir / "map.px").string();
    // A killed writer's private folder with its half-written temporary, and
    // names a writer of this target never makes.
    std::filesystem::create_directory(dir / ".map.px.k1ll3d");
    dir.write(".map.px.k1ll3d/map.px", "<Confi");
    std::filesystem::create_directory(dir / ".map.px.other-length");
    std::filesystem::create_directory(dir / ".roads.px.abcdef");
    dir.write(".map.px.abcdef", "a file, not a folder");

    {
        OmbReplacingFile live(OmbString(target.c_str()));
        ASSERT_TRUE(live.created());
        OmbReplacingFile second(OmbString(target.c_str()));
        ASSERT_TRUE(second.created());
        // Creating the writers removed the killed writer's folder while the live one's remained.
        EXPECT_FALSE(std::filesystem::exists(dir / ".map.px.k1ll3d"));
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(live.path()).parent_path()))
            << "a living writer's folder stays";
        EXPECT_TRUE(write(second, "second"));
        // The live writer commits last, so its text is what the target holds.
        EXPECT_TRUE(write(live, "first"));
    }
    EXPECT_EQ(contentOf(target), "first");
    EXPECT_EQ(entries(dir),
              (std::set<std::string>{".map.px.abcdef", ".map.px.other-length", ".roads.px.abcdef", "map.px"}));
}

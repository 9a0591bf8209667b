// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/road_form.h"
#include "fixtures/standin_site.h"
#include "tag/source_tag.h"

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>

// The names of jobs' files on the whole road, against the stand-in site on port 80 of a private
// network (run through in_netns.sh).
namespace drevolk::test {
namespace {

namespace fs = std::filesystem;

std::string sha256Of(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return "unreadable";
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// The fields of the job log's last line after its time.
std::vector<std::string> lastLogLine(const std::string& path)
{
    std::ifstream in(path);
    // Only the last line is kept; an empty log leaves an empty line, and the result is then an
    // empty vector.
    std::string line;
    for (std::string next; std::getline(in, next);)
        line = next;
    std::vector<std::string> fields;
    std::size_t from = 0;
    // Splitting on tabs: "t\ta\tb" gives "t", "a" and "b", and the first field, the time, is
    // dropped.
    for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
        fields.push_back(line.substr(from, tab - from));
    fields.push_back(line.substr(from));
    fields.erase(fields.begin());
    return fields;
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The names are sorted so that they compare with the kept lists, which are written in byte
    // order: "One Title (2).mp3" comes before "One Title.mp3" because a space sorts before a dot.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WholeRoadNames, AnotherVideosMp3IsKeptTheSameVideosIsReplacedAndNoNameIsHidden)
{
    TempFolder work;
    const std::string low = work.file("low.flv");
    const std::string high = work.file("high.flv");
    makeFlv(low, 440, 2);
    makeFlv(high, 880, 2);
    ASSERT_TRUE(fs::exists(low) && fs::exists(high));
    StandInSite site;
    ASSERT_TRUE(site.listen(80)) << "needs the private network of in_netns.sh";

    struct Job {
        std::string id;
        std::string title;
        std::string flv;
    };
    // A file the folder holds afterwards, and the job of the row that made it.
    struct Kept {
        std::string name;
        std::size_t job;
    };
    // The rows cover three cases: a second video with the same title gets " (2)" and the first is
    // kept, the same video twice replaces its MP3, and a title with no usable characters falls
    // back to the video's id.
    const struct {
        const char* what;
        std::vector<Job> jobs;
        std::vector<Kept> kept;
    } rows[] = {
        {"two videos with one title",
         {{"one1", "One Title", low}, {"two2", "One Title", high}},
         {{"One Title (2).mp3", 1}, {"One Title.mp3", 0}}},
        {"the same video twice",
         {{"same", "Same Song", low}, {"same", "Same Song", high}},
         {{"Same Song.mp3", 1}}},
        {"an empty title",
         {{"blank1", "", low}, {"slash2", "///", high}},
         {{"blank1.mp3", 0}, {"slash2.mp3", 1}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row gets a fresh RoadForm, and so an empty folder, while the site keeps earlier
        // rows' pages.
        RoadForm road;
        struct Made {
            std::string page;
            std::string file;
            std::string sha256;
        };
        std::vector<Made> made;
        for (const Job& job : row.jobs) {
            site.addPage(job.id, job.title);
            site.addVideoFile(job.id, job.flv);
            const std::string page = "http://www.youtube.com/watch?v=" + job.id;
            ASSERT_TRUE(road.runJob(page))
                << "the job never reached its end; status: " << road.controls.SB1.SimpleText();
            const std::vector<std::string> line = lastLogLine(road.log.path());
            // The four fields after the time are the page, the file written, the outcome, and a
            // detail shown if the outcome is not "Converted".
            ASSERT_EQ(line.size(), 4u);
            EXPECT_EQ(line[0], page);
            EXPECT_EQ(line[2], "Converted") << line[3];
            // The hash is taken right after each job, so a later job that rewrites an earlier
            // job's file is caught.
            made.push_back({page, line[1], sha256Of(line[1])});
        }

        std::cout << row.what << ":\n";
        std::vector<std::string> keptNames;
        for (const Kept& kept : row.kept) {
            const std::string path = road.downloaded(kept.name);
            const std::string sha256 = sha256Of(path);
            std::cout << "  " << sha256 << "  " << kept.name << "  from "
                      << readSourceTag(path).value_or("nowhere") << "\n";
            keptNames.push_back(kept.name);
            // Each kept file must be the exact path the job logged, unchanged since then, and
            // tagged with the page it came from.
            EXPECT_EQ(made[kept.job].file, path) << kept.name;
            EXPECT_EQ(sha256, made[kept.job].sha256) << kept.name << " changed after its job";
            EXPECT_EQ(readSourceTag(path), made[kept.job].page) << kept.name;
        }
        // The folder must hold exactly the kept names, so no extra or hidden file is left beside
        // them.
        EXPECT_EQ(namesIn(road.downloaded("")), keptNames);
        // The two videos have different tones (440 and 880 Hz), so equal hashes would mean one
        // job's file stood in for the other's.
        EXPECT_NE(made[0].sha256, made[1].sha256) << "the two jobs made the same bytes";
    }
}

} // namespace
} // namespace drevolk::test

// SPDX-License-Identifier: GPL-3.0-or-later
// A download in a process of its own: killed mid-way, or writing where the file system refuses.
#include "download/file_view.h"
#include "download/kept_download.h"
#include "fixtures/standin_site.h"
#include "support/mount_namespace.h"
#include "support/temp_folder.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace drevolk::test {
namespace {

// Both waits give up after this many milliseconds; QTest::qWaitFor then returns false, and the
// ASSERTs turn that into a failure instead of a hang.
constexpr int Patience = 60000;

// The download-one helper, its output gathered as it comes.
class Helper {
public:
    // The output handler is connected before the process starts, so no early output is lost.
    // Forwarding the error channel sends the helper's stderr, such as its usage line, to the
    // test's own stderr, leaving only stdout lines in output_.
    void start(const QString& program, const QStringList& arguments)
    {
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, &process_,
                         [this] { output_ += process_.readAllStandardOutput().toStdString(); });
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program, arguments);
    }
    // Searches all output gathered so far, so text printed before the call also counts. Several
    // calls in a row therefore check that each text has appeared, not the order in which they
    // appeared.
    bool waitForOutput(const std::string& text)
    {
        return QTest::qWaitFor([&] { return output_.find(text) != std::string::npos; }, Patience);
    }
    bool waitForEnd()
    {
        return QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, Patience);
    }
    QProcess& process() { return process_; }
    const std::string& output() const { return output_; }

private:
    QProcess process_;
    std::string output_;
};

// The helper is the download-one program found in binaryFolder(), run as a separate process so it
// can be killed or placed in its own mount namespace.
QString helperProgram()
{
    return QString::fromStdString(binaryFolder() + "/download-one");
}

std::string videoAddress(const StandInSite& site)
{
    return site.address("/get_video.php?video_id=v&t=token");
}

TEST(DownloadProcess, KilledMidDownloadLeavesOnlyTheKeptBytes)
{
    StandInSite site;
    ASSERT_TRUE(site.listen());
    // 16 MiB at 512 KiB per second takes about 32 seconds to deliver, so the kill below lands
    // while bytes are still flowing.
    site.addGeneratedVideo("v", 16 * 1024 * 1024);
    site.videoDelivery.bytesPerSecond = 512 * 1024;
    TempFolder folder;

    Helper helper;
    helper.start(helperProgram(), {QString::fromStdString(videoAddress(site)),
                                   QString::fromStdString(folder.file("a.flv"))});
    ASSERT_TRUE(helper.waitForOutput("stage Beginning to Download")) << helper.output();
    // Waiting for a first progress line means some bytes have reached the disk before the kill.
    ASSERT_TRUE(helper.waitForOutput("progress ")) << helper.output();
    // On Unix kill() sends SIGKILL, so the helper gets no chance to clean up. That is why the exit
    // status below is CrashExit.
    helper.process().kill();
    ASSERT_TRUE(helper.waitForEnd());

    EXPECT_EQ(helper.process().exitStatus(), QProcess::CrashExit);
    // Nothing under the file's own name: only the hidden bytes and their note, for a later
    // download to take up.
    EXPECT_EQ(entriesOf(folder.path()),
              (QStringList{QStringLiteral(".~a.flv.part"), QStringLiteral(".~a.flv.part.resume")}));
    EXPECT_TRUE(readKeptNote(folder.file("a.flv")).has_value());
}

TEST(DownloadProcess, FileSystemThatRefusesTheBytesMakesAFailedDownload)
{
    // The prefix is a command line that runs what follows it in a new mount namespace. An empty
    // list means none could be made here.
    const QStringList prefix = mountNamespacePrefix();
    if (prefix.isEmpty())
        GTEST_SKIP() << "no mount namespace can be made here (needs root or user namespaces)";

    struct Case {
        const char* name;
        // Shell commands that change the folder "$4", seen inside the namespace only.
        const char* mount;
        const char* reason;
        // How many requests the site should see during this case.
        std::size_t requests;
    };
    // The 256 KiB tmpfs fills partway through the 2 MiB video, after its single request. The
    // read-only bind mount refuses to create the file before any request is sent.
    const Case cases[] = {
        {"file system full mid-download", "mount -t tmpfs -o size=256k tmpfs \"$4\"",
         "Cannot write the file: No space left on device", 1},
        {"folder not writable", "mount --bind \"$4\" \"$4\" && mount -o remount,bind,ro \"$4\"",
         "Cannot create the file: Read-only file system", 0},
    };
    StandInSite site;
    ASSERT_TRUE(site.listen());
    site.addGeneratedVideo("v", 2 * 1024 * 1024);
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        TempFolder folder;
        const std::string file = folder.file("a.flv");
        const auto before = site.requests().size();
        // sh -c gives the script $0 "sh", $1 the helper, $2 the address, $3 the file and $4 the
        // folder. A failed mount exits 3, so no "exit 1" line can appear. The last two echo lines
        // report the helper's exit code and the folder's entries, joined by spaces.
        const QString script = QString::fromLatin1(each.mount) +
                               QStringLiteral(" || { echo 'mount failed'; exit 3; }\n"
                                              "\"$1\" \"$2\" \"$3\"\n"
                                              "echo \"exit $?\"\n"
                                              "echo \"entries:$(ls -A \"$4\" | tr '\\n' ' ')\"\n");
        Helper helper;
        // The first element of the prefix is the program; the rest come before the sh invocation.
        helper.start(prefix.first(),
                     prefix.mid(1) + QStringList{QStringLiteral("sh"), QStringLiteral("-c"), script,
                                                 QStringLiteral("sh"), helperProgram(),
                                                 QString::fromStdString(videoAddress(site)),
                                                 QString::fromStdString(file),
                                                 QString::fromStdString(folder.path())});
        ASSERT_TRUE(helper.waitForEnd());

        const std::string& output = helper.output();
        EXPECT_NE(output.find("error " + file + "\n"), std::string::npos) << output;
        EXPECT_NE(output.find(std::string("reason ") + each.reason + "\n"), std::string::npos)
            << output;
        EXPECT_EQ(site.requests().size() - before, each.requests);
        // recordEvents puts a comma before every element except the first, so a two-element list
        // {"", file} prints as "all-complete(," + file + ")".
        EXPECT_NE(output.find("all-complete(," + file + ")\n"), std::string::npos) << output;
        // 2097152 is 2*1024*1024, the size of the generated video, so this checks that no complete
        // event was reported for it.
        EXPECT_EQ(output.find("complete 2097152"), std::string::npos) << output;
        // "entries:" directly followed by a newline means ls -A listed nothing, so not even the
        // hidden part file is left behind.
        EXPECT_NE(output.find("exit 1\nentries:\n"), std::string::npos) << output;
    }
}

} // namespace
} // namespace drevolk::test

// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/avc.h"
#include "convert/posix_process_launcher.h"
#include "convert/process_probe.h"
#include "support/manual_timer.h"
#include "support/temp_folder.h"

#include <QTest>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace drevolk::test {

namespace {

using Events = std::vector<std::string>;

// Returns the lines of a file in order; a missing file gives an empty list.
Events readLines(const std::string& path)
{
    std::ifstream in(path);
    Events lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// One engine on the real launcher, its converter a script the test writes, its timer ticked by
// hand.
class Supervision : public ::testing::Test {
protected:
    // The fixture's engine records into events and ticks on timer. Tests that replace it call
    // makeEngine again.
    Supervision() { engine = makeEngine(folder.path(), events); }
    ~Supervision() override
    {
        // Never leave a converter behind, whatever the test did.
        if (engine && timer.isEnabled()) {
            engine->CancelConvert();
            // Cancelling alone raises nothing; the ticks collect the ended converter and finish
            // the run.
            tickUntilComplete();
        }
    }

    std::unique_ptr<AVC> makeEngine(const std::string& appFolder, Events& record)
    {
        // The fixture's own timer is used unless a test brings another.
        return makeEngine(appFolder, record, timer);
    }
    // Each signal is recorded as a string in record, which is captured by reference and must
    // outlive the engine. Complete also stores its result in lastResult, which every engine
    // shares.
    std::unique_ptr<AVC> makeEngine(const std::string& appFolder, Events& record,
                                    ManualTimer& onTimer)
    {
        auto made = std::make_unique<AVC>(onTimer, appFolder, launcher);
        AVC* raw = made.get();
        QObject::connect(raw, &AVC::Converting, raw, [&record] { record.push_back("Converting"); });
        QObject::connect(raw, &AVC::Complete, raw, [this, &record](const ConversionResult& result) {
            record.push_back("Complete");
            lastResult = result;
        });
        QObject::connect(raw, &AVC::ErrorEvent, raw, [&record](const std::string& message) {
            record.push_back("ErrorEvent: " + message);
        });
        return made;
    }

    // Writes scriptBody as the converter in the chosen folder and names the input and output
    // there. It starts with overwrite on, so the arguments include -y.
    void start(const std::string& scriptBody, AVC* onEngine = nullptr,
               const std::string& appFolder = {})
    {
        const std::string where = appFolder.empty() ? folder.path() : appFolder;
        writeShellScript(where, scriptBody);
        // When no engine is given, the fixture's engine is used.
        AVC& target = onEngine ? *onEngine : *engine;
        target.setSourceFile(where + "/in.flv");
        target.setDestFile(where + "/out.mp3");
        target.ConvertMedia(true);
    }

    std::string file(const std::string& name) const { return folder.file(name); }

    // A run counts as complete when its last recorded event is Complete.
    bool completed() const { return !events.empty() && events.back() == "Complete"; }

    bool tickUntilComplete()
    {
        // waitUntil polls, and each poll ticks once, since the engine looks at its converter on
        // ticks.
        return waitUntil([this] {
            timer.tick();
            return completed();
        });
    }

    // One tick after the pipe has surely had time to show what it holds.
    void tickAfterAWhile()
    {
        // Waiting 30 ms of real time lets the event loop run and the script's output reach the
        // pipe before the tick.
        QTest::qWait(30);
        timer.tick();
    }

    // Declared before engine, these are built first and destroyed after it, so the engine never
    // outlives its timer or launcher.
    TempFolder folder;
    ManualTimer timer;
    PosixProcessLauncher launcher;
    Events events;
    std::unique_ptr<AVC> engine;
    ConversionResult lastResult;
};

TEST_F(Supervision, ConverterThatExitsAtOnceEndsOnTheFirstTick)
{
    // A first run, so whatever the event loop opens once is open before counting.
    start("exit 0");
    ASSERT_TRUE(tickUntilComplete());
    events.clear();
    // Counted after the warm-up run, so only what the second run opens and fails to close would
    // change the count.
    const int descriptorsBefore = openDescriptorCount();

    start("printf 'some output\\n'\n" + recordPid("$$", "pid") + "exit 0");
    EXPECT_TRUE(timer.isEnabled());
    const auto pid = waitForPid(file("pid"));
    ASSERT_TRUE(pid);
    // The converter has ended before any tick, so the single tick below sees both its output and
    // its end.
    ASSERT_TRUE(waitUntil([&] { return processEnded(*pid); }));

    timer.tick();
    // That one tick reports progress and then the end: Converting, then Complete.
    EXPECT_EQ(events, (Events{"Converting", "Complete"}));
    EXPECT_FALSE(timer.isEnabled());
    EXPECT_EQ(lastResult.exitStatus, 0);

    // Nothing more for this run, even from a stray tick.
    EXPECT_FALSE(timer.tick());
    // Emitting Tick directly bypasses the disabled timer and still raises nothing, and neither
    // does a late cancel.
    emit timer.Tick();
    engine->CancelConvert();
    EXPECT_EQ(events, (Events{"Converting", "Complete"}));

    // Gone, not just ended: the engine reaped its child, so no zombie is left.
    EXPECT_TRUE(processGone(*pid)) << "the converter was collected, not left a zombie";
    // The pipe to the converter was closed with the run.
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
}

TEST_F(Supervision, EndIsSeenWithoutWaitingForATick)
{
    start("printf 'done\\n'\nexit 0");
    // Completion is noticed from the end of the pipe alone, within the longer limit passed to
    // waitUntil, without any tick.
    ASSERT_TRUE(waitUntil([&] { return completed(); }, 10000)) << "no tick was needed";
    EXPECT_EQ(events, (Events{"Converting", "Complete"}));
    EXPECT_FALSE(timer.isEnabled());
    QTest::qWait(30);
    // After the end the timer is off, and a tick on it reports false.
    EXPECT_FALSE(timer.tick());
    EXPECT_EQ(events, (Events{"Converting", "Complete"}));
}

TEST_F(Supervision, CompleteSaysWhetherTheRunSucceededAndWhatTheConverterLastSaid)
{
    struct Row {
        const char* name;
        std::string script;
        bool succeeded;
        std::optional<int> exitStatus;
        std::string detail;
    };
    // Success needs status 0 and the output file together. detail holds the last lines written to
    // either stream, and a carriage return splits lines as a newline does. The third row keeps c,
    // both size lines and the error but drops a and b, and the 200000-byte line of the flood does
    // not appear at all.
    const std::vector<Row> rows{
        {"output made, status 0", "echo encoding\ntouch \"$here/out.mp3\"\nexit 0", true, 0,
         "encoding"},
        {"status 0 without the output", "exit 0", false, 0, ""},
        {"the output made, but a failing status",
         "printf 'a\\nb\\nc\\nsize=1\\rsize=2\\r'\n"
         "printf 'Error: bad input\\n' >&2\ntouch \"$here/out.mp3\"\nexit 1",
         false, 1, "c\nsize=1\nsize=2\nError: bad input"},
        {"ended by a signal", "kill -9 $$", false, std::nullopt, ""},
        {"a flood keeps only its end",
         "head -c 200000 /dev/zero | tr '\\0' x\necho\necho 'last words'\nexit 2", false, 2,
         "last words"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The previous row's output is removed, so a row succeeds only by making its own.
        std::filesystem::remove(file("out.mp3"));
        events.clear();
        start(row.script);
        ASSERT_TRUE(tickUntilComplete());
        EXPECT_EQ(lastResult.succeeded, row.succeeded);
        EXPECT_EQ(lastResult.exitStatus, row.exitStatus);
        EXPECT_EQ(lastResult.detail, row.detail);
    }
}

TEST_F(Supervision, EveryTickRaisesOneConvertingUntilTheEndThenSettingsAreCleared)
{
    // The script writes a progress line ending in a carriage return, records its pid, and waits
    // for the go file before exiting with 3.
    start("printf 'frame=1\\r'\n" + recordPid("$$", "pid") + waitForFile("go") + "exit 3");
    const auto pid = waitForPid(file("pid"));
    ASSERT_TRUE(pid);
    for (int tick = 0; tick < 3; ++tick)
        tickAfterAWhile();
    // Three ticks while the script runs give three Converting events and nothing else.
    EXPECT_EQ(events, Events(3, "Converting"));
    EXPECT_TRUE(timer.isEnabled());
    EXPECT_EQ(timer.interval(), 300);

    touchFile(file("go"));
    ASSERT_TRUE(waitUntil([&] { return processEnded(*pid); }));
    timer.tick();
    // The tick after the end still raises Converting before Complete, so the run gives four
    // Converting events in all.
    EXPECT_EQ(events, (Events{"Converting", "Converting", "Converting", "Converting", "Complete"}));
    EXPECT_EQ(lastResult.exitStatus, 3) << "a failing converter ends the same way, its status kept";

    // Every setting went with the run: the paths first, then the options.
    events.clear();
    // The paths are gone, so the first complaint is about the missing source.
    engine->ConvertMedia(true);
    EXPECT_EQ(events, Events{"ErrorEvent: No source filename defined"});
    engine->setSourceFile(file("in.flv"));
    engine->setDestFile(file("out.mp3"));
    engine->ConvertMedia(false);
    // The command has no -y and no options: overWrite was false and the earlier options were
    // cleared. The folder path has no blank, so it stays unquoted.
    EXPECT_EQ(engine->commandLine(),
              folder.path() + "/avf.dll -i \"" + file("in.flv") + "\" \"" + file("out.mp3") + "\"");
    // Lets this last run end, so the fixture's destructor has nothing to cancel.
    ASSERT_TRUE(tickUntilComplete());
}

TEST_F(Supervision, CancelEndsTheConverterAndItsHelpersThenTheTicksEndTheRun)
{
    // 300000 bytes is more than a pipe usually holds, so the script gets past it only if the
    // engine drains the pipe. A background helper then starts, and the converter becomes sleep
    // through exec.
    start("head -c 300000 /dev/zero\nsleep 600 &\n" + recordPid("$!", "helper") +
          recordPid("$$", "pid") + "exec sleep 600");
    const auto pid = waitForPid(file("pid"));
    const auto helper = waitForPid(file("helper"));
    ASSERT_TRUE(pid && helper);
    tickAfterAWhile();
    ASSERT_EQ(events, Events{"Converting"});

    // The timer stays on after cancelling, so the ticks are what finish the run.
    engine->CancelConvert();
    EXPECT_EQ(events, Events{"Converting"}) << "cancel raises nothing itself";
    EXPECT_TRUE(timer.isEnabled());
    // Both processes ending shows that the cancel reached the helper as well as the converter.
    ASSERT_TRUE(waitUntil([&] { return processEnded(*pid) && processEnded(*helper); }));

    ASSERT_TRUE(tickUntilComplete());
    ASSERT_GE(events.size(), 3u);
    // The last tick reports Converting and then Complete, and Complete comes only once.
    EXPECT_EQ(events[events.size() - 2], "Converting");
    EXPECT_EQ(std::count(events.begin(), events.end(), "Complete"), 1);
    EXPECT_EQ(lastResult.exitStatus, std::nullopt) << "ended by a signal";
    EXPECT_FALSE(timer.isEnabled());
}

TEST_F(Supervision, CancelLeavesAnotherEnginesConverterAlone)
{
    TempFolder otherFolder;
    Events otherEvents;
    ManualTimer otherTimer;
    std::unique_ptr<AVC> other = makeEngine(otherFolder.path(), otherEvents, otherTimer);
    // The other engine starts an identically named converter in its own folder, on its own timer.
    start(recordPid("$$", "pid") + "exec sleep 600", other.get(), otherFolder.path());
    start(recordPid("$$", "pid") + "exec sleep 600");
    const auto otherPid = waitForPid(otherFolder.file("pid"));
    const auto pid = waitForPid(file("pid"));
    ASSERT_TRUE(pid && otherPid);

    engine->CancelConvert();
    ASSERT_TRUE(tickUntilComplete());
    // Cancelling ours left the other converter running and gave the other engine no Complete.
    EXPECT_FALSE(processEnded(*otherPid)) << "the same name, but not ours to end";
    EXPECT_EQ(std::count(otherEvents.begin(), otherEvents.end(), "Complete"), 0);

    // The other engine is then cancelled and completed through its own timer, so no converter is
    // left.
    other->CancelConvert();
    ASSERT_TRUE(waitUntil([&] {
        otherTimer.tick();
        return !otherEvents.empty() && otherEvents.back() == "Complete";
    }));
}

TEST_F(Supervision, CancelWhenIdleDoesNothing)
{
    // Cancelling before any run, and again after a run has completed, raises nothing and leaves
    // the timer off.
    engine->CancelConvert();
    start("exit 0");
    ASSERT_TRUE(tickUntilComplete());
    events.clear();
    engine->CancelConvert();
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(timer.isEnabled());
}

TEST_F(Supervision, ConverterThatCannotBeStartedIsReported)
{
    // The script writes each argument on its own line. Taking away its execute permission then
    // makes the start fail.
    writeShellScript(folder.path(), "printf '%s\\n' \"$@\" > \"$here/arguments\"");
    ::chmod(file("avf.dll").c_str(), 0644);
    engine->setAudioBitrate("160");
    engine->setSourceFile(file("in.flv"));
    engine->setDestFile(file("out.mp3"));
    engine->ConvertMedia(true);
    // The failure is reported once, and the timer stays off.
    EXPECT_EQ(events, Events{"ErrorEvent: Unable to start avf.dll"});
    EXPECT_FALSE(timer.isEnabled());

    // Nothing was cleared: once runnable, the same call starts the same conversion.
    ::chmod(file("avf.dll").c_str(), 0755);
    events.clear();
    engine->ConvertMedia(true);
    EXPECT_TRUE(timer.isEnabled());
    ASSERT_TRUE(tickUntilComplete());
    // The arguments arrive as first set: -y from the overwrite flag, and -ab 160 kept through the
    // failure.
    EXPECT_EQ(readLines(file("arguments")),
              (Events{"-i", file("in.flv"), "-y", "-ab", "160", file("out.mp3")}));
}

TEST_F(Supervision, SilentConverterNeverHoldsTheTick)
{
    // The script says nothing; each tick must still return rather than wait for output.
    start(recordPid("$$", "pid") + "exec sleep 600");
    ASSERT_TRUE(waitForPid(file("pid")));
    for (int tick = 0; tick < 3; ++tick)
        tickAfterAWhile();
    // Three ticks give three Converting events.
    EXPECT_EQ(events, Events(3, "Converting"));
    engine->CancelConvert();
    ASSERT_TRUE(tickUntilComplete());
}

TEST_F(Supervision, FloodingConverterNeverHoldsTheTick)
{
    // yes writes without pause, and each tick must still return so the next one can come.
    start(recordPid("$$", "pid") + "exec yes 'frame=  100 fps= 25 q=28.0 size= 256kB'");
    ASSERT_TRUE(waitForPid(file("pid")));
    for (int tick = 0; tick < 5; ++tick)
        tickAfterAWhile();
    EXPECT_EQ(events, Events(5, "Converting"));
    engine->CancelConvert();
    ASSERT_TRUE(tickUntilComplete());
}

TEST_F(Supervision, HelperHoldingThePipeKeepsTheRunGoingUntilItEnds)
{
    // A background subshell waiting for go keeps a copy of the pipe, while the converter itself
    // exits 5 at once.
    start("(" + waitForFile("go") + ") &\n" + recordPid("$!", "helper") + recordPid("$$", "pid") +
          "exit 5");
    const auto pid = waitForPid(file("pid"));
    const auto helper = waitForPid(file("helper"));
    ASSERT_TRUE(pid && helper);
    ASSERT_TRUE(waitUntil([&] { return processEnded(*pid); }));
    for (int tick = 0; tick < 3; ++tick)
        tickAfterAWhile();
    // While the helper still holds the pipe, the run goes on and the ticks give only Converting.
    EXPECT_EQ(events, Events(3, "Converting"));

    touchFile(file("go"));
    ASSERT_TRUE(waitUntil([&] { return processEnded(*helper); }));
    // Once the helper ends and the pipe closes, the run completes with the converter's own status
    // of 5.
    ASSERT_TRUE(tickUntilComplete());
    EXPECT_EQ(lastResult.exitStatus, 5);
}

TEST_F(Supervision, DestroyedEngineLeavesItsConverterRunningAndLeaksNothing)
{
    start("exit 0");
    ASSERT_TRUE(tickUntilComplete());
    // Counted after a warm-up run, as in the first test.
    const int descriptorsBefore = openDescriptorCount();

    // Ignoring SIGPIPE, as avf.dll does, so it may still write once nobody reads.
    start("trap '' PIPE\n" + recordPid("$$", "pid") + waitForFile("go") +
          "echo still converting\ntouch \"$here/finished\"");
    const auto pid = waitForPid(file("pid"));
    ASSERT_TRUE(pid);
    tickAfterAWhile();
    events.clear();

    // Destroying the engine mid-run closes its descriptors at once and takes its connections with
    // it, so a later tick records nothing.
    engine.reset();
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
    timer.tick();
    EXPECT_TRUE(events.empty());

    touchFile(file("go"));
    // The converter keeps running after the engine is gone. With SIGPIPE ignored, writing to the
    // closed pipe does not end it, and it goes on to make finished.
    EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(file("finished")); }));
    ASSERT_TRUE(waitUntil([&] { return processEnded(*pid); }));

    // The abandoned converter is collected by the next start, without anyone waiting for it.
    engine = makeEngine(folder.path(), events);
    // A new engine's start reaps the abandoned converter, which is then gone.
    start("exit 0");
    ASSERT_TRUE(tickUntilComplete());
    EXPECT_TRUE(processGone(*pid));
}

TEST_F(Supervision, EndWithProgramEndsTheConverterAndItsHelpersAndCollectsItWithoutAnEvent)
{
    // Each row names how the script answers a termination request: one winds down and leaves a
    // marker, the other ignores the request.
    struct Row {
        const char* name;
        const char* onRequest;
        bool windsDown;
    };
    for (const Row& row :
         {Row{"a converter that winds down when asked",
              "trap 'touch \"$here/wound-down\"; exit 1' TERM", true},
          Row{"a converter and helper that ignore the request", "trap '' TERM", false}}) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(file("pid"));
        std::filesystem::remove(file("helper"));
        std::filesystem::remove(file("wound-down"));
        engine = makeEngine(folder.path(), events);
        // The script installs its trap, starts a sleeping helper in the background, records both
        // pids and loops until it is ended.
        start(std::string(row.onRequest) + "\n(sleep 600) &\n" + recordPid("$!", "helper") +
              recordPid("$$", "pid") + "while :; do sleep 0.05; done");
        const auto pid = waitForPid(file("pid"));
        const auto helper = waitForPid(file("helper"));
        ASSERT_TRUE(pid && helper);
        tickAfterAWhile();
        events.clear();

        // EndWithProgram raises no event.
        engine->EndWithProgram();
        // The call returns only after the converter is reaped, even in the row whose script
        // ignores the request.
        EXPECT_TRUE(processGone(*pid)) << "ended and collected before it returns";
        EXPECT_TRUE(waitUntil([&] { return processEnded(*helper); }, 1000));
        // The wound-down marker appears only when the script's trap ran.
        EXPECT_EQ(std::filesystem::exists(file("wound-down")), row.windsDown);
        EXPECT_FALSE(timer.isEnabled());
        timer.tick();
        // No event comes from this run, even on a later tick.
        EXPECT_TRUE(events.empty());
    }
}

TEST_F(Supervision, ConverterGetsItsArgumentsAndAProcessOfItsOwn)
{
    // The application folder holds a blank, and so does the converter's path.
    const std::string appFolder = folder.file("Video Tools");
    std::filesystem::create_directory(appFolder);
    engine = makeEngine(appFolder, events);
    // The listing is taken through a command substitution, which leaves the script's own standard
    // output and error as the engine gave them.
    writeShellScript(appFolder,
                     "for word in \"$@\"; do printf '%s\\n' \"$word\"; done > \"$here/arguments\"\n"
                     "echo $$ > \"$here/pid\"\n"
                     "cat /proc/$$/stat > \"$here/stat\"\n"
                     "descriptors=$(ls -l /proc/$$/fd)\n"
                     "printf '%s\\n' \"$descriptors\" > \"$here/descriptors\"\n");
    // A source name holding quotes and a command substitution.
    const std::string source = appFolder + "/My \"Song\" $(x).flv";
    // A descriptor this program inherited without close-on-exec, far up, as seen in the field.
    touchFile(folder.file("inherited-marker"));
    // Opened without O_CLOEXEC and then duplicated onto 251, which dup2 also leaves without
    // close-on-exec.
    const int inherited = ::open(folder.file("inherited-marker").c_str(), O_RDONLY);
    ASSERT_GE(inherited, 0);
    ASSERT_EQ(::dup2(inherited, 251), 251);
    ::close(inherited);
    engine->setSourceFile(source);
    engine->setDestFile(appFolder + "/out.mp3");
    // A size holding blanks, which is split into three arguments.
    engine->setVideoSize("320 x 240");
    engine->ConvertMedia(true);
    ASSERT_TRUE(tickUntilComplete());
    ::close(251);

    // Each argument arrives whole: the odd source as one word, the size as three.
    EXPECT_EQ(readLines(appFolder + "/arguments"),
              (Events{"-i", source, "-y", "-s", "320", "x", "240", appFolder + "/out.mp3"}));

    const Events stat = readLines(appFolder + "/stat");
    ASSERT_EQ(stat.size(), 1u);
    // The command name in stat sits in parentheses and may hold blanks. The fields are therefore
    // read from two characters past its last closing parenthesis: state, parent, then process
    // group.
    const std::string afterName = stat[0].substr(stat[0].rfind(')') + 2);
    std::istringstream fields(afterName);
    std::string state, parent, group;
    fields >> state >> parent >> group;
    // A group id equal to the converter's pid means it leads a process group of its own.
    EXPECT_EQ(group, readLines(appFolder + "/pid").at(0)) << "a process group of its own";

    std::map<int, std::string> descriptors;
    // Matches the "fd -> target" ending of each ls -l line.
    const std::regex link(R"(\s(\d+) -> (.*)$)");
    for (const std::string& line : readLines(appFolder + "/descriptors")) {
        std::smatch match;
        if (std::regex_search(line, match, link))
            descriptors[std::stoi(match[1])] = match[2];
    }
    // Standard input is /dev/null, and standard output is a pipe.
    EXPECT_EQ(descriptors[0], "/dev/null");
    EXPECT_EQ(descriptors[1].rfind("pipe:", 0), 0u);
    EXPECT_EQ(descriptors[2], descriptors[1]) << "standard output and error share one pipe";
    EXPECT_EQ(descriptors.count(251), 0u) << "an inherited descriptor reached the converter";
    // No descriptor above 2 may point at the output pipe or at the inherited marker file.
    for (const auto& [fd, target] : descriptors) {
        if (fd > 2) {
            EXPECT_NE(target, descriptors[1]) << "our end of the pipe leaked into fd " << fd;
            EXPECT_EQ(target.find("inherited-marker"), std::string::npos) << "fd " << fd;
        }
    }
}

} // namespace

} // namespace drevolk::test

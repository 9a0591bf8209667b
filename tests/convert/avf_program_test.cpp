// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/avf_program.h"

namespace drevolk::test {

namespace {

// Checks how the old-style options are rewritten. -ab 160 becomes -b:a 160k, -nostdin and
// -hide_banner lead, and -y moves after the options. The output path is replaced by a
// /proc/self/fd/ path. The earlier "old" output is replaced in place.
TEST_F(AvfProgram, RunsFfmpegWithTodaysOptionsAndNamesTheOutputOnlyWhenItSucceeded)
{
    writeFile(output, "old");
    EXPECT_EQ(run({"-i", input, "-y", "-f", "mp3", "-ab", "160", output}), 0) << errorOutput;

    const Words arguments = readLines(tools.file("arguments"));
    // Ten lines: the nine fixed words plus the descriptor path in place of the output.
    ASSERT_EQ(arguments.size(), 10u);
    EXPECT_EQ(Words(arguments.begin(), arguments.end() - 1),
              (Words{"-nostdin", "-hide_banner", "-i", input, "-f", "mp3", "-b:a", "160k", "-y"}));
    // rfind with position 0 is a starts-with test.
    EXPECT_EQ(arguments.back().rfind("/proc/self/fd/", 0), 0u)
        << "ffmpeg writes to a file with no name: " << arguments.back();
    EXPECT_EQ(contentOf(output), whole());
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"My Song.flv", "My Song.mp3"}));

    const auto ignored = readLines(tools.file("ignored"));
    ASSERT_EQ(ignored.size(), 1u);
    // SigIgn is a hex mask in which signal n is bit n-1.
    const unsigned long long mask = std::stoull(ignored[0], nullptr, 16);
    EXPECT_TRUE(mask & (1ULL << (SIGPIPE - 1))) << "SIGPIPE is ignored";
}

// The tag is written in room ffmpeg leaves in its own, sized for it, instead of on a copy of the
// whole output; where there is no room the MP3 stays whole and untagged.
TEST_F(AvfProgram, ATaggedOutputHasFfmpegLeaveRoomForItsTagAndCarriesItOrStaysWhole)
{
    tagged = true;
    // An 8000-character source makes the tag large, so the padding asked must grow with it: at
    // least 8020 bytes.
    source = std::string(8000, 'a');
    for (const bool room : {true, false}) {
        SCOPED_TRACE(room ? "ffmpeg left the room asked" : "no room");
        std::filesystem::remove(tools.file("made"));
        // "roomy" is what ffmpeg makes when it left the padding; "whole" has none.
        std::filesystem::copy_file(room ? sounds().roomy() : sounds().whole(), tools.file("made"));
        EXPECT_EQ(run({"-i", input, "-y", "-f", "mp3", output}), 0) << errorOutput;
        const Words arguments = readLines(tools.file("arguments"));
        ASSERT_GE(arguments.size(), 4u);
        // The last four arguments are the padding option, its value, -y and the descriptor path,
        // as the first test's order shows.
        EXPECT_EQ(arguments.end()[-4], "-metadata_header_padding");
        EXPECT_GE(std::stoul(arguments.end()[-3]), source.size() + 20) << "room for the tag";
        const std::string made = contentOf(output);
        if (room) {
            // WOAS is the ID3v2 frame for the audio source address, which is written from
            // DREVOLK_MP3_SOURCE.
            EXPECT_NE(made.find("WOAS"), std::string::npos);
            EXPECT_NE(made.find(source), std::string::npos);
            // The tag fits into the existing padding, so the file keeps the size ffmpeg gave it.
            EXPECT_EQ(made.size(), std::filesystem::file_size(sounds().roomy()));
        }
        else {
            // Without room, publishing still succeeds (status 0) and only a notice goes to stderr.
            EXPECT_EQ(made, whole()) << "the MP3 is kept as ffmpeg made it";
            EXPECT_NE(errorOutput.find("The MP3 carries no title: its tag has no room"),
                      std::string::npos)
                << errorOutput;
        }
    }
}

TEST_F(AvfProgram, FailedConversionLeavesNothingAndAnEarlierOutputUntouched)
{
    // formatNamed false drops -f mp3, which makes the converter stage under a hidden name with an
    // extension instead of a nameless file.
    struct Row {
        const char* name;
        bool earlierOutput;
        bool formatNamed;
    };
    for (const Row& row : {Row{"unnamed, no earlier output", false, true},
                           Row{"unnamed, an earlier output", true, true},
                           Row{"hidden, an earlier output", true, false}}) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(output);
        if (row.earlierOutput)
            writeFile(output, "old");
        // The script still writes the full MP3 before exiting 7, so a complete file must be
        // discarded on status alone.
        writeFile(tools.file("status"), "7");
        Words arguments{"-i", input, "-y"};
        if (row.formatNamed)
            arguments.insert(arguments.end(), {"-f", "mp3"});
        arguments.push_back(output);
        EXPECT_EQ(run(arguments), 7) << "the converter's own status is ffmpeg's";

        // Neither a staged file nor a half output may remain; only a pre-existing output survives,
        // with its content.
        std::set<std::string> expected{"My Song.flv"};
        if (row.earlierOutput)
            expected.insert("My Song.mp3");
        EXPECT_EQ(namesIn(folder.path()), expected);
        if (row.earlierOutput) {
            EXPECT_EQ(contentOf(output), "old");
        }
    }
}

// ffmpeg's status alone does not make an output: what it made is checked before it gets its name.
TEST_F(AvfProgram, NamesOnlyAnOutputThatDecodesAsAskedAndLastsAsLongAsItsSource)
{
    struct Row {
        const char* name;
        std::string made;
        const char* reason;
    };
    // Each row makes the script write a file that fails one check; the reason is matched against
    // stderr.
    const Row rows[] = {
        {"shorter than its source", sounds().half(), "the output lasts 1.5"},
        {"one channel where two were asked", sounds().mono(),
         "the output does not decode as 44100 Hz, 2 channels"},
        {"another rate than asked", sounds().at22050Hz(),
         "the output does not decode as 44100 Hz, 2 channels"},
        {"its start at another rate, its end and length right", sounds().startAt22050Hz(),
         "the output does not decode as 44100 Hz, 2 channels"},
        {"no sound at all", {}, "the output cannot be read"},
    };
    // The rate and channel count asked here are what the output is checked against.
    const Words arguments{"-i",  input, "-y",    "-f",  "mp3", "-ab",
                          "160", "-ar", "44100", "-ac", "2",   output};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(output, "old");
        std::filesystem::remove(tools.file("made"));
        // An empty path stands for 4096 bytes of 'x', which do not decode at all.
        if (row.made.empty())
            writeFile(tools.file("made"), std::string(4096, 'x'));
        else
            std::filesystem::copy_file(row.made, tools.file("made"));
        // The script exits 0, so status 1 comes from the converter's own check.
        EXPECT_EQ(run(arguments), 1);
        EXPECT_NE(errorOutput.find("avf.dll: " + output + ": " + row.reason), std::string::npos)
            << errorOutput;
        EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"My Song.flv", "My Song.mp3"}));
        EXPECT_EQ(contentOf(output), "old");
    }
    // The same arguments with the whole MP3 succeed, so the rows failed on content, not on their
    // options.
    std::filesystem::remove(tools.file("made"));
    std::filesystem::copy_file(sounds().whole(), tools.file("made"));
    EXPECT_EQ(run(arguments), 0) << errorOutput;
    EXPECT_EQ(contentOf(output), whole());
}

// Its source arrives on standard input: passed on to ffmpeg whole, and measured on the way.
TEST_F(AvfProgram, FedOnStandardInputItChecksItsOutputAndNamesItOnlyWhenToldTo)
{
    const struct {
        const char* name;
        std::string made;
        // 0: nothing is awaited.
        int signal;
        int status;
    } rows[] = {
        {"told to publish", sounds().whole(), SIGUSR1, 0},
        {"told to end", sounds().whole(), SIGTERM, 1},
        {"shorter than its source", sounds().half(), 0, 1},
    };
    const Words arguments{"-i",  input, "-y",    "-f",  "mp3", "-ab",
                          "160", "-ar", "44100", "-ac", "2",   output};
    fedOnStdin = true;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(output);
        std::filesystem::remove(tools.file("made"));
        std::filesystem::copy_file(row.made, tools.file("made"));
        // start, not run: the test must act while the converter is still running.
        start(arguments);
        if (row.signal != 0) {
            // The converter's wchan in /proc names the kernel function it sleeps in. sigtimedwait
            // there means it has checked the output and waits for a signal.
            const auto awaiting = [this] {
                std::ifstream wchan("/proc/" + std::to_string(converter.processId()) + "/wchan");
                std::string waitingIn;
                wchan >> waitingIn;
                return waitingIn.find("sigtimedwait") != std::string::npos;
            };
            ASSERT_TRUE(waitUntil(awaiting));
            // While it waits, the checked MP3 has no name yet.
            EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"My Song.flv"})
                << "named before it was told to publish";
            ::kill(static_cast<pid_t>(converter.processId()), row.signal);
        }
        ASSERT_TRUE(converter.waitForFinished(60000));
        errorOutput = converter.readAllStandardError().toStdString();
        // SIGUSR1 publishes with status 0; SIGTERM while waiting ends it with status 1; a short
        // output fails the check and never waits.
        EXPECT_EQ(converter.exitCode(), row.status) << errorOutput;
        if (row.status == 0)
            EXPECT_EQ(contentOf(output), whole());
        else
            EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"My Song.flv"});
        const std::vector<std::string> given = readLines(tools.file("arguments"));
        // ffmpeg is told to read pipe:0, gets the input bytes through the converter, and never
        // sees the input path.
        EXPECT_NE(std::find(given.begin(), given.end(), "pipe:0"), given.end());
        EXPECT_EQ(contentOf(tools.file("received")), contentOf(input)) << "ffmpeg's input";
        EXPECT_EQ(std::find(given.begin(), given.end(), input), given.end());
    }
    // After the loop, errorOutput holds the last row's stderr, the short output's.
    EXPECT_NE(errorOutput.find("the output lasts 1.5"), std::string::npos) << errorOutput;
}

// What ffmpeg reads on standard input could not be checked without the file it arrives in.
TEST_F(AvfProgram, FedOnStandardInputWithoutTheArrivingFileFfmpegNeverRuns)
{
    fedOnStdin = true;
    // Without the arriving file, the converter must refuse before running ffmpeg.
    arrivingFileGiven = false;
    EXPECT_EQ(run({"-i", input, "-y", "-f", "mp3", output}), 1);
    EXPECT_NE(errorOutput.find("avf.dll: " + output +
                               ": fed on standard input, the arriving file is not on descriptor 3"),
              std::string::npos)
        << errorOutput;
    // The script writes "arguments" first, so its absence proves ffmpeg was never started.
    EXPECT_FALSE(std::filesystem::exists(tools.file("arguments"))) << "ffmpeg ran";
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"My Song.flv"});
}

TEST_F(AvfProgram, WithoutItsCheckingModuleFfmpegNeverRunsAndNothingIsNamed)
{
    TempFolder alone;
    // The copy sits alone in an empty folder, where the checking module cannot be loaded.
    std::filesystem::copy_file(program, alone.file("avf.dll"));
    // The fixture is made anew for each test, so this change reaches no other test.
    program = alone.file("avf.dll");
    EXPECT_EQ(run({"-i", input, "-y", "-f", "mp3", output}), 1);
    EXPECT_NE(errorOutput.find("avf.dll: " + output + ": cannot load the checking module: "),
              std::string::npos)
        << errorOutput;
    EXPECT_FALSE(std::filesystem::exists(tools.file("arguments"))) << "ffmpeg ran";
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"My Song.flv"});
}

TEST_F(AvfProgram, OutputWithNoFormatNamedIsStagedUnderAHiddenNameWithItsExtension)
{
    writeFile(output, "old");
    EXPECT_EQ(run({"-i", input, "-y", output}), 0) << errorOutput;
    // The last argument ffmpeg got is the staging path, since the output's name is not passed.
    const std::string target = readLines(tools.file("arguments")).back();
    EXPECT_EQ(std::filesystem::path(target).parent_path(), folder.path());
    EXPECT_EQ(std::filesystem::path(target).filename().string().rfind(".drevolk-", 0), 0u);
    EXPECT_EQ(std::filesystem::path(target).extension(), ".mp3") << "ffmpeg reads the format there";
    EXPECT_EQ(contentOf(output), whole());
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"My Song.flv", "My Song.mp3"}));
}

// Without -y an existing output is an error before anything runs; once removed, the same arguments
// succeed.
TEST_F(AvfProgram, WithoutOverwriteAnEarlierOutputStaysAndFfmpegNeverRuns)
{
    writeFile(output, "old");
    EXPECT_NE(run({"-i", input, "-f", "mp3", output}), 0);
    EXPECT_NE(errorOutput.find("already exists"), std::string::npos) << errorOutput;
    EXPECT_FALSE(std::filesystem::exists(tools.file("arguments")));
    EXPECT_EQ(contentOf(output), "old");

    std::filesystem::remove(output);
    EXPECT_EQ(run({"-i", input, "-f", "mp3", output}), 0) << errorOutput;
    EXPECT_EQ(contentOf(output), whole());
}

TEST_F(AvfProgram, OutputThatLooksLikeAnOptionIsStillTheOutput)
{
    converter.setWorkingDirectory(QString::fromStdString(folder.path()));
    // Run in the output's folder; "-sameq" is a relative output name, taken as the output because
    // it is the last argument.
    EXPECT_EQ(run({"-i", input, "-y", "-f", "mp3", "-sameq"}), 0) << errorOutput;
    EXPECT_EQ(contentOf(folder.file("-sameq")), whole());
}

TEST_F(AvfProgram, KilledMidRunLeavesNoFileBehind)
{
    writeFile(output, "old");
    // The script stops after 1000 bytes and sleeps, so both kills land in the middle of writing.
    touchFile(tools.file("hang"));
    start({"-i", input, "-y", "-f", "mp3", output});
    // The pid is recorded before exec, so it is that of the sleep the shell turns into.
    const auto ffmpeg = waitForPid(tools.file("pid"));
    ASSERT_TRUE(ffmpeg);
    ::kill(*ffmpeg, SIGKILL);
    ::kill(static_cast<pid_t>(converter.processId()), SIGKILL);
    ASSERT_TRUE(converter.waitForFinished(60000));

    // SIGKILL allows no cleanup; the old output survives because the partial MP3 never had a name.
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"My Song.flv", "My Song.mp3"}));
    EXPECT_EQ(contentOf(output), "old");
}

TEST_F(AvfProgram, KilledAloneItTakesItsFfmpegWithIt)
{
    touchFile(tools.file("hang"));
    start({"-i", input, "-y", "-f", "mp3", output});
    const auto ffmpeg = waitForPid(tools.file("pid"));
    ASSERT_TRUE(ffmpeg);
    ::kill(static_cast<pid_t>(converter.processId()), SIGKILL);
    ASSERT_TRUE(converter.waitForFinished(60000));
    // Only the converter is killed; its ffmpeg must be gone within the wait.
    EXPECT_TRUE(waitUntil([&] { return processEnded(*ffmpeg); }, 1000)) << "ffmpeg outlived it";
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"My Song.flv"});
}

// As the program ends it when leaving: its whole group is asked to end.
TEST_F(AvfProgram, AskedToEndItWaitsForFfmpegAndLeavesNoStagedFile)
{
    // The converter leads its own group, which the script joins, so the negative pid signals both
    // and not the test.
    converter.setChildProcessModifier([] { ::setpgid(0, 0); });
    for (const bool formatNamed : {true, false}) {
        SCOPED_TRACE(formatNamed ? "unnamed staging" : "hidden staging");
        // Removing the pid file keeps waitForPid from seeing the previous run's pid.
        std::filesystem::remove(tools.file("pid"));
        writeFile(output, "old");
        touchFile(tools.file("hang"));
        Words arguments{"-i", input, "-y"};
        if (formatNamed)
            arguments.insert(arguments.end(), {"-f", "mp3"});
        arguments.push_back(output);
        start(arguments);
        const auto ffmpeg = waitForPid(tools.file("pid"));
        ASSERT_TRUE(ffmpeg);
        ::kill(-static_cast<pid_t>(converter.processId()), SIGTERM);
        ASSERT_TRUE(converter.waitForFinished(60000));
        EXPECT_EQ(converter.exitStatus(), QProcess::NormalExit);
        // The sleep dies of SIGTERM; the converter reports it as 128 plus the signal, 143.
        EXPECT_EQ(converter.exitCode(), 128 + SIGTERM) << "ffmpeg's end is its own";
        EXPECT_TRUE(processEnded(*ffmpeg));
        EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"My Song.flv", "My Song.mp3"}));
        EXPECT_EQ(contentOf(output), "old");
    }
}

TEST_F(AvfProgram, SaysSoWhenFfmpegIsMissing)
{
    std::filesystem::remove(tools.file("ffmpeg"));
    // An environment with only tools on PATH and the script removed, so no ffmpeg can be found.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QString::fromStdString(tools.path()));
    converter.setProcessEnvironment(environment);
    converter.start(QString::fromStdString(binaryFolder() + "/avf.dll"),
                    toArguments({"-i", input, "-y", "-f", "mp3", output}));
    ASSERT_TRUE(converter.waitForFinished(60000));
    EXPECT_NE(converter.exitCode(), 0);
    EXPECT_NE(converter.readAllStandardError().toStdString().find("ffmpeg was not found"),
              std::string::npos);
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"My Song.flv"});
}

// A step on the way to the disk that fails (made to fail by a preloaded shim) fails the job.
TEST_F(AvfProgram, AFailedStepOnTheWayToTheDiskFailsTheJob)
{
    struct Row {
        const char* fault;
        const char* reason;
        // The MP3 already had its name when the step failed.
        bool named;
    };
    // The named row's fault comes after the rename, so the new MP3 is already in place; the others
    // fail before it.
    const Row rows[] = {
        {"fsync-file", "cannot write the output to the disk: Input/output error", false},
        {"fsync-folder", "cannot write its folder to the disk: Input/output error", true},
        {"tag-write", "the tag could not be written: Input/output error", false},
    };
    tagged = true;
    std::filesystem::remove(tools.file("made"));
    // Tagged with a roomy MP3, so the run reaches the tag-write step.
    std::filesystem::copy_file(sounds().roomy(), tools.file("made"));
    const char* asan = std::getenv("ASAN_OPTIONS");
    // verify_asan_link_order=0 lets a sanitizer build start with a library preloaded ahead of its
    // runtime.
    extraEnvironment["ASAN_OPTIONS"] =
        std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
    extraEnvironment["LD_PRELOAD"] = binaryFolder() + "/fault_shim.so";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        writeFile(output, "old");
        extraEnvironment["DREVOLK_TEST_FAULT"] = row.fault;
        EXPECT_EQ(run({"-i", input, "-y", "-f", "mp3", output}), 1);
        EXPECT_NE(errorOutput.find("avf.dll: " + output + ": " + row.reason), std::string::npos)
            << errorOutput;
        EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"My Song.flv", "My Song.mp3"}));
        if (row.named)
            EXPECT_EQ(contentOf(output).size(), std::filesystem::file_size(sounds().roomy()));
        else
            EXPECT_EQ(contentOf(output), "old");
    }
}

// A termination request that comes once ffmpeg has ended, while the MP3 is written to the disk,
// still keeps it from being published.
TEST_F(AvfProgram, ATerminationRequestAfterFfmpegEndedKeepsTheOutputFromItsName)
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    extraEnvironment["ASAN_OPTIONS"] =
        std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
    extraEnvironment["LD_PRELOAD"] = binaryFolder() + "/fault_shim.so";
    // The test waits for the mark file, which shows the converter has reached flushing, and
    // signals only then.
    extraEnvironment["DREVOLK_TEST_FAULT"] = "fsync-wait";
    extraEnvironment["DREVOLK_TEST_MARK"] = tools.file("flushing");
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        std::filesystem::remove(tools.file("flushing"));
        writeFile(output, "old");
        start({"-i", input, "-y", "-f", "mp3", output});
        ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(tools.file("flushing")); }));
        ::kill(static_cast<pid_t>(converter.processId()), signal);
        ASSERT_TRUE(converter.waitForFinished(60000));
        EXPECT_EQ(converter.exitStatus(), QProcess::NormalExit);
        // Each of the three signals gives status 128 plus its number, and the old output stays.
        EXPECT_EQ(converter.exitCode(), 128 + signal);
        EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"My Song.flv", "My Song.mp3"}));
        EXPECT_EQ(contentOf(output), "old");
    }
}

// However it is staged and named, a published output leaves no hidden name behind; without -y
// an output that appeared meanwhile is kept.
TEST_F(AvfProgram, APublishedOutputLeavesNoHiddenNameAndWithoutOverwriteReplacesNothing)
{
    // All four combinations of -y and staging style must publish and leave only the two files.
    for (const bool overwrite : {true, false}) {
        for (const bool formatNamed : {true, false}) {
            SCOPED_TRACE(std::string(overwrite ? "-y" : "no -y") +
                         (formatNamed ? ", unnamed staging" : ", hidden staging"));
            std::filesystem::remove(output);
            Words arguments{"-i", input};
            if (overwrite)
                arguments.push_back("-y");
            if (formatNamed)
                arguments.insert(arguments.end(), {"-f", "mp3"});
            arguments.push_back(output);
            EXPECT_EQ(run(arguments), 0) << errorOutput;
            EXPECT_EQ(namesIn(folder.path()),
                      (std::set<std::string>{"My Song.flv", "My Song.mp3"}));
            EXPECT_EQ(contentOf(output), whole());

            if (overwrite)
                continue;
            std::filesystem::remove(output);
            // The script writes "other" to the output path mid-run, after the converter found it
            // free. Naming must then fail with EEXIST rather than replace it.
            writeFile(tools.file("appear"), output);
            EXPECT_EQ(run(arguments), 1);
            std::filesystem::remove(tools.file("appear"));
            EXPECT_NE(errorOutput.find("cannot name the output: File exists"), std::string::npos)
                << errorOutput;
            EXPECT_EQ(namesIn(folder.path()),
                      (std::set<std::string>{"My Song.flv", "My Song.mp3"}));
            EXPECT_EQ(contentOf(output), "other\n");
        }
    }
}

// A converter killed between naming its output twice leaves a hidden file: the next one in that
// folder removes it, and nothing else.
TEST_F(AvfProgram, HiddenFilesOfConvertersNoLongerRunningAreRemovedAtTheNextRun)
{
    // A pid far above the kernel's limit, so no process holds it.
    const std::string gone = std::to_string(std::numeric_limits<int>::max() - 1);
    // The test's own pid is alive but not a converter's, so its file is removed too.
    const std::string alive = std::to_string(::getpid());
    for (const std::string& name :
         {".drevolk-" + gone + "-0", ".drevolk-" + gone + "-a1B2c3.mp3", ".drevolk-" + alive + "-0",
          std::string(".drevolk-notes"), std::string("Other.mp3")})
        writeFile(folder.file(name), "left");
    // A folder with a matching name is kept; only files are removed, and names without a pid are
    // left alone.
    std::filesystem::create_directory(folder.file(".drevolk-" + gone + "-folder"));
    EXPECT_EQ(run({"-i", input, "-y", "-f", "mp3", output}), 0) << errorOutput;
    EXPECT_EQ(namesIn(folder.path()),
              (std::set<std::string>{"My Song.flv", "My Song.mp3", ".drevolk-notes", "Other.mp3",
                                     ".drevolk-" + gone + "-folder"}))
        << "a living process that is not a converter holds no hidden file either";
}

} // namespace

} // namespace drevolk::test

// SPDX-License-Identifier: GPL-3.0-or-later
// avf.dll runs ffmpeg confined: a stand-in ffmpeg that tries what a decoder taken over by a
// hostile video would try is denied each act, and the conversion fails, leaving nothing.
#include "convert/sound_files.h"
#include "support/temp_folder.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace drevolk::test {

namespace {

namespace fs = std::filesystem;

// The syscall returns the highest Landlock ABI version the kernel offers, or -1 when it has none
// or has it switched off, so only a positive result means Landlock can be used.
bool kernelHasLandlock()
{
    // Asks for the version: 1 << 0.
    return ::syscall(SYS_landlock_create_ruleset, nullptr, 0, 1U) > 0;
}

// A socket on a free loopback port, never read by the test, so that whatever reached it stays
// there to be seen.
class LoopbackSocket {
public:
    // The socket is non-blocking so that reached() can poll without waiting. The zeroed address
    // has port 0, so bind lets the kernel pick a free loopback port, which getsockname then reads
    // back.
    explicit LoopbackSocket(int type) : fd_(::socket(AF_INET, type | SOCK_NONBLOCK, 0))
    {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size);
        // Only a stream socket listens; a datagram socket can receive as soon as it is bound.
        if (type == SOCK_STREAM)
            ::listen(fd_, 4);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackSocket() { ::close(fd_); }
    // Copying is deleted so that only one object ever closes the descriptor.
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    int port() const { return port_; }
    // Whether a connection or a datagram came.
    bool reached() const
    {
        // On the non-blocking socket, accept fails at once on a datagram socket or an empty queue,
        // and recv fails at once when no datagram waits, so the check ends immediately either way;
        // an accepted connection is closed, and any success counts as reached.
        char byte;
        const int taken = ::accept(fd_, nullptr, nullptr);
        if (taken >= 0)
            ::close(taken);
        return taken >= 0 || ::recv(fd_, &byte, 1, 0) >= 0;
    }

private:
    int fd_;
    int port_ = 0;
};

// One forbidden act: `name` labels the failure trace, and `act` is the word handed over in
// FORBIDDEN_ACT.
struct Act {
    const char* name;
    const char* act;
    // Where the act reaches, in the test's folders: "home/secret", "elsewhere/new", …
    const char* path;
    // What avf.dll's standard error shows of the denial.
    const char* denial;
};

// Path acts reach into folders made in SetUp; network acts get a port instead of a path. The last
// two rows are stopped by resource limits rather than by a refusal, so their expected text names
// the signal that ended ffmpeg.
const Act Acts[] = {
    {"read a file in the home folder", "read", "home/secret", "forbidden act read: denied"},
    {"write a new file in the home folder", "write", "home/new", "forbidden act write: denied"},
    {"write in another folder", "write", "elsewhere/new", "forbidden act write: denied"},
    {"write a new file beside its output", "write", "downloads/new.mp3",
     "forbidden act write: denied"},
    {"connect over TCP", "tcp", "", "forbidden act tcp: denied"},
    {"send over UDP", "udp", "", "forbidden act udp: denied"},
    {"run a shell", "shell", "", "forbidden act shell: denied"},
    {"trace its parent", "ptrace", "", "forbidden act ptrace: denied"},
    {"map 16 GiB", "map", "", "forbidden act map: denied"},
    {"write past its file-size limit", "grow", "",
     "ffmpeg was ended by a signal (File size limit exceeded): it wrote more"},
    {"spin past its processor time", "spin", "",
     "ffmpeg was ended by a signal (CPU time limit exceeded): it took more processor time"},
};

class AvfConfinement : public ::testing::Test {
protected:
    // The clip to convert lives in downloads, so after each row that folder must hold only it.
    void SetUp() override
    {
        for (const char* name : {"home", "elsewhere", "downloads"})
            fs::create_directory(folder.file(name));
        std::ofstream(folder.file("home/secret")) << "the user's key";
        ASSERT_TRUE(makeFlvClip(source, 1, 22050, 1));
    }

    // avf.dll's status; its standard error in `errors`. With `act`, the stand-in ffmpeg comes
    // first on the PATH and tries it.
    int convert(const Act* act, int port, bool withoutLandlock, std::string& errors)
    {
        // Starting from the system environment keeps every other variable; prepending the
        // forbidden folder makes its ffmpeg the one found first on PATH.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (act != nullptr) {
            environment.insert(QStringLiteral("PATH"),
                               QString::fromStdString(binaryFolder() + "/forbidden:") +
                                   environment.value(QStringLiteral("PATH")));
            environment.insert(QStringLiteral("FORBIDDEN_ACT"), QString::fromUtf8(act->act));
            environment.insert(QStringLiteral("FORBIDDEN_PATH"),
                               QString::fromStdString(folder.file(act->path)));
            environment.insert(QStringLiteral("FORBIDDEN_PORT"), QString::number(port));
        }
        // The variable is set only when asked for, so the first test always runs avf.dll with
        // Landlock on.
        if (withoutLandlock)
            environment.insert(QStringLiteral("DREVOLK_WITHOUT_LANDLOCK"), QStringLiteral("1"));
        QProcess avf;
        avf.setProcessEnvironment(environment);
        QStringList arguments;
        // Output goes to downloads/clip.mp3, beside the source.
        for (const std::string& word :
             {std::string("-i"), source, std::string("-y"), std::string("-f"), std::string("mp3"),
              std::string("-acodec"), std::string("mp3"), std::string("-ab"), std::string("160"),
              std::string("-ar"), std::string("44100"), std::string("-ac"), std::string("2"), mp3})
            arguments << QString::fromStdString(word);
        avf.start(QString::fromStdString(binaryFolder() + "/avf.dll"), arguments);
        EXPECT_TRUE(avf.waitForFinished(90000));
        errors = avf.readAllStandardError().toStdString();
        // A run ended by a signal is reported as -1, which the callers' non-zero checks also
        // accept as failure.
        return avf.exitStatus() == QProcess::NormalExit ? avf.exitCode() : -1;
    }

    // Only names are collected, so comparing with {"clip.flv"} catches any MP3, new.mp3 or
    // leftover temporary file.
    std::set<std::string> downloads() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.file("downloads")))
            names.insert(entry.path().filename().string());
        return names;
    }

    TempFolder folder;
    // These depend on `folder` being declared above them, since members are initialised in
    // declaration order.
    const std::string source = folder.file("downloads/clip.flv");
    const std::string mp3 = folder.file("downloads/clip.mp3");
};

TEST_F(AvfConfinement, EachForbiddenActIsDeniedAndTheConversionFailsLeavingNothing)
{
    if (!kernelHasLandlock())
        GTEST_SKIP() << "this kernel offers no Landlock";
    for (const Act& act : Acts) {
        SCOPED_TRACE(act.name);
        // Fresh sockets for each row keep a connection made in one row from being seen in another.
        const LoopbackSocket tcp(SOCK_STREAM);
        const LoopbackSocket udp(SOCK_DGRAM);
        // The UDP act gets the datagram socket's port; every other act is given the TCP socket's
        // port.
        const int port = std::string(act.act) == "udp" ? udp.port() : tcp.port();
        std::string errors;
        EXPECT_NE(convert(&act, port, false, errors), 0) << errors;
        EXPECT_NE(errors.find(act.denial), std::string::npos) << errors;
        // Any mention of "allowed" in the errors fails the row, whatever the act.
        EXPECT_EQ(errors.find("allowed"), std::string::npos) << errors;
        EXPECT_EQ(downloads(), std::set<std::string>{"clip.flv"});
        EXPECT_FALSE(fs::exists(folder.file("home/new")));
        EXPECT_FALSE(fs::exists(folder.file("elsewhere/new")));
        // Both sockets are checked in every row, not just the network ones.
        EXPECT_FALSE(tcp.reached());
        EXPECT_FALSE(udp.reached());
    }
}

TEST_F(AvfConfinement, WithoutLandlockItSaysSoOnceAndTheRestStillHolds)
{
    std::string errors;
    // With no act the real ffmpeg runs, so this conversion must succeed with Landlock switched
    // off.
    ASSERT_EQ(convert(nullptr, 0, true, errors), 0) << errors;
    EXPECT_TRUE(fs::exists(mp3));
    const std::string notice =
        "avf.dll: Landlock is not available (DREVOLK_WITHOUT_LANDLOCK is set)";
    const auto first = errors.find(notice);
    EXPECT_NE(first, std::string::npos) << errors;
    // Searching again from just past the first match proves the notice is printed exactly once.
    EXPECT_EQ(errors.find(notice, first + 1), std::string::npos) << errors;

    // Removing the MP3 lets the final downloads() check show that the failing run left nothing.
    fs::remove(mp3);
    const LoopbackSocket tcp(SOCK_STREAM);
    // Even with Landlock switched off, the TCP connect is expected to be denied.
    const Act connect{"connect over TCP", "tcp", "", "forbidden act tcp: denied"};
    EXPECT_NE(convert(&connect, tcp.port(), true, errors), 0) << errors;
    EXPECT_NE(errors.find(connect.denial), std::string::npos) << errors;
    EXPECT_FALSE(tcp.reached());
    EXPECT_EQ(downloads(), std::set<std::string>{"clip.flv"});
}

} // namespace

} // namespace drevolk::test

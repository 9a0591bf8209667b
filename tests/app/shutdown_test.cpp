#include "app/form1_fixture.h"

#include <QElapsedTimer>
#include <QThread>
#include <filesystem>

namespace drevolk::test {
namespace {

namespace fs = std::filesystem;

using Shutdown = Form1Test;

TEST_F(Shutdown, RemovesThePreviewFileAndReleasesTheEngine)
{
    writeFile(downloaded("preview.tmp"));
    form.Form_QueryUnload();
    form.Form_Unload();
    EXPECT_FALSE(fs::exists(downloaded("preview.tmp")));
    EXPECT_EQ(form.AVC1(), nullptr);

    form.Form_QueryUnload();
    form.Form_Unload();
}

TEST_F(Shutdown, LetsARunningConversionFinishOnItsOwn)
{
    installConverter(0, "sleep 1");
    startConversion("Closing");
    form.Form_QueryUnload();
    form.Form_Unload();

    QElapsedTimer clock;
    clock.start();
    while (!fs::exists(downloaded("Closing.mp3")) && clock.elapsed() < 20000)
        QThread::msleep(50);
    EXPECT_TRUE(fs::exists(downloaded("Closing.mp3")));
    EXPECT_TRUE(fs::exists(downloaded("Closing.flv")));
    EXPECT_EQ(completes, 0);
}

} // namespace
} // namespace drevolk::test

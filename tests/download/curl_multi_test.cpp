// SPDX-License-Identifier: GPL-3.0-or-later
// libcurl on the event loop: a transfer curl still holds is never freed, and curl is woken only
// when it asked to be or while a transfer connects.
#include "download/curl_file_read.h"
#include "download/curl_multi.h"
#include "fixtures/standin_site.h"
#include "support/temp_folder.h"

#include <QTest>
#include <gtest/gtest.h>

namespace drevolk::test {
namespace {

constexpr int Patience = 30000;

// A transfer that stops itself from inside curl's write callback, where curl refuses to let go.
struct SelfStopping {
    CurlMulti* multi = nullptr;
    CURL* easy = nullptr;
    bool stopped = false;
    bool freed = false;
    bool freedInsideCurl = false;

    static std::size_t onBody(char*, std::size_t size, std::size_t count, void* self)
    {
        auto* transfer = static_cast<SelfStopping*>(self);
        if (!std::exchange(transfer->stopped, true)) {
            transfer->multi->remove(transfer->easy);
            transfer->freedInsideCurl = transfer->freed;
        }
        return size * count;
    }
};

TEST(CurlMulti, TransferStoppedWhileCurlRunsItIsFreedOnlyOnceCurlLetsGo)
{
    StandInSite site;
    ASSERT_TRUE(site.listen());
    site.addGeneratedVideo("v", 1024 * 1024);
    const std::string address = site.address("/get_video.php?video_id=v&t=token");
    CurlMulti multi;
    SelfStopping transfer;
    transfer.multi = &multi;
    transfer.easy = curl_easy_init();
    ASSERT_NE(transfer.easy, nullptr);
    ASSERT_EQ(curl_easy_setopt(transfer.easy, CURLOPT_URL, address.c_str()), CURLE_OK);
    ASSERT_EQ(curl_easy_setopt(transfer.easy, CURLOPT_WRITEFUNCTION, &SelfStopping::onBody),
              CURLE_OK);
    ASSERT_EQ(curl_easy_setopt(transfer.easy, CURLOPT_WRITEDATA, &transfer), CURLE_OK);
    std::shared_ptr<void> owner(transfer.easy, [&transfer](void* easy) {
        curl_easy_cleanup(static_cast<CURL*>(easy));
        transfer.freed = true;
    });
    bool told = false;
    ASSERT_TRUE(multi.add(transfer.easy, std::move(owner), [&told](CURLcode) { told = true; }));

    ASSERT_TRUE(QTest::qWaitFor([&] { return transfer.freed; }, Patience));
    EXPECT_TRUE(transfer.stopped);
    EXPECT_FALSE(transfer.freedInsideCurl);
    EXPECT_FALSE(told);
}

TEST(CurlMulti, NoWakeOfItsOwnOnceTheTransferIsConnected)
{
    StandInSite site;
    ASSERT_TRUE(site.listen());
    site.addGeneratedVideo("v", 1024 * 1024);
    site.videoDelivery.stallAfter = 1000;
    ReadLimits limits;
    limits.silence = std::chrono::seconds(20);
    TempFolder folder;
    CurlMulti multi;
    SteadyWaitClock clock;
    Reachability desktop;
    bool begun = false;
    CurlFileRead read(site.address("/get_video.php?video_id=v&t=token"), folder.file("a.flv"),
                      limits, multi, clock, desktop, [&begun](const AsyncProperty& report, bool) {
                          begun = begun || report.StatusCode == ReadStatus::BeginDownloadData;
                      });
    int wakes = 0;
    QObject::connect(&multi, &CurlMulti::woke, &multi, [&wakes] { ++wakes; });
    read.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return begun; }, Patience));
    QTest::qWait(100);

    // A stalled body: curl waits on its socket, and on a timer of its own now and then (about once
    // a second). Woken every 250 ms as well, this would be 6 or more.
    wakes = 0;
    QTest::qWait(1500);
    EXPECT_LE(wakes, 3);
}

} // namespace
} // namespace drevolk::test

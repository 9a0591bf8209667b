// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1_fixture.h"

#include <QCoreApplication>
#include <sstream>

namespace drevolk::test {
namespace {

std::string watch(const std::string& id)
{
    return "http://www.youtube.com/watch?v=" + id;
}

struct Arrival {
    enum Kind { HandedOver, Pasted, Entered } kind;
    std::string text;
};

enum class End { Finish, Cancel, Close };

struct LineCase {
    const char* name;
    // The running job is downloading; otherwise its page is still on its way.
    bool pageArrived;
    std::vector<Arrival> arrivals;
    std::size_t waiting;
    End end;
    // The ids of the jobs that started after the first, in order.
    std::vector<std::string> started;
    // Each "Error" box, with the id of the last job started when it was shown.
    std::vector<std::string> errorBoxes;
    // The job log's lines, oldest first: each outcome and the id of its address.
    std::vector<std::string> outcomes;
};

// Each case is listed under its name.
void PrintTo(const LineCase& c, std::ostream* out)
{
    *out << c.name;
}

class AddressLineTest : public Form1Test, public ::testing::WithParamInterface<LineCase> {
protected:
    void arrive(const Arrival& arrival)
    {
        switch (arrival.kind) {
        case Arrival::HandedOver:
            form.takeAddress(arrival.text);
            break;
        case Arrival::Pasted:
            form.pasteAddresses(arrival.text);
            break;
        case Arrival::Entered:
            txturl.setText(arrival.text);
            form.txturl_Enter();
            break;
        }
    }

    // The job being fetched arrives, downloads and is converted.
    void finishJob(const std::string& id, bool pageArrived = false)
    {
        if (!pageArrived)
            pageArrives(id, id + "&t=tok");
        writeFile(downloaded(id + ".flv"));
        emit downYouTube.DownloadComplete(1, downloaded(id + ".flv"));
        tickUntilComplete();
    }

    // Lets the line move on, finishing each job it starts; the ids of those jobs.
    std::vector<std::string> runLine()
    {
        std::vector<std::string> started;
        for (int idle = 0; idle < 5; ++idle) {
            const std::string before = Wsc.URL;
            QCoreApplication::processEvents();
            if (Wsc.URL == before)
                continue;
            idle = 0;
            lastStarted = Wsc.URL.substr(Wsc.URL.find("v=") + 2);
            started.push_back(lastStarted);
            finishJob(lastStarted);
        }
        return started;
    }

    // Each line of the job log as its outcome and the id of its address.
    std::vector<std::string> outcomes() const
    {
        std::vector<std::string> result;
        for (const std::string& line : logLines()) {
            std::istringstream in(line);
            std::vector<std::string> fields(5);
            for (std::string& field : fields)
                std::getline(in, field, '\t');
            if (fields[3] == "Not started") {
                EXPECT_EQ(fields[4], "The program was closed");
            }
            if (fields[3] == "Interrupted") {
                EXPECT_EQ(fields[4].rfind("The program was closed ", 0), 0U) << fields[4];
                EXPECT_EQ(fields[2], "") << "nothing of it is kept";
            }
            result.push_back(fields[3] + " " + fields[1].substr(fields[1].find("v=") + 2));
        }
        return result;
    }

    std::string lastStarted = "first";
};

const LineCase lineCases[] = {
    {"three hand-overs during a download",
     true,
     {{Arrival::HandedOver, watch("a")},
      {Arrival::HandedOver, watch("b")},
      {Arrival::HandedOver, watch("c")}},
     3,
     End::Finish,
     {"a", "b", "c"},
     {},
     {"Converted first", "Converted a", "Converted b", "Converted c"}},
    {"a paste of three, split at blanks and line ends and tidied in turn",
     true,
     {{Arrival::Pasted,
       " " + watch("a") + "\r\n http://youtube.com/watch?v=b\t" + watch("c") + "\n"}},
     3,
     End::Finish,
     {"a", "b", "c"},
     {},
     {"Converted first", "Converted a", "Converted b", "Converted c"}},
    {"an address running or waiting is not added again, however it is written",
     true,
     {{Arrival::HandedOver, watch("a")},
      {Arrival::Pasted, watch("a") + " http://youtube.com/watch?v=b"},
      {Arrival::HandedOver, "http://youtube.com/watch?v=first"},
      {Arrival::Entered, "http://http://www.youtube.com/watch?v=b"}},
     2,
     End::Finish,
     {"a", "b"},
     {},
     {"Converted first", "Converted a", "Converted b"}},
    {"an invalid address gets its box in its turn, then the line goes on",
     true,
     {{Arrival::HandedOver, watch("a")},
      {Arrival::HandedOver, "https://www.youtube.com/watch?v=x"},
      {Arrival::HandedOver, watch("b")}},
     3,
     End::Finish,
     {"a", "b"},
     {"Not a valid YouTube Address after a"},
     {"Converted first", "Converted a", "Converted b"}},
    {"addresses handed over or entered while the page is fetched wait too",
     false,
     {{Arrival::HandedOver, watch("a")}, {Arrival::Entered, watch("b")}},
     2,
     End::Finish,
     {"a", "b"},
     {},
     {"Converted first", "Converted a", "Converted b"}},
    {"CANCEL ends the running job only, and the next starts",
     true,
     {{Arrival::HandedOver, watch("a")}, {Arrival::HandedOver, watch("b")}},
     2,
     End::Cancel,
     {"a", "b"},
     {},
     {"Cancelled first", "Converted a", "Converted b"}},
    {"CANCEL during the page fetch: the next replaces the fetch",
     false,
     {{Arrival::HandedOver, watch("a")}},
     1,
     End::Cancel,
     {"a"},
     {},
     {"Converted a"}},
    {"closing during a download with two waiting logs all three",
     true,
     {{Arrival::HandedOver, watch("a")}, {Arrival::Pasted, watch("b")}},
     2,
     End::Close,
     {},
     {},
     {"Interrupted first", "Not started a", "Not started b"}},
    {"closing while the page is read logs it too",
     false,
     {{Arrival::HandedOver, watch("a")}},
     1,
     End::Close,
     {},
     {},
     {"Interrupted first", "Not started a"}},
};

TEST_P(AddressLineTest, EveryAddressThatCameDuringAJobBecomesAJobInTurn)
{
    const LineCase& c = GetParam();
    SCOPED_TRACE(c.name);
    installConverter();
    std::vector<std::string> errorBoxes;
    messageBox.whileShown = [&](const RecordingMessageBox::Shown& box) {
        if (box.title == "Error")
            errorBoxes.push_back(box.text + " after " + lastStarted);
    };

    form.takeAddress(watch("first"));
    if (c.pageArrived)
        pageArrives("first", "first&t=tok");
    for (const Arrival& arrival : c.arrivals)
        arrive(arrival);
    EXPECT_EQ(form.addressLine().waiting().size(), c.waiting);
    EXPECT_EQ(SB1.secondPanel, std::to_string(c.waiting) + " waiting");
    EXPECT_EQ(Wsc.URL, watch("first")) << "nothing that waits is fetched";

    switch (c.end) {
    case End::Finish:
        finishJob("first", c.pageArrived);
        break;
    case End::Cancel:
        form.cmdCancel_Click();
        break;
    case End::Close:
        form.Form_QueryUnload();
        form.Form_Unload();
        break;
    }
    EXPECT_EQ(runLine(), c.started);
    EXPECT_EQ(errorBoxes, c.errorBoxes);
    EXPECT_EQ(outcomes(), c.outcomes);
    EXPECT_TRUE(form.addressLine().waiting().empty());
    EXPECT_EQ(SB1.secondPanel, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, AddressLineTest, ::testing::ValuesIn(lineCases));

using AddressLineIdle = AddressLineTest;

// Nothing runs: a paste fills the box as it always did, and only what is left over waits, in view.
TEST_F(AddressLineIdle, APasteOfSeveralFillsTheBoxAndTheRestWaitsForDownload)
{
    installConverter();
    form.pasteAddresses(watch("a") + "\n" + watch("b") + " " + watch("c"));
    EXPECT_EQ(txturl.text(), watch("a"));
    EXPECT_EQ(Wsc.URL, "") << "a paste starts nothing";
    EXPECT_EQ(SB1.secondPanel, "2 waiting");
    EXPECT_EQ(SB1.secondPanelToolTip, watch("b") + "\n" + watch("c"));

    form.command1_Click();
    EXPECT_EQ(Wsc.URL, watch("a"));
    finishJob("a");
    EXPECT_EQ(runLine(), (std::vector<std::string>{"b", "c"}));
}

} // namespace
} // namespace drevolk::test

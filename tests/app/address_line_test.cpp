// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1_fixture.h"

#include <QCoreApplication>
#include <sstream>

namespace drevolk::test {
namespace {

// The watch address for an id. runLine and outcomes recover the id as whatever follows "v=", so
// watch("b") comes back as "b".
std::string watch(const std::string& id)
{
    return "http://www.youtube.com/watch?v=" + id;
}

// One way an address reaches the form while a job runs; arrive maps each kind to the form's own
// entry point.
struct Arrival {
    enum Kind { HandedOver, Pasted, Entered } kind;
    std::string text;
};

// How the first job ends: its download finishes and is converted, CANCEL is pressed, or the window
// closes through QueryUnload and then Unload.
enum class End { Finish, Cancel, Close };

// One row of lineCases. `waiting` is the count expected in the line right after the arrivals,
// before the first job ends.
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
    // Entered sets the box's text before calling txturl_Enter, which takes the address from the
    // box, just as a user's Enter key would.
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
        // When the running job is already downloading, its page came before the arrivals, so it is
        // not delivered a second time.
        if (!pageArrived)
            pageArrives(id, id + "&t=tok");
        writeFile(downloaded(id + ".flv"));
        // The FLV is written before the completion signal so the conversion has a file to read;
        // tickUntilComplete then drives the converter until it ends.
        emit downYouTube.DownloadComplete(1, downloaded(id + ".flv"));
        tickUntilComplete();
    }

    // Lets the line move on, finishing each job it starts; the ids of those jobs.
    std::vector<std::string> runLine()
    {
        std::vector<std::string> started;
        // Stops after five event passes in a row that start nothing. Each start resets the count,
        // so a job that begins a pass or two late is still caught. A start shows as a new Wsc.URL,
        // the address the page fetch was given.
        for (int idle = 0; idle < 5; ++idle) {
            const std::string before = Wsc.URL;
            QCoreApplication::processEvents();
            if (Wsc.URL == before)
                continue;
            idle = 0;
            // Keeps the started job's id so that each Error box shown afterwards is recorded
            // against it.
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
            // A log line is tab-separated: field 1 holds the address and field 3 the outcome. A
            // line for watch("a") that was converted becomes "Converted a". Only the first five
            // fields are read.
            std::vector<std::string> fields(5);
            for (std::string& field : fields)
                std::getline(in, field, '\t');
            result.push_back(fields[3] + " " + fields[1].substr(fields[1].find("v=") + 2));
        }
        return result;
    }

    // The addresses the line on disk holds, the one that ran first.
    std::vector<std::string> kept()
    {
        // The addresses as takeUp returns them from the store. After Finish or Cancel the cases
        // expect none; after a close they expect the running address followed by every waiting
        // one.
        std::vector<std::string> addresses;
        for (const KeptJob& job : store.takeUp())
            addresses.push_back(job.address);
        return addresses;
    }

    // Starts as "first", the id of the job each case opens with, so a box shown before any later
    // start is recorded "after first".
    std::string lastStarted = "first";
};

// In the refusal case, the paste repeats a waiting address, so only b joins. The hand-over of the
// running address is refused without an Error box. The entered doubled scheme is tidied to b and
// refused as already waiting. That leaves 2 waiting.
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
    {"an address running or waiting is refused on the spot, however it is written",
     true,
     {{Arrival::HandedOver, watch("a")},
      {Arrival::Pasted, watch("a") + " http://youtube.com/watch?v=b"},
      {Arrival::HandedOver, "http://youtube.com/watch?v=first"},
      {Arrival::Entered, "http://http://www.youtube.com/watch?v=b"}},
     2,
     End::Finish,
     {"a", "b"},
     {watch("a") + ": Already running or waiting after first",
      "Already running or waiting after first"},
     {"Converted first", "Converted a", "Converted b"}},
    {"an invalid hand-over is refused on the spot, and the line goes on",
     true,
     {{Arrival::HandedOver, watch("a")},
      {Arrival::HandedOver, "https://www.youtube.com/watch?v=x"},
      {Arrival::HandedOver, watch("b")}},
     2,
     End::Finish,
     {"a", "b"},
     {},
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
    {"CANCEL during the page fetch ends that job, and the next starts",
     false,
     {{Arrival::HandedOver, watch("a")}},
     1,
     End::Cancel,
     {"a"},
     {},
     {"Cancelled first", "Converted a"}},
    {"closing during a download with three waiting keeps all four, unlogged",
     true,
     {{Arrival::HandedOver, watch("a")}, {Arrival::Pasted, watch("b") + "\n" + watch("c")}},
     3,
     End::Close,
     {},
     {},
     {}},
    {"closing while the page is read keeps it too",
     false,
     {{Arrival::HandedOver, watch("a")}},
     1,
     End::Close,
     {},
     {},
     {}},
};

// Starts job "first", delivers its page if the case asks, lets the arrivals come, and checks the
// line. It then ends the first job in the case's way and runs the line dry.
TEST_P(AddressLineTest, EveryAddressThatCameDuringAJobBecomesAJobInTurn)
{
    const LineCase& c = GetParam();
    SCOPED_TRACE(c.name);
    installConverter();
    std::vector<std::string> errorBoxes;
    // Every Error box is recorded with the id of the job started last, so each refusal is tied to
    // the moment it happened.
    messageBox.whileShown = [&](const RecordingMessageBox::Shown& box) {
        if (box.title == "Error")
            errorBoxes.push_back(box.text + " after " + lastStarted);
    };

    // takeAddress answers nothing when it accepts. The event pass that follows lets the job start
    // its page fetch.
    EXPECT_EQ(form.takeAddress(watch("first")), std::nullopt);
    QCoreApplication::processEvents();
    if (c.pageArrived)
        pageArrives("first", "first&t=tok");
    for (const Arrival& arrival : c.arrivals)
        arrive(arrival);
    EXPECT_EQ(form.jobLine().waiting().size(), c.waiting);
    EXPECT_EQ(SB1.secondPanel, std::to_string(c.waiting) + " waiting");
    EXPECT_EQ(Wsc.URL, watch("first")) << "nothing that waits is fetched";
    // The running address followed by the waiting ones in order, which is what a close must keep
    // on disk.
    std::vector<std::string> held{watch("first")};
    for (const Job& job : form.jobLine().waiting())
        held.push_back(job.address);

    switch (c.end) {
    case End::Finish:
        finishJob("first", c.pageArrived);
        break;
    case End::Cancel:
        form.cmdCancel_Click();
        break;
    case End::Close:
        // Closing logs nothing and starts nothing, so runLine returns empty and the outcomes list
        // stays empty.
        form.Form_QueryUnload();
        form.Form_Unload();
        break;
    }
    EXPECT_EQ(runLine(), c.started);
    EXPECT_EQ(errorBoxes, c.errorBoxes);
    EXPECT_EQ(outcomes(), c.outcomes);
    // Every way out keeps the line for the next start.
    EXPECT_EQ(kept(), c.end == End::Close ? held : std::vector<std::string>{});
    // After Finish or Cancel the line has run dry, so the panel that counts waiting jobs is blank.
    if (c.end != End::Close) {
        EXPECT_TRUE(form.jobLine().waiting().empty());
        EXPECT_EQ(SB1.secondPanel, "");
    }
}

// Runs the test once for each entry of lineCases. PrintTo makes a failure show the case by its
// name.
INSTANTIATE_TEST_SUITE_P(Cases, AddressLineTest, ::testing::ValuesIn(lineCases));

using AddressLineIdle = AddressLineTest;

// Nothing runs: a paste of several makes each a job, in turn, the first at once; one address goes
// into the box for DOWNLOAD.
TEST_F(AddressLineIdle, APasteOfSeveralIsAJobEachAndOneFillsTheBox)
{
    installConverter();
    // A single address, with blanks and a line end around it, is trimmed into the box. It starts
    // nothing and joins no line, so DOWNLOAD stays with the user.
    form.pasteAddresses(" " + watch("one") + "\n");
    EXPECT_EQ(txturl.text(), watch("one"));
    EXPECT_TRUE(form.jobLine().waiting().empty());

    // Three addresses, split at a line end and a blank. The first starts at once and fills the
    // box; the other two wait.
    form.pasteAddresses(watch("a") + "\n" + watch("b") + " " + watch("c"));
    QCoreApplication::processEvents();
    EXPECT_EQ(Wsc.URL, watch("a"));
    EXPECT_EQ(txturl.text(), watch("a"));
    EXPECT_EQ(SB1.secondPanel, "2 waiting");
    EXPECT_EQ(SB1.secondPanelToolTip, "Waiting, in turn:\n" + watch("b") + "\n" + watch("c"));

    finishJob("a");
    EXPECT_EQ(runLine(), (std::vector<std::string>{"b", "c"}));
}

// The tooltip names the first few and counts the rest; the line takes 1000 and refuses more.
TEST_F(AddressLineIdle, TheLineIsBoundedAndItsTooltipShort)
{
    // The running job takes no place in the line, so all 1000 that follow wait and the next one is
    // refused with the count.
    form.takeAddress(watch("running"));
    QCoreApplication::processEvents();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(form.takeAddress(watch(std::to_string(i))), std::nullopt) << i;
    EXPECT_EQ(form.takeAddress(watch("more")), "Too many addresses are waiting: 1000");
    EXPECT_EQ(SB1.secondPanel, "1000 waiting");
    std::string expected = "Waiting, in turn:";
    for (int i = 0; i < 10; ++i)
        expected += "\n" + watch(std::to_string(i));
    // The tooltip names ids 0 to 9, the first ten in turn, and counts the remaining 1000 - 10 =
    // 990.
    EXPECT_EQ(SB1.secondPanelToolTip, expected + "\nand 990 more");

    form.Form_QueryUnload();
    form.Form_Unload();
    EXPECT_EQ(logLines().size(), 0U);
    // A close keeps 1001 addresses, the running one and the 1000 waiting, and writes no log line.
    EXPECT_EQ(kept().size(), 1001U);
}

} // namespace
} // namespace drevolk::test
